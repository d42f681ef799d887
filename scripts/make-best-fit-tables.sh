#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: record Windows' own conversion of the tool's code pages into platform/best_fit_tables.cpp
# (run after build-windows.sh; the file is committed, this only makes it again).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-windows/best_fit
mkdir -p "$out"
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -Wall -Wextra -o "$out/dump_best_fit.exe" \
  scripts/best_fit/dump_best_fit.cpp
bash scripts/wine-run.sh "$out/dump_best_fit.exe" | tr -d '\r' >"$out/best_fit_tables.cpp"
mv "$out/best_fit_tables.cpp" platform/best_fit_tables.cpp
echo "platform/best_fit_tables.cpp: $(grep -c '{0x' platform/best_fit_tables.cpp) líneas de sustituciones"
