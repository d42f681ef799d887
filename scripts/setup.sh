#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: install the Debian packages the project needs (only those missing), then configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
# The targets to build, separated by spaces; all of them (every test too) when unset.
BUILD_TARGETS=${BUILD_TARGETS:-}

packages=(
  build-essential cmake pkg-config ccache
  libxml2-dev libxml2-utils
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libxcb1-dev fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbfread
  xvfb xauth xdotool x11-utils
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  time valgrind
  clang-14 libclang-rt-14-dev llvm   # the fuzz build; llvm puts llvm-symbolizer on PATH, for the sanitizers' stack traces
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin man-db
  chromium firefox-esr poppler-utils nodejs
)

bash scripts/install-packages.sh "${packages[@]}"
# Some node packages bring npm with them; Debian's nodejs does not.
command -v npm >/dev/null || bash scripts/install-packages.sh npm
# The browser tests' npm packages (puppeteer-core, axe-core), pinned in tests/browser/package-lock.json.
bash scripts/install-node-packages.sh

source scripts/compiler-cache.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${COMPILER_CACHE_ARGS[@]}" "$@" >/dev/null
targets=()
for target in $BUILD_TARGETS; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
