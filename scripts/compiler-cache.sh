#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: sourced by the build scripts: every compiler call goes through ccache, when it is
# installed, so that a clean clone builds from the cache what an earlier clone compiled.
#
# Sets COMPILER_CACHE_ARGS, the arguments for cmake's configure step. The objects name no
# folder of the clone (the build maps them to "." with -ffile-prefix-map), so the cache is
# shared by clones in any folder: the paths under the clone are hashed relative to it, the
# working folder and the prefix maps not at all. Dependencies are taken from the compiler's
# own -MD output (depend mode), which spares a separate preprocessor run on a miss.
COMPILER_CACHE_ARGS=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=1
  export CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
  export CCACHE_DEPEND=1
  COMPILER_CACHE_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
