#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: make every package twice from the same builds, at another time, with another umask and time zone and after the built files' times changed, and check that the bytes are the same.
#
# Usage: tests/packaging/reproducible_test.sh. Takes the Linux build BUILD_DIR (default build, after
# scripts/setup.sh) and the Windows build WINDOWS_BUILD_DIR (default build-windows, after
# scripts/build-windows.sh) as they are, and makes from them, twice, the .deb (scripts/package-deb.sh),
# the zip (scripts/package-windows.sh, which strips the programs each time) and the installer
# (scripts/package-installer.sh). What it proves: packaging adds nothing of the clock, the built files'
# times, the umask, the time zone or the order of the file system's listings. It does not compile
# twice: that another folder gives the same programs rests on -ffile-prefix-map (CMakeLists.txt) and
# was checked by hand with two whole builds in different folders.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
WINDOWS_BUILD_DIR=$(realpath -m "${WINDOWS_BUILD_DIR:-build-windows}")
. scripts/source-date-epoch.sh

fail() {
  echo "reproducible_test.sh: FALLO: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The built files the packages take, with new times: as another build, later, would leave them.
touch_built() {
  find "$BUILD_DIR/cli" "$BUILD_DIR/app" "$BUILD_DIR/packaging" "$WINDOWS_BUILD_DIR/cli" "$WINDOWS_BUILD_DIR/app" \
    -maxdepth 2 -type f \( -name 'enlazio*' -o -name '*.gz' -o -name '*.png' -o -name '*.xml' \) -exec touch {} +
}

package_all() { # OUT: the three packages into OUT
  local out=$1
  mkdir -p "$out"
  BUILD_DIR=$BUILD_DIR DIST_DIR=$out bash scripts/package-deb.sh >/dev/null
  local zip
  zip=$(BUILD_DIR=$WINDOWS_BUILD_DIR DIST_DIR=$out bash scripts/package-windows.sh | tail -n1)
  DIST_DIR=$out bash scripts/package-installer.sh "$zip" >/dev/null 2>"$out/makensis.log" ||
    fail "package-installer.sh: $(cat "$out/makensis.log")"
  rm -f "$out/makensis.log"
}

(umask 022 && TZ=UTC package_all "$work/primero")
# A clock two seconds on (zip keeps times to two seconds), the files touched, another umask and zone.
sleep 2
touch_built
(umask 077 && TZ=America/Havana package_all "$work/segundo")

mapfile -t made < <(cd "$work/primero" && find . -type f | LC_ALL=C sort)
((${#made[@]} == 3)) || fail "se esperaban tres paquetes: ${made[*]}"
for package in "${made[@]}"; do
  [ -f "$work/segundo/$package" ] || fail "la segunda vez no hizo $package"
  if ! cmp "$work/primero/$package" "$work/segundo/$package"; then
    case $package in
      *.deb) diff <(cd "$work/primero" && ar tv "$package"; dpkg-deb -c "$package") \
                  <(cd "$work/segundo" && ar tv "$package"; dpkg-deb -c "$package") >&2 || true ;;
      *.zip) diff <(zipinfo -l "$work/primero/$package") <(zipinfo -l "$work/segundo/$package") >&2 || true ;;
    esac
    fail "$package no es igual byte a byte las dos veces"
  fi
  echo "$(sha256sum <"$work/primero/$package" | cut -c1-64)  $package"
done
echo "reproducible_test.sh: los tres paquetes son iguales byte a byte (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
