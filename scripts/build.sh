#!/usr/bin/env bash
# Configures and builds the tree. BUILD_DIR (default build/), BUILD_TYPE
# (default Debug) and JOBS (default: the cores this process may use) may be
# set; further arguments are CMake options (-DNAME=VALUE). The folder is
# configured afresh when the build type or the options differ from its last
# configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
type=${BUILD_TYPE:-Debug}
jobs=${JOBS:-$(nproc)}
# The compiler cache (when installed): entries made with the precompiled
# headers are kept, and any clone of the tree hits the entries of another.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
args=(-G Ninja -DCMAKE_BUILD_TYPE="$type" "$@")
stamp="$build/.configured-with"
if [ ! -f "$build/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${args[*]}" ]; then
  fresh=()
  [ -f "$build/CMakeCache.txt" ] && fresh=(--fresh)
  cmake "${fresh[@]}" -S "$root" -B "$build" "${args[@]}"
  printf '%s' "${args[*]}" >"$stamp"
fi
cmake --build "$build" -j"$jobs"
