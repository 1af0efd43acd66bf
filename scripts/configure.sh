#!/usr/bin/env bash
# Configures a preset quietly: scripts/configure.sh PRESET. A build folder made by another
# generator (older checkouts used Makefiles) loses its cache first, since CMake cannot switch.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
dir="build/$preset"
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
  echo "configure: $dir was made by another generator; configuring it afresh for Ninja"
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
# A rebuild of the same sources (another preset, a fresh clone on the same machine) comes from
# ccache when it is there; a launcher set by the caller wins.
launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "${launcher[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
