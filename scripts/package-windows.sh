#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: after scripts/build-windows.sh, zip enlazio.exe and enlazio-cli.exe with their help, the README and the licences of all it links in.
#
# Writes $DIST_DIR/enlazio-<version>-windows-x64.zip (DIST_DIR defaults to dist). BUILD_DIR names another
# Windows build (default build-windows).
# Two runs over builds of one commit write the same bytes: every time in it is SOURCE_DATE_EPOCH
# (by default the commit's), the entries are in one order, and their permissions are set here.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/source-date-epoch.sh
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build-windows}")
DIST_DIR=$(realpath -m "${DIST_DIR:-dist}")
triplet=x86_64-w64-mingw32

fail() {
  echo "package-windows.sh: $*" >&2
  exit 1
}

packages=(zip binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix)
bash scripts/install-packages.sh "${packages[@]}"

# The version has one home: project(Enlazio VERSION x.y.z) in CMakeLists.txt.
version=$(sed -nE 's/^[[:space:]]*project[[:space:]]*\([[:space:]]*Enlazio[[:space:]]+VERSION[[:space:]]+([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no se encuentra project(Enlazio VERSION x.y.z) en CMakeLists.txt"

exe=$BUILD_DIR/cli/enlazio-cli.exe
window_exe=$BUILD_DIR/app/enlazio.exe
help_page=$BUILD_DIR/ayuda/ayuda.html
for program in "$exe" "$window_exe" "$help_page"; do
  [ -f "$program" ] || fail "falta $program: ejecute antes scripts/build-windows.sh"
done
# A build configured before the version changed would ship under the wrong name.
built=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
[ "$built" = "$version" ] || fail "$BUILD_DIR se configuró para la versión '${built}', no $version: vuelva a ejecutar scripts/build-windows.sh"
for program in "$exe" "$window_exe"; do
  bash tests/windows/check_imports.sh "$program" || fail "$program importa DLL que Windows no trae"
done

xml2_copyright=$(find "$BUILD_DIR/deps/src" -mindepth 2 -maxdepth 2 -path '*/libxml2-*/Copyright' 2>/dev/null | head -n1)
[ -n "$xml2_copyright" ] || fail "falta el Copyright de libxml2 en $BUILD_DIR/deps/src: ejecute scripts/build-windows.sh"

name=enlazio-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/licencias" "$dir/ayuda"

# strip writes a new time stamp into each program's header: SOURCE_DATE_EPOCH's, exported above.
"$triplet-strip" -o "$dir/enlazio-cli.exe" "$exe"
"$triplet-strip" -o "$dir/enlazio.exe" "$window_exe"
cp README.md "$dir/README.md"
# The tool's own help, where the programs look for it: ayuda\ayuda.html beside them.
cp "$help_page" "$dir/ayuda/ayuda.html"

if [ -f LICENSE ]; then
  cp LICENSE "$dir/LICENSE.txt"
else
  cat >"$dir/LICENSE.txt" <<'EOF'
MIT License

Copyright (c) Enlazio developers

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
EOF
fi
cp "$xml2_copyright" "$dir/licencias/libxml2.txt"

# The runtimes linked in statically: libstdc++ and libgcc (GCC's runtime library exception),
# winpthread and the C runtime start-up code (mingw-w64). Each licence comes from the Debian
# package that installed the very file the linker took.
declare -A seen=()
for lib in libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a libmingw32.a libmsvcrt.a; do
  file=$("$triplet-g++-posix" -print-file-name="$lib")
  [ -f "$file" ] || fail "el compilador no encuentra $lib"
  pkg=$(dpkg-query -S "$(realpath "$file")" 2>/dev/null | head -n1 | cut -d: -f1)
  [ -n "$pkg" ] || fail "ningún paquete de Debian instaló $file"
  [ -z "${seen[$pkg]:-}" ] || continue
  seen[$pkg]=1
  copyright=/usr/share/doc/$pkg/copyright
  [ -f "$copyright" ] || fail "falta $copyright"
  # gcc's and g++'s packages carry the same text: ship it once.
  sum=$(sha256sum <"$copyright")
  [ -z "${seen[$sum]:-}" ] || continue
  seen[$sum]=1
  cp "$copyright" "$dir/licencias/$pkg.txt"
done

# The same permissions and times whatever the umask and the clock; zip keeps local times, so in UTC.
find "$dir" -type d -exec chmod 755 {} +
find "$dir" -type f -exec chmod 644 {} +
chmod 755 "$dir/enlazio-cli.exe" "$dir/enlazio.exe"
find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$DIST_DIR"
zip_path=$DIST_DIR/$name.zip
rm -f "$zip_path"
# Entries in byte order, not in the order the file system lists them.
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip_path")
echo "$zip_path"
