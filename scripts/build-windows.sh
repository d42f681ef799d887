#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: cross-build for 64-bit Windows: install the tools, build libxml2 and GoogleTest once, then the project.
#
# bash scripts/build-windows.sh [extra cmake configure arguments]
# WINDOWS_BUILD_DIR (default build-windows) and WINDOWS_DEPS_DIR (default its deps/) move them,
# so that two builds can share one set of cross-built libraries.
# Everything lands in build-windows/: deps/prefix (the cross-built libraries, rebuilt only when
# their sources change), toolchain-check (a test program proving the toolchain), and the project.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

BUILD_DIR=$(realpath -m "${WINDOWS_BUILD_DIR:-$root/build-windows}")
DEPS_DIR=$(realpath -m "${WINDOWS_DEPS_DIR:-$BUILD_DIR/deps}")
PREFIX=$DEPS_DIR/prefix
TOOLCHAIN=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(
  cmake make dpkg-dev ccache
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 pkg-config
  wine wine64
  libxml2-dev libgtest-dev libgmock-dev
)
bash scripts/install-packages.sh "${packages[@]}"
source scripts/compiler-cache.sh

# Windows' libxml2 is Debian's own source, patches and all, at the version the Linux build uses.
xml2_version=$(dpkg-query -W -f='${Version}' libxml2-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
# Anything that changes the libraries' bytes is in the key: a change rebuilds them.
deps_key="libxml2 $xml2_version; googletest $gtest_version; toolchain $(sha256sum "$TOOLCHAIN" | cut -c1-16); recipe 2"

# deb-src entries for the repositories that serve libxml2-dev, copied from the machine's own
# apt sources (URIs, suites, components, Signed-By), so that `apt-get source` can fetch it.
add_deb_src() {
  local -a sites
  mapfile -t sites < <(apt-cache madison libxml2-dev | awk -F' [|] ' '{split($3, a, " "); sub(/\/+$/, "", a[1]); print a[1]}' | sort -u)
  if ((${#sites[@]} == 0)); then
    echo "build-windows.sh: ningún repositorio de apt ofrece libxml2-dev" >&2
    return 1
  fi
  local entry file line site deb822="" oneline=""
  local -A files=()
  while read -r entry site; do
    site=${site%/}
    file=${entry%:*}
    line=${entry##*:}
    case " ${sites[*]} " in *" $site "*) ;; *) continue ;; esac
    case $file in
      *.sources) files[$file]=1 ;;
      *) oneline+=$(sed -n "${line}p" "$file" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /')$'\n' ;;
    esac
  done < <(apt-get indextargets --format '$(SOURCESENTRY) $(SITE)' 'Identifier: Packages')
  # In deb822 files, every stanza of type deb whose URIs name one of those sites, without comments.
  for file in "${!files[@]}"; do
    deb822+=$(awk -v sites="${sites[*]}" '
      BEGIN { RS = ""; FS = "\n"; n = split(sites, s, " "); for (i = 1; i <= n; i++) want[s[i]] = 1 }
      {
        isdeb = 0; served = 0; out = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          f = tolower($i)
          if (f ~ /^types:/) {
            if ((" " substr(f, 7) " ") ~ /[ \t]deb[ \t]/) isdeb = 1
            out = out "Types: deb-src\n"; continue
          }
          if (f ~ /^uris:/) {
            m = split(substr($i, 6), u, /[ \t]+/)
            for (j = 1; j <= m; j++) { sub(/\/+$/, "", u[j]); if (u[j] in want) served = 1 }
          }
          out = out $i "\n"
        }
        if (isdeb && served) printf "%s\n", out
      }' "$file")$'\n\n'
  done
  if [ -z "${deb822//[$'\n']/}" ] && [ -z "${oneline//[$'\n']/}" ]; then
    echo "build-windows.sh: no hay fuentes de apt de las que derivar deb-src" >&2
    return 1
  fi
  echo "Añadiendo fuentes deb-src derivadas de las fuentes de apt"
  if [ -n "${deb822//[$'\n']/}" ]; then
    printf '%s' "$deb822" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/enlazio-deb-src.sources >/dev/null
  fi
  if [ -n "${oneline//[$'\n']/}" ]; then
    printf '%s' "$oneline" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/enlazio-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
}

build_deps() {
  rm -rf "$DEPS_DIR"
  mkdir -p "$DEPS_DIR/src"
  local start=$SECONDS

  # Read whole first: grep -q would close the pipe early and pipefail would call that a failure.
  local sources
  sources=$(apt-cache showsrc libxml2 2>/dev/null || true)
  if ! grep -qxF "Version: $xml2_version" <<<"$sources"; then
    add_deb_src
  fi
  # As root apt would download as _apt, which cannot write here; it says so and goes on as root anyway.
  local -a apt_opts=()
  [ "$(id -u)" -ne 0 ] || apt_opts=(-o APT::Sandbox::User=root)
  (cd "$DEPS_DIR/src" && apt-get source -qq "${apt_opts[@]}" "libxml2=$xml2_version" >/dev/null)
  local src
  src=$(find "$DEPS_DIR/src" -mindepth 1 -maxdepth 1 -type d -name 'libxml2-*')
  # dpkg-source applies the quilt series when it unpacks; stop unless every patch is applied, in order.
  if [ -s "$src/debian/patches/series" ]; then
    if ! diff <(awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$src/debian/patches/series") \
              "$src/.pc/applied-patches" >/dev/null 2>&1; then
      echo "build-windows.sh: no están aplicados todos los parches de Debian en $src" >&2
      return 1
    fi
    echo "libxml2 $xml2_version: $(wc -l <"$src/.pc/applied-patches") parches de Debian aplicados"
  fi

  # Static, UTF-8/UTF-16/ISO-8859-x only (no iconv, no ICU), no compression, no network, no extras.
  # Its source files' names end up in the programs (__FILE__): without this folder's, so that two
  # builds in different folders give the same programs.
  cmake -S "$src" -B "$DEPS_DIR/build-libxml2" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" "${COMPILER_CACHE_ARGS[@]}" \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=libxml2" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF >/dev/null
  cmake --build "$DEPS_DIR/build-libxml2" -j"$jobs" >/dev/null
  cmake --install "$DEPS_DIR/build-libxml2" --component development >/dev/null

  cmake -S /usr/src/googletest -B "$DEPS_DIR/build-googletest" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" "${COMPILER_CACHE_ARGS[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$DEPS_DIR/build-googletest" -j"$jobs" >/dev/null
  cmake --install "$DEPS_DIR/build-googletest" >/dev/null

  printf '%s\n' "$deps_key" >"$DEPS_DIR/key"
  echo "Dependencias para Windows construidas en $((SECONDS - start)) s"
}

if [ "$(cat "$DEPS_DIR/key" 2>/dev/null)" = "$deps_key" ]; then
  echo "Dependencias para Windows ya construidas ($DEPS_DIR)"
else
  build_deps
fi

# The toolchain on its own, before the project: libxml2, GoogleTest, static runtime, Wine.
cmake -S tests/windows -B "$BUILD_DIR/toolchain-check" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DENLAZIO_WINDOWS_DEPS="$PREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR/toolchain-check" -j"$jobs"
ctest --test-dir "$BUILD_DIR/toolchain-check" --output-on-failure

cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DENLAZIO_WINDOWS_DEPS="$PREFIX" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_GUI=ON "${COMPILER_CACHE_ARGS[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$jobs"
