#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: make the report pages that the browser tests open, with the real enlazio-cli from real inputs (and one from a hand-built outcome).
# Usage: make_reports.sh OUT_DIR   (CLI, FIXTURE, SOURCE_DIR and PYTHON come from the environment)
#
# OUT_DIR/sample: the sample school exported, then imported with the bundled SOLUC, each run
# writing its page (--informe) and its summary (--json); besides them revisar of both kinds,
# importar --simular, and what the timetable must show (expected.json); then a later document
# (cambiado.xml) imported, reviewed and exported over the same tables.
# OUT_DIR/hostile: a tiny school whose names, codes, folder and file name are hostile to a page.
# OUT_DIR/fixture: a page with clashes, each teacher's week and the changes since an earlier result,
# which the import does not fill in yet: written by report_fixture (FIXTURE) from a run outcome built
# by hand, with what it must show.
# OUT_DIR/reports.json lists the pages for the tests: "expected" names what a timetable drawn on the
# page must show, "marked" the result's identifiers whose activities a finding marks, "changes" a page
# with clashes and changes since an earlier result (its expected file says which), "sameAs" a page
# drawn alike that axe reads instead, "print" the page to print and to take pictures of.
set -euo pipefail

: "${CLI:?}" "${FIXTURE:?}" "${SOURCE_DIR:?}"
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

# The document as the service gives it later: a teacher's taking of office changed, a room gone.
# Its import finds drift and marks the activities it touches; its review and export list the
# changes to the tables and the timetable rows left without their room.
"$PYTHON" - "$document" delphos/cambiado.xml <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="iso-8859-1").read()
text = text.replace('<salida dato="F_TOMAPOS">01/09/2009</salida>', '<salida dato="F_TOMAPOS">01/09/2010</salida>', 1)
text = re.sub(r'\s*<listasal>\s*<salida dato="X_DEPENDENCIA">R1A0011</salida>.*?</listasal>', "", text, count=1, flags=re.S)
open(sys.argv[2], "w", encoding="iso-8859-1").write(text)
EOF
run cambiado-importar "0" -- "$CLI" importar delphos/cambiado.xml --exchange atemp --informe cambiado-importar.html
"$PYTHON" "$here/expected_views.py" delphos/ResultadoAulixcambiado.xml atemp >cambiado-expected.json
run cambiado-revisar "4" -- "$CLI" revisar delphos/cambiado.xml --exchange atemp --informe cambiado-revisar.html
run cambiado-exportar "0" -- "$CLI" exportar delphos/cambiado.xml --exchange atemp --informe cambiado-exportar.html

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
# Two rows more, as the timetable program could leave them: a class on a day that has no slots (in
# the result without one: the page lists it apart) and one of a teacher the tables do not have
# (it does not reach the result: the page says why).
"$PYTHON" - "$folder/SOLUC.DBF" "$SOURCE_DIR/scripts" <<'EOF'
import sys
sys.path.insert(0, sys.argv[2])
from make_sample_soluc import SOLUC_LAYOUT, read_dbf, write_dbf
rows = read_dbf(sys.argv[1])
rows += [dict(rows[0], DIA="6", HORA="1"), dict(rows[0], PROF="ZZZ")]
write_dbf(sys.argv[1], SOLUC_LAYOUT, rows)
EOF
run importar "0" -- "$CLI" importar "delphos/$name" --exchange "$folder" --informe importar.html
"$PYTHON" "$here/expected_views.py" "delphos/ResultadoAulix$name" "$folder" >expected.json
"$PYTHON" - "$name" "$folder" >file-names.json <<'EOF'
import json, sys
json.dump({"documento": sys.argv[1], "carpeta": sys.argv[2]}, sys.stdout, ensure_ascii=False)
EOF

"$FIXTURE" "$out/fixture" cambios

cat >"$out/reports.json" <<EOF
{
  "helpUrl": "$ENLAZIO_HELP_URL",
  "time": "$ENLAZIO_REPORT_TIME",
  "pages": [
    {"name": "sample/revisar"},
    {"name": "sample/exportar"},
    {"name": "sample/revisar-importacion", "expected": "sample/expected.json", "sameAs": "sample/cambiado-importar"},
    {"name": "sample/simular", "expected": "sample/expected.json", "sameAs": "sample/cambiado-importar"},
    {"name": "sample/importar", "expected": "sample/expected.json", "sameAs": "sample/cambiado-importar", "print": true},
    {"name": "sample/cambiado-importar", "expected": "sample/cambiado-expected.json",
     "marked": {"X_EMPLEADO": "4815203", "X_DEPCENTRO": "R1A0011"}},
    {"name": "sample/cambiado-revisar"},
    {"name": "sample/cambiado-exportar"},
    {"name": "hostile/exportar", "hostile": true},
    {"name": "hostile/importar", "expected": "hostile/expected.json", "hostile": true},
    {"name": "fixture/cambios", "expected": "fixture/cambios-expected.json", "changes": true}
  ]
}
EOF
echo "make_reports: pages in $out"
