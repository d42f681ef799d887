#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: the longer power-cut sweep: more states of the disk at every point than scripts/test.sh tries, on both builds.
#
#   bash scripts/power-sweep.sh [STATES] [SEED]   # STATES a point (8 unless given); SEED replays a run
#
# Runs over build/ (and build-windows/ when it is there, under Wine, every point with two
# states). Each command prints its seed; a point that breaks a promise is told with the
# ENLAZIO_FALLO value that replays it ("corte:N:SEMILLA"). Some twenty minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
states=${1:-8}
seed=${2:+--semilla=$2}
status=0
for command in exportar importar restaurar ini; do
  ENLAZIO_FALLOS=$root/build/tests/enlazio-fallos ENLAZIO_SOURCE_DIR=$root \
    python3 tests/cmake/sweep_cli.py "$command" --cortes="$states" --seguir $seed || status=1
done
if [ -x build-windows/tests/enlazio-fallos.exe ]; then
  for command in exportar importar ini; do
    ENLAZIO_FALLOS=$root/build-windows/tests/enlazio-fallos.exe ENLAZIO_SOURCE_DIR=$root \
      ENLAZIO_WINE_RUN=$root/scripts/wine-run.sh \
      python3 tests/cmake/sweep_cli.py "$command" --cortes=2 --seguir $seed || status=1
  done
fi
exit $status
