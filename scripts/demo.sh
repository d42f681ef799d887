#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: set everything up, then run both directions on the bundled sample school, the import with its report.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only the two programs: the tests are most of the build, and scripts/test.sh builds them.
BUILD_TARGETS="enlazio-cli enlazio" bash scripts/setup.sh

cli=build/cli/enlazio-cli
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo/drive_c/ATEMP/delphos"
# The sample's own drive C:, so the demo never touches a real Wine prefix.
export ENLAZIO_DRIVE_C="$PWD/$demo/drive_c"
document="$demo/drive_c/ATEMP/delphos/ies_fuente_nueva.xml"
cp samples/ies_fuente_nueva.xml "$document"

echo "== Revisar: lo que la exportación haría sin decirlo (no escribe nada)"
status=0
"$cli" revisar "$document" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 4 ] || exit "$status" # 4: there are findings, which is no failure

echo
echo "== Exportar: $document -> C:\\ATEMP ($ENLAZIO_DRIVE_C/ATEMP)"
"$cli" exportar "$document"
for table in ASIGNOMT PROFT AULAT GRUPOST ASIGT DIASHORAST; do
  echo
  echo "== $table (primeras filas)"
  "$cli" mostrar "$table" >"$demo/$table.txt"
  head -n 30 "$demo/$table.txt"
done

if [ -f samples/SOLUC.DBF ]; then
  # Aularis would compute SOLUC from the six tables; the sample ships one it could have made.
  cp samples/SOLUC.DBF "$demo/drive_c/ATEMP/SOLUC.DBF"
  result="$(dirname "$document")/ResultadoAulix$(basename "$document")"
  # Beside the result, named as the window names it.
  report="$PWD/${result%.xml}-informe.html"
  echo
  echo "== Importar: SOLUC y las seis tablas -> documento de resultado, y su informe"
  "$cli" importar "$document" --informe "$report"
  echo
  echo "== $result (comienzo de SALIDAS)"
  xmllint --format --encode UTF-8 "$result" >"$demo/resultado.txt"
  awk '/<SALIDAS>/ { on = 1 } on && n++ < 30' "$demo/resultado.txt"
  echo
  echo "== Informe de la importación (lo hecho, los avisos y el horario por profesor, grupo y aula)"
  echo "Ábralo en un navegador: $report"
  python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$report"
fi
