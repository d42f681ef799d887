#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: make the Windows installer with NSIS (packaging/windows/enlazio.nsi) from the files of the Windows zip.
#
# bash scripts/package-installer.sh [ZIP]
# Without ZIP it makes the zip first with scripts/package-windows.sh (which honours BUILD_DIR), so the
# installer holds the build as it is now. Writes $DIST_DIR/enlazio-<versión>-windows-x64-instalador.exe
# (DIST_DIR defaults to dist) and prints its path. Two runs over one zip write the same bytes: NSIS keeps
# each file's time, and every one is SOURCE_DATE_EPOCH (by default the commit's).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
DIST_DIR=$(realpath -m "${DIST_DIR:-dist}")
. scripts/source-date-epoch.sh

fail() {
  echo "package-installer.sh: $*" >&2
  exit 1
}

bash scripts/install-packages.sh nsis unzip

# The version has one home: project(Enlazio VERSION x.y.z) in CMakeLists.txt.
version=$(sed -nE 's/^[[:space:]]*project[[:space:]]*\([[:space:]]*Enlazio[[:space:]]+VERSION[[:space:]]+([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt)
# The installer's own version resource takes four numbers: x.y.z.0.
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no se encuentra project(Enlazio VERSION x.y.z) en CMakeLists.txt"
name=enlazio-$version-windows-x64

if [ $# -ge 1 ]; then
  zip=$(realpath "$1")
else
  zip=$(bash scripts/package-windows.sh | tail -n1)
fi
[ -f "$zip" ] || fail "no existe el zip $zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
unzip -q "$zip" -d "$stage/zip"
files=$stage/zip/$name
[ -d "$files" ] || fail "$zip no tiene la carpeta $name: ¿es de otra versión?"
for f in enlazio.exe enlazio-cli.exe ayuda/ayuda.html README.md LICENSE.txt; do
  [ -f "$files/$f" ] || fail "falta $f en $zip"
done
find "$files" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The installer lists each file it installs, and the uninstaller removes exactly those: both lists
# come from the zip. Names are kept to characters that need no quoting in NSIS.
mapfile -t installed < <(cd "$files" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
mapfile -t subdirs < <(cd "$files" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort)
for f in "${installed[@]}" "${subdirs[@]}"; do
  [[ $f =~ ^[A-Za-z0-9._+/-]+$ ]] || fail "nombre de archivo que el instalador no sabe escribir: $f"
done
{
  echo '; Made by scripts/package-installer.sh from the files of the zip.'
  echo '!macro INSTALL_FILES'
  for dir in . "${subdirs[@]}"; do
    if [ "$dir" = . ]; then echo '  SetOutPath "$INSTDIR"'; else echo "  SetOutPath \"\$INSTDIR\\${dir//\//\\}\""; fi
    for f in "${installed[@]}"; do
      if [ "$(dirname "$f")" = "$dir" ]; then echo "  File \"$files/$f\""; fi
    done
  done
  echo '!macroend'
  echo '!macro REMOVE_FILES'
  for f in "${installed[@]}"; do
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  # Deepest first; RMDir without /r removes a folder only when it is empty.
  for ((i = ${#subdirs[@]} - 1; i >= 0; i--)); do
    echo "  RMDir \"\$INSTDIR\\${subdirs[i]//\//\\}\""
  done
  echo '!macroend'
} >"$stage/files.nsh"

out=$stage/$name-instalador.exe
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DSTAGE="$files" -DFILES_NSH="$stage/files.nsh" -DOUTFILE="$out" \
  "$root/packaging/windows/enlazio.nsi" >&2 || fail "makensis no pudo hacer el instalador"
mkdir -p "$DIST_DIR"
mv -f "$out" "$DIST_DIR/"
echo "$DIST_DIR/$name-instalador.exe"
