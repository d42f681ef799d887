#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: make the report pages that the browser tests open, with the real enlazio-cli from real inputs.
# Usage: make_reports.sh OUT_DIR   (CLI, SOURCE_DIR and PYTHON come from the environment)
#
# OUT_DIR/sample: the sample school exported, then imported with the bundled SOLUC, each run
# writing its page (--informe) and its summary (--json); besides them revisar of both kinds,
# importar --simular, and what the timetable must show (expected.json).
# OUT_DIR/hostile: a tiny school whose names, codes, folder and file name are hostile to a page.
# OUT_DIR/reports.json lists the pages for the tests.
set -euo pipefail

: "${CLI:?}" "${SOURCE_DIR:?}"
PYTHON=${PYTHON:-/usr/bin/python3}
out=${1:?usage: make_reports.sh OUT_DIR}
here="$SOURCE_DIR/tests/browser"

# Both builds write the same bytes for these: the time and the help's address are fixed.
export ENLAZIO_REPORT_TIME=${ENLAZIO_REPORT_TIME:-2024-09-16 10:42}
export ENLAZIO_HELP_URL=${ENLAZIO_HELP_URL:-https://ayuda.invalid/enlazio/ayuda.html}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
export XDG_DATA_HOME="$out/data-home" # the export's copies of the tables it replaces

# run NAME ALLOWED_STATUSES -- command...: the summary to NAME.json, the status must be one allowed.
run() {
    local name=$1 allowed=$2 status=0
    shift 3
    "$@" --json >"$name.json" 2>"$name.err" || status=$?
    case " $allowed " in
    *" $status "*) ;;
    *) echo "make_reports: '$*' exited $status; stderr: $(cat "$name.err")" >&2; exit 1 ;;
    esac
    [ -s "${name}.html" ] || { echo "make_reports: '$*' wrote no page ${name}.html" >&2; exit 1; }
    echo "$status" >"$name.status"
}

sample="$out/sample"
mkdir -p "$sample/atemp" "$sample/delphos"
document="$sample/delphos/ies_fuente_nueva.xml"
cp "$SOURCE_DIR/samples/ies_fuente_nueva.xml" "$document"
cd "$sample"
run revisar "0 4" -- "$CLI" revisar "$document" --exchange atemp --informe revisar.html
run exportar "0" -- "$CLI" exportar "$document" --exchange atemp --informe exportar.html
cp "$SOURCE_DIR/samples/SOLUC.DBF" atemp/SOLUC.DBF
run revisar-importacion "0 4" -- "$CLI" revisar "$document" --exchange atemp --importacion --informe revisar-importacion.html
run simular "0 4" -- "$CLI" importar "$document" --exchange atemp --simular --informe simular.html
[ ! -e "delphos/ResultadoAulixies_fuente_nueva.xml" ] || { echo "make_reports: --simular wrote a result" >&2; exit 1; }
run importar "0" -- "$CLI" importar "$document" --exchange atemp --informe importar.html
"$PYTHON" "$here/expected_views.py" delphos/ResultadoAulixies_fuente_nueva.xml atemp >expected.json

hostile="$out/hostile"
# A folder and a file name that hold markup, quotes, '&', controls, a right-to-left override and
# characters outside Windows-1252 (a file name holds no '/', so no end tag).
folder="$hostile/atemp <img src=x onerror=__enlazioMarca=1> \"q\" & ‮"
name=$'<img src=x onerror=__enlazioMarca=1> "q" \'a\' & \u202eabc\u202c ł中😀 \x01\x1b.xml'
mkdir -p "$folder" "$hostile/delphos"
cd "$hostile"
"$PYTHON" "$here/make_hostile_school.py" "delphos/$name" >names.json
run exportar "0" -- "$CLI" exportar "delphos/$name" --exchange "$folder" --informe exportar.html
"$PYTHON" "$SOURCE_DIR/scripts/make_sample_soluc.py" "$folder" >/dev/null
run importar "0" -- "$CLI" importar "delphos/$name" --exchange "$folder" --informe importar.html
"$PYTHON" "$here/expected_views.py" "delphos/ResultadoAulix$name" "$folder" >expected.json
"$PYTHON" - "$name" "$folder" >file-names.json <<'EOF'
import json, sys
json.dump({"documento": sys.argv[1], "carpeta": sys.argv[2]}, sys.stdout, ensure_ascii=False)
EOF

cat >"$out/reports.json" <<EOF
{
  "helpUrl": "$ENLAZIO_HELP_URL",
  "time": "$ENLAZIO_REPORT_TIME",
  "pages": [
    {"name": "sample/revisar", "kind": "revisar"},
    {"name": "sample/exportar", "kind": "exportar"},
    {"name": "sample/revisar-importacion", "kind": "revisar", "expected": "sample/expected.json", "sameAs": "sample/importar"},
    {"name": "sample/simular", "kind": "importar", "expected": "sample/expected.json", "sameAs": "sample/importar"},
    {"name": "sample/importar", "kind": "importar", "expected": "sample/expected.json", "grids": true},
    {"name": "hostile/exportar", "kind": "exportar", "hostile": true},
    {"name": "hostile/importar", "kind": "importar", "expected": "hostile/expected.json", "hostile": true}
  ]
}
EOF
echo "make_reports: pages in $out"
