#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: build every package into dist/: the Debian package (CPack, from the Linux build), the Windows zip and the Windows installer.
#
# Writes dist/enlazio_<versión>_<arquitectura>.deb, dist/enlazio-<versión>-windows-x64.zip and
# dist/enlazio-<versión>-windows-x64-instalador.exe. BUILD_DIR (default build) and WINDOWS_BUILD_DIR
# (default build-windows) name other builds. Two runs from one commit write the same bytes (see
# scripts/source-date-epoch.sh; tests/packaging/reproducible_test.sh checks it).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/source-date-epoch.sh
linux_build=$(realpath -m "${BUILD_DIR:-build}")
windows_build=$(realpath -m "${WINDOWS_BUILD_DIR:-build-windows}")

# The Linux build (scripts/setup.sh also installs CPack's helpers: dpkg-dev, librsvg2-bin).
BUILD_DIR=$linux_build bash scripts/setup.sh
BUILD_DIR=$linux_build bash scripts/package-deb.sh

# The Windows programs, cross-compiled, their zip, and the installer made from the zip's files.
WINDOWS_BUILD_DIR=$windows_build bash scripts/build-windows.sh
zip=$(BUILD_DIR=$windows_build bash scripts/package-windows.sh | tail -n1)
echo "$zip"
bash scripts/package-installer.sh "$zip"
