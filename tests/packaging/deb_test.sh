#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: build the Debian package from the Linux build, check it, install it, use it from the installed files and remove it.
#
# Usage: tests/packaging/deb_test.sh [PAQUETE.deb]. Without an argument it makes the package with CPack
# from BUILD_DIR (default build, after scripts/setup.sh). Needs root (dpkg -i); the package is removed
# at the end even when a check fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")

fail() {
  echo "deb_test.sh: FALLO: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "hace falta ser root para instalar el paquete"

version=$(sed -nE 's/^[[:space:]]*project[[:space:]]*\([[:space:]]*Enlazio[[:space:]]+VERSION[[:space:]]+([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no se encuentra project(Enlazio VERSION x.y.z) en CMakeLists.txt"

work=$(mktemp -d)
installed_by_us=0
cleanup() {
  if ((installed_by_us)) && dpkg-query -W -f='${Status}' enlazio 2>/dev/null | grep -q ' installed$'; then
    dpkg -P enlazio >/dev/null || echo "deb_test.sh: no se pudo quitar enlazio" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  cmake --build "$BUILD_DIR" -j"$(nproc)" >/dev/null
  (cd "$work" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null)
  deb=$work/deb/enlazio_${version}_$(dpkg --print-architecture).deb
fi
[ -f "$deb" ] || fail "no existe el paquete $deb"

# --- Metadata --------------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = enlazio ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), no $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = education ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *'<'*'@'*'>' ]] || fail "Maintainer sin dirección: $(field Maintainer)"
[ "$(field Description | sed -n 1p)" = "lleva los datos del centro entre Delphos y Aularis" ] ||
  fail "el resumen de Description es: $(field Description | sed -n 1p)"
(($(field Description | wc -l) >= 3)) || fail "Description no tiene descripción larga"

# Dependencies, as dpkg-shlibdeps computed them from the two programs: versioned, none of them -dev.
depends=$(field Depends)
for lib in libc6 libstdc++6 libxml2 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends," == *", $lib (>= "[0-9]* ]] || fail "Depends no pide $lib con versión: $depends"
done
[[ $depends != *-dev* ]] || fail "Depends pide un paquete -dev: $depends"

# --- File list -------------------------------------------------------------------------------
expected_files=(
  usr/bin/enlazio
  usr/bin/enlazio-cli
  usr/share/applications/es.enlazio.Enlazio.desktop
  usr/share/bash-completion/completions/enlazio-cli
  usr/share/doc/enlazio/changelog.gz
  usr/share/doc/enlazio/copyright
  usr/share/enlazio/ayuda/ayuda.html
  usr/share/enlazio/ejemplos/SOLUC.DBF
  usr/share/enlazio/ejemplos/ies_fuente_nueva.xml
  usr/share/icons/hicolor/scalable/apps/enlazio.svg
  usr/share/man/man1/enlazio-cli.1.gz
  usr/share/man/man1/enlazio.1.gz
  usr/share/metainfo/es.enlazio.Enlazio.metainfo.xml
)
icon_sizes=(16 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
  expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/enlazio.png")
done
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort >"$work/actual"
diff -u "$work/expected" "$work/actual" >&2 || fail "la lista de archivos del paquete no es la esperada"
# Everything owned by root, directories 755, programs 755, the rest 644.
dpkg-deb -c "$deb" | awk '
  $2 != "root/root" { print "propietario " $2 ": " $6; bad = 1 }
  /^d/ && $1 != "drwxr-xr-x" { print $1 ": " $6; bad = 1 }
  /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print $1 ": " $6; bad = 1 }
  /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $1 ": " $6; bad = 1 }
  END { exit bad }' >&2 || fail "permisos o propietario incorrectos en el paquete"

# --- lintian: no errors; each warning left is listed with its reason in README.md -----------------
lintian --allow-root --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 || true
if grep -q '^E: ' "$work/lintian"; then
  cat "$work/lintian" >&2
  fail "lintian da errores"
fi
for tag in $(sed -nE 's/^W: [^ ]+ ([a-z0-9-]+).*/\1/p' "$work/lintian" | sort -u); do
  grep -q "^- \`$tag\`" README.md || fail "aviso de lintian $tag sin explicar en README.md"
done

# --- Install ---------------------------------------------------------------------------------
! dpkg-query -W -f='${Status}' enlazio 2>/dev/null | grep -q ' installed$' ||
  fail "enlazio ya está instalado en este sistema; quítelo antes (dpkg -r enlazio)"
installed_by_us=1
# --path-include undoes a minimal image's path-exclude (man pages, docs), so every file is checked.
dpkg -i --path-include='/*' "$deb" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log" >&2; fail "dpkg -i falló"; }
[ "$(dpkg-query -W -f='${Version}' enlazio)" = "$version" ] || fail "dpkg no ve enlazio $version instalado"
for f in "${expected_files[@]}"; do
  [ -f "/$f" ] || fail "falta /$f tras instalar"
done
for program in /usr/bin/enlazio /usr/bin/enlazio-cli; do
  ! ldd "$program" | grep -q 'not found' || fail "$program no encuentra sus bibliotecas"
done
# The tool's own help, where the installed programs look for it (../share/enlazio/ayuda beside /usr/bin).
cmp -s /usr/share/enlazio/ayuda/ayuda.html "$root/help/ayuda.html" || fail "/usr/share/enlazio/ayuda/ayuda.html no es help/ayuda.html"

# The installed command line, in a clean environment, outside the project folder.
home=$work/home
mkdir -p "$home"
run_cli() { (cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/enlazio-cli "$@"); }
[ "$(run_cli --version)" = "enlazio-cli ${version%.*}" ] || fail "enlazio-cli --version da: $(run_cli --version)"

examples=/usr/share/enlazio/ejemplos
mkdir -p "$work/atemp" "$work/atemp-build" "$work/centro"
cp "$examples/ies_fuente_nueva.xml" "$work/centro/"
run_cli exportar "$work/centro/ies_fuente_nueva.xml" --exchange "$work/atemp" >"$work/export.log" ||
  fail "la exportación del ejemplo instalado falló: $(cat "$work/export.log")"
# The same export with the program of the build: the tables must be byte for byte the same.
"$BUILD_DIR/cli/enlazio-cli" exportar "$root/samples/ies_fuente_nueva.xml" --exchange "$work/atemp-build" >/dev/null
for table in ASIGNOMT PROFT AULAT GRUPOST ASIGT DIASHORAST; do
  [ -s "$work/atemp/$table.DBF" ] || fail "la exportación no escribió $table.DBF"
  cmp -s "$work/atemp/$table.DBF" "$work/atemp-build/$table.DBF" ||
    fail "$table.DBF del programa instalado no es la del programa compilado"
done
# And the import of the bundled timetable.
cp "$examples/SOLUC.DBF" "$work/atemp/"
run_cli importar "$work/centro/ies_fuente_nueva.xml" --exchange "$work/atemp" --informe "$work/informe.html" \
  >"$work/import.log" || fail "la importación del ejemplo instalado falló: $(cat "$work/import.log")"
# Its report links each finding to the installed help.
grep -q 'href="file:///usr/share/enlazio/ayuda/ayuda.html#filas_sin_colocar"' "$work/informe.html" ||
  fail "el informe del programa instalado no enlaza la ayuda instalada"
result=$work/centro/ResultadoAulixies_fuente_nueva.xml
[ -s "$result" ] || fail "la importación no escribió $(basename "$result")"
# The build's program, on the same tables, writes the same result.
cp "$examples/SOLUC.DBF" "$work/atemp-build/"
cp "$root/samples/ies_fuente_nueva.xml" "$work/atemp-build/"
"$BUILD_DIR/cli/enlazio-cli" importar "$work/atemp-build/ies_fuente_nueva.xml" --exchange "$work/atemp-build" >/dev/null
cmp -s "$result" "$work/atemp-build/ResultadoAulixies_fuente_nueva.xml" ||
  fail "el resultado del programa instalado no es el del programa compilado"
cmp -s "$work/centro/ies_fuente_nueva.xml" "$examples/ies_fuente_nueva.xml" || fail "la importación cambió el documento elegido"

# --- Desktop entry, metainfo, icons, man pages, completion ---------------------------------------
desktop=/usr/share/applications/es.enlazio.Enlazio.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || { cat "$work/desktop.log" >&2; fail "desktop-file-validate rechaza $desktop"; }
grep -qx 'Exec=enlazio' "$desktop" || fail "$desktop no abre enlazio"
grep -qx 'Icon=enlazio' "$desktop" || fail "$desktop no usa el icono enlazio"
grep -qx 'Categories=Education;Office;' "$desktop" || fail "$desktop no está en Education y Office"
appstreamcli validate --no-net --strict /usr/share/metainfo/es.enlazio.Enlazio.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli no acepta la metainfo"; }
grep -q "<release version=\"$version\"" /usr/share/metainfo/es.enlazio.Enlazio.metainfo.xml ||
  fail "la metainfo no nombra la versión $version"
for size in "${icon_sizes[@]}"; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/enlazio.png
  python3 - "$png" "$size" <<'PY' || fail "$png no es un PNG de ${size}x${size}"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR" and struct.unpack(">II", data[16:24]) == (size, size) else 1)
PY
done

for page in enlazio enlazio-cli; do
  file=/usr/share/man/man1/$page.1.gz
  MANWIDTH=100 LANG=C.UTF-8 man --warnings -E UTF-8 -l "$file" >"$work/$page.txt" 2>"$work/$page.err" || fail "man -l $file falló"
  [ ! -s "$work/$page.err" ] || { cat "$work/$page.err" >&2; fail "man avisa al formatear $file"; }
  for section in NOMBRE SINOPSIS DESCRIPCIÓN ÓRDENES OPCIONES 'ESTADO DE SALIDA' 'CARPETA DE INTERCAMBIO' ARCHIVOS EJEMPLOS; do
    grep -q "^$section" "$work/$page.txt" || fail "$page(1) no tiene la sección $section"
  done
  grep -q "Enlazio $version" "$work/$page.txt" || fail "$page(1) no nombra la versión $version"
done
grep -q -- '--exchange' "$work/enlazio-cli.txt" && grep -q -- '--csv' "$work/enlazio-cli.txt" ||
  fail "enlazio-cli(1) no describe --exchange y --csv"

# Completion: what bash offers after each word, in a folder with one document and one table.
mkdir -p "$work/comp"
touch "$work/comp/centro.xml" "$work/comp/notas.txt" "$work/comp/horas.dbf" "$work/comp/informe.html"
complete_words() {
  (cd "$work/comp" && bash -c '
    source /usr/share/bash-completion/completions/enlazio-cli
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _enlazio_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$@")
}
check_completion() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || fail "completar «$*» da «$got», no «$want»"
}
check_completion 'exportar ' enlazio-cli ex
check_completion '--help --version ' enlazio-cli --
check_completion '--help --version exportar importar mostrar restaurar revisar ' enlazio-cli ''
check_completion 'restaurar revisar ' enlazio-cli re
check_completion 'centro.xml ' enlazio-cli exportar ''
check_completion 'centro.xml ' enlazio-cli importar c
check_completion '--csv ' enlazio-cli mostrar --c
check_completion 'SOLUC ' enlazio-cli mostrar SO
check_completion 'ASIGNOMT ASIGT AULAT DIASHORAST GRUPOST PROFT SOLUC horas.dbf ' enlazio-cli mostrar ''
check_completion '--anterior --estricto --exchange --help --informe --json --simular ' enlazio-cli importar centro.xml --
check_completion 'centro.xml ' enlazio-cli importar centro.xml --anterior c
check_completion '--exchange --help --informe --json --simular ' enlazio-cli exportar centro.xml --
check_completion '--importacion --informe ' enlazio-cli revisar centro.xml --i
check_completion '--json ' enlazio-cli revisar centro.xml --j
check_completion 'informe.html ' enlazio-cli importar centro.xml --informe i
check_completion '--lista ' enlazio-cli restaurar --l

# --- Remove ----------------------------------------------------------------------------------
dpkg -r enlazio >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; fail "dpkg -r falló"; }
installed_by_us=0
! dpkg-query -W -f='${Status}' enlazio 2>/dev/null | grep -q ' installed$' || fail "enlazio sigue instalado tras dpkg -r"
for f in "${expected_files[@]}"; do
  [ ! -e "/$f" ] || fail "/$f sigue ahí tras dpkg -r"
done
for dir in /usr/share/enlazio /usr/share/doc/enlazio; do
  [ ! -e "$dir" ] || fail "$dir sigue ahí tras dpkg -r"
done
echo "deb_test.sh: el paquete $(basename "$deb") pasa"
