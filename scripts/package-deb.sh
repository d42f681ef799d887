#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: after the Linux build, make the Debian package with CPack (cmake/packaging.cmake) into dist/.
#
# Writes $DIST_DIR/enlazio_<versión>_<arquitectura>.deb (DIST_DIR defaults to dist) and prints its path.
# BUILD_DIR names another Linux build (default build). Two runs over builds of one commit write the same
# bytes: CPack gives every file SOURCE_DATE_EPOCH's time (by default the commit's), and the modes of its
# own members follow the umask, so that is set here.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/source-date-epoch.sh
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
DIST_DIR=$(realpath -m "${DIST_DIR:-dist}")

umask 022
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
(cd "$stage" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$stage/out" >/dev/null)
debs=("$stage"/out/*.deb)
[ -f "${debs[0]}" ] || { echo "package-deb.sh: CPack no hizo el paquete de Debian" >&2; exit 1; }
mkdir -p "$DIST_DIR"
mv -f "${debs[@]}" "$DIST_DIR/"
echo "$DIST_DIR/$(basename "${debs[0]}")"
