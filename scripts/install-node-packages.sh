#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: install the browser tests' npm packages (tests/browser/package-lock.json) with npm ci, only when missing or out of date.
set -euo pipefail
cd "$(dirname "$0")/../tests/browser"

# npm ci leaves its own copy of the lock it installed; the same lock means nothing to do.
if [ -f node_modules/.enlazio-lock ] && cmp -s package-lock.json node_modules/.enlazio-lock; then
  exit 0
fi
echo "Instalando paquetes npm de tests/browser"
# The browsers are Debian's: nothing may download one of its own.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.enlazio-lock
