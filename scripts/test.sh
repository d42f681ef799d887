#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: set everything up, build, and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j2
bash tests/packaging/deb_test.sh    # the Debian package: built from build/, checked, installed, used and removed

# The Windows build, cross-compiled, and its tests under Wine (its own prefix in build-windows);
# the command-line tests compare its tables and results with the Linux build's.
bash scripts/build-windows.sh -DENLAZIO_LINUX_BUILD="$PWD/build"
ctest --test-dir build-windows --output-on-failure -j2
bash tests/packaging/installer_test.sh    # the Windows installer: made from build-windows, installed, used and removed under Wine
bash tests/packaging/reproducible_test.sh # the .deb, the zip and the installer made twice: the same bytes

# The unit and command-line tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
source scripts/compiler-cache.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DENLAZIO_SANITIZE=ON -DBUILD_GUI=OFF "${COMPILER_CACHE_ARGS[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L 'unit|cli' --output-on-failure -j2

# The libFuzzer targets, built with clang (only they), and each run once over its seeds, its
# findings and the corpus its long runs grew, so that neither the build nor an old input rots
# unseen. The long runs are `ctest --test-dir build-fuzz -L '^fuzz$'`.
CXX=clang++-14 cmake -S . -B build-fuzz -DENLAZIO_FUZZ=ON -DENLAZIO_SANITIZE=ON -DBUILD_GUI=OFF "${COMPILER_CACHE_ARGS[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-fuzz -L fuzz-replay --output-on-failure -j2
