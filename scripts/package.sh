#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: build every package into dist/: the Debian package (CPack, from the Linux build) and the Windows zip.
#
# Writes dist/enlazio_<versión>_<arquitectura>.deb and dist/enlazio-<versión>-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Linux build in build/ (scripts/setup.sh also installs CPack's helpers: dpkg-dev, librsvg2-bin).
bash scripts/setup.sh
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cpack --config "$PWD/build/CPackConfig.cmake" -G DEB -B "$stage" >/dev/null
mkdir -p dist
debs=("$stage"/*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: CPack no hizo el paquete de Debian" >&2; exit 1; }
mv -f "${debs[@]}" dist/
echo "dist/$(basename "${debs[0]}")"

# The Windows programs, cross-compiled, and their zip.
bash scripts/build-windows.sh
bash scripts/package-windows.sh
