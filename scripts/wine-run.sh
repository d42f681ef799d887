#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: run a Windows program under Wine in the project's prefix (the Windows build's CMake emulator).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

# The wineserver and Wine's own processes (services.exe, explorer.exe, ...) live on after a program
# ends, holding whatever stdout and stderr the program that started them had: ctest or a $(...)
# would wait for them. So start them here, detached, and keep them a while for the next program.
# wineserver exits at once with status 2 when one is already running. None of them may inherit
# the lock's descriptor (9>&-): they would hold the lock for as long as they live.
(
  flock 9
  if wineserver -p15 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec "$ENLAZIO_WINE" "$@"
