#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: install the Windows installer silently under Wine (over an earlier version), use the installed enlazio-cli.exe, uninstall it and check that only its own files went.
#
# Usage: tests/packaging/installer_test.sh [INSTALADOR.exe ZIP]. Without arguments it makes the Windows zip from
# BUILD_DIR (default build-windows, after scripts/build-windows.sh) with scripts/package-windows.sh (into dist/)
# and the installer from that zip with scripts/package-installer.sh; with them, ZIP is the zip the installer was
# made from, whose files are the ones expected. Wine runs in a prefix of its own, BUILD_DIR/wineprefix-installer,
# made anew on each run. The export is compared with the Linux build's (LINUX_BUILD_DIR, default build) when
# there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build-windows}")
export BUILD_DIR # for scripts/package-windows.sh
LINUX_BUILD_DIR=$(realpath -m "${LINUX_BUILD_DIR:-build}")

fail() {
  echo "installer_test.sh: FALLO: $*" >&2
  exit 1
}

version=$(sed -nE 's/^[[:space:]]*project[[:space:]]*\([[:space:]]*Enlazio[[:space:]]+VERSION[[:space:]]+([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no se encuentra project(Enlazio VERSION x.y.z) en CMakeLists.txt"

bash scripts/install-packages.sh unzip zip
work=$(mktemp -d)
prefix=
cleanup() {
  # Wine's processes in our prefix, should a check have left one behind.
  if [ -n "$prefix" ] && [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The zip given beside an installer need not be the one made now from this build, so the expected
# files are those of the installer's own zip.
if [ $# -eq 2 ]; then
  installer=$(realpath "$1")
  zip=$(realpath "$2")
elif [ $# -eq 0 ]; then
  zip=$(bash scripts/package-windows.sh | tail -n1)
  installer=$(DIST_DIR=$work bash scripts/package-installer.sh "$zip" | tail -n1)
else
  fail "uso: installer_test.sh [INSTALADOR.exe ZIP]"
fi
[ -f "$installer" ] || fail "no existe el instalador $installer"
[ -f "$zip" ] || fail "no existe el zip $zip"
unzip -q "$zip" -d "$work/zip"
zipped=$work/zip/enlazio-$version-windows-x64
[ -d "$zipped" ] || fail "$zip no tiene la carpeta enlazio-$version-windows-x64"
uninstaller=desinstalar-enlazio.exe
# What an installation must hold: the zip's files and the uninstaller.
{
  (cd "$zipped" && find . -type f | sed 's|^\./||')
  echo "$uninstaller"
} | LC_ALL=C sort >"$work/expected"
# The tool's own help, where the installed programs look for it.
grep -qx 'ayuda/ayuda.html' "$work/expected" || fail "$zip no trae la ayuda ayuda/ayuda.html"
cmp -s "$zipped/ayuda/ayuda.html" "$root/help/ayuda.html" || fail "la ayuda del zip no es help/ayuda.html"

# A fresh prefix of our own; no menu entries for the Linux desktop from the Start-menu shortcut.
prefix=$BUILD_DIR/wineprefix-installer
export WINEPREFIX=$prefix
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
. scripts/wine-env.sh
drive_c=$WINEPREFIX/drive_c

# Every Wine program writes into a file: the wineserver it starts lives on holding the descriptors
# it was given, and must not hold this script's output. wineserver -w then waits for all of them,
# the uninstaller's copy in the temporary folder included (it returns before that copy is done).
wine_run() {
  local log=$1
  shift
  local status=0
  timeout 300 "$ENLAZIO_WINE" "$@" </dev/null >"$work/$log.out" 2>"$work/$log.err" || status=$?
  timeout 300 wineserver -w || fail "Wine no terminó tras $*"
  return "$status"
}
unix_path() { # C:\A\b -> $drive_c/A/b
  local p=${1#[Cc]:}
  echo "$drive_c${p//\\//}"
}

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Enlazio'
read_registration() { # the registration's values, as reg.exe prints them, into $work/reg.out
  wine_run reg reg query "$key"
}
registry_value() { # from the last read_registration
  tr -d '\r' <"$work/reg.out" | sed -nE "s/^ +$1 +REG_[A-Z_]+ +//p"
}
check_value() {
  local got
  got=$(registry_value "$1")
  [ "$got" = "$2" ] || fail "$key\\$1 es «$got», no «$2»"
}
check_registration() { # the registration names the installation in the given folder
  local dir=$1
  read_registration || fail "reg query no encuentra $key: $(cat "$work/reg.err")"
  check_value DisplayName Enlazio
  check_value DisplayVersion "$version"
  check_value InstallLocation "$dir"
  check_value DisplayIcon "$dir\\enlazio.exe,0"
  check_value UninstallString "\"$dir\\$uninstaller\""
  check_value QuietUninstallString "\"$dir\\$uninstaller\" /S"
  check_value NoModify 0x1
  check_value NoRepair 0x1
  [ -n "$(registry_value Publisher)" ] || fail "$key no tiene Publisher"
}
shortcut() {
  find "$drive_c" -iname enlazio.lnk
}
check_shortcut() { # one Start-menu shortcut, to the window in the given folder
  local links
  links=$(shortcut)
  [ "$(printf '%s' "$links" | grep -c .)" = 1 ] || fail "no hay un único acceso Enlazio.lnk: «$links»"
  [[ $links == */"Start Menu/Programs/Enlazio.lnk" ]] || fail "el acceso no está en el menú Inicio: $links"
  # The shell link keeps its target as an ANSI path (LinkInfo).
  grep -aqiF "$1\\enlazio.exe" "$links" || fail "$links no abre $1\\enlazio.exe"
}
check_installed() { # exactly the expected files beside the user's, each the zip's own
  local dir=$1 unix
  unix=$(unix_path "$dir")
  (cd "$unix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    comm -23 - "$work/user-files" >"$work/installed"
  diff -u "$work/expected" "$work/installed" >&2 || fail "$dir no tiene los archivos esperados"
  while read -r f; do
    [ "$f" = "$uninstaller" ] || cmp -s "$zipped/$f" "$unix/$f" || fail "$dir\\$f no es el del zip"
  done <"$work/expected"
}
check_removed() { # none of the installed files is left
  local unix
  unix=$(unix_path "$1")
  while read -r f; do
    [ ! -e "$unix/$f" ] || fail "$1\\$f sigue ahí tras desinstalar"
  done <"$work/expected"
  [ ! -e "$unix/licencias" ] || fail "$1\\licencias sigue ahí tras desinstalar"
  [ ! -e "$unix/ayuda" ] || fail "$1\\ayuda sigue ahí tras desinstalar"
}

# The installer takes /D= unquoted and last, spaces and all, as a Windows command line gives it; wine
# would quote an argument with spaces, so cmd /c passes the line as written (from C:, a path without spaces).
mkdir -p "$drive_c/instalador"
cp "$installer" "$drive_c/instalador/"
install_into() { # LOG FOLDER [INSTALLER, by default the one under test]
  wine_run "$1" cmd /c "${3:-C:\\instalador\\$(basename "$installer")} /S /D=$2"
}

# An earlier version: the zip's files and two that this version no longer ships.
older=$work/older/enlazio-$version-windows-x64
only_older=(LEEME-ANTERIOR.txt licencias/antigua.txt)
mkdir -p "$work/older"
cp -a "$zipped" "$older"
for f in "${only_older[@]}"; do echo "de la versión anterior" >"$older/$f"; done
(cd "$work/older" && zip -qr -X older.zip "enlazio-$version-windows-x64")
older_installer=$(DIST_DIR=$work/older bash scripts/package-installer.sh "$work/older/older.zip" | tail -n1)
mkdir -p "$drive_c/instalador/anterior"
cp "$older_installer" "$drive_c/instalador/anterior/"

# --- Install into the timetable program's folder, which already holds its files -----------------
folder='C:\Aularis'
aularis=$(unix_path "$folder")
mkdir -p "$aularis"
printf '[Transformadores]\r\nTransformado=0\r\n' >"$aularis/Aularis.ini"
head -c 4096 /dev/urandom >"$aularis/AULARIS.EXE"
cp -a "$aularis" "$work/aularis-before"
(cd "$aularis" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/user-files"

# The earlier version first; this one over it leaves nothing that only the earlier one had.
install_into install-older "$folder" "C:\\instalador\\anterior\\$(basename "$older_installer")" ||
  fail "la instalación de la versión anterior en $folder falló: $(cat "$work/install-older.err")"
for f in "${only_older[@]}"; do
  [ -f "$aularis/$f" ] || fail "la versión anterior no instaló $f"
done
install_into install "$folder" || fail "la instalación silenciosa en $folder falló: $(cat "$work/install.err")"
check_installed "$folder"
check_registration "$folder"
check_shortcut "$folder"
for f in Aularis.ini AULARIS.EXE; do
  cmp -s "$work/aularis-before/$f" "$aularis/$f" || fail "la instalación cambió $folder\\$f"
done

# The installed command line: its version, and an export of the sample into a Windows folder.
wine_run version "$folder\\enlazio-cli.exe" --version || fail "enlazio-cli.exe --version falló"
[ "$(tr -d '\r' <"$work/version.out")" = "enlazio-cli ${version%.*}" ] ||
  fail "enlazio-cli.exe --version da: $(cat "$work/version.out")"
mkdir -p "$drive_c/atemp"
sample="Z:${root//\//\\}\\samples\\ies_fuente_nueva.xml"
wine_run export "$folder\\enlazio-cli.exe" exportar "$sample" --exchange 'C:\atemp' ||
  fail "la exportación con el programa instalado falló: $(cat "$work/export.err")"
linux_cli=$LINUX_BUILD_DIR/cli/enlazio-cli
if [ -x "$linux_cli" ]; then
  mkdir -p "$work/atemp-linux"
  "$linux_cli" exportar "$root/samples/ies_fuente_nueva.xml" --exchange "$work/atemp-linux" >/dev/null
fi
for table in ASIGNOMT PROFT AULAT GRUPOST ASIGT DIASHORAST; do
  [ -s "$drive_c/atemp/$table.DBF" ] || fail "la exportación no escribió $table.DBF"
  if [ -x "$linux_cli" ]; then
    cmp -s "$drive_c/atemp/$table.DBF" "$work/atemp-linux/$table.DBF" ||
      fail "$table.DBF del programa instalado no es la de $linux_cli"
  fi
done

# --- A second installation, into an empty folder, takes the shortcut and the registration over ----
second='C:\Horarios del centro'
install_into install2 "$second" || fail "la instalación silenciosa en $second falló: $(cat "$work/install2.err")"
check_installed "$second"
check_registration "$second"
check_shortcut "$second"

# --- Uninstall the first: its files go, the user's stay, and the second keeps what is its own ----
wine_run uninstall "$folder\\$uninstaller" /S || fail "el desinstalador de $folder falló: $(cat "$work/uninstall.err")"
check_removed "$folder"
[ -d "$aularis" ] || fail "la desinstalación quitó la carpeta $folder, que no estaba vacía"
diff -r "$work/aularis-before" "$aularis" >&2 || fail "la desinstalación cambió los archivos del usuario en $folder"
check_registration "$second"
check_shortcut "$second"
check_installed "$second"

# --- Uninstall the second as the system's list of programs does: all of it goes, folder included ---
quiet=$(registry_value QuietUninstallString)
[[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]] || fail "QuietUninstallString no es «\"programa\" opciones»: $quiet"
program=${BASH_REMATCH[1]}
read -ra options <<<"${BASH_REMATCH[2]}"
wine_run uninstall2 "$program" "${options[@]}" || fail "$quiet falló: $(cat "$work/uninstall2.err")"
check_removed "$second"
[ ! -e "$(unix_path "$second")" ] || fail "la desinstalación dejó la carpeta vacía $second"
[ -z "$(shortcut)" ] || fail "el acceso del menú Inicio sigue ahí: $(shortcut)"
# Read the list of programs itself, so that a reg.exe that fails cannot pass for a missing key.
wine_run programs reg query "${key%\\*}" || fail "reg query no lee ${key%\\*}: $(cat "$work/programs.err")"
! tr -d '\r' <"$work/programs.out" | grep -qixF "HKEY_LOCAL_MACHINE\\${key#HKLM\\}" || fail "$key sigue en el registro tras desinstalar"
# The prefix takes some 700 MB; it is kept only when a check fails, to look into.
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
echo "installer_test.sh: el instalador $(basename "$installer") pasa"
