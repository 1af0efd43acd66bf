#!/usr/bin/env bash
# Runs every benchmark of the release build, one after another, on one core.
set -euo pipefail
cd "$(dirname "$0")/.."
found=0
for b in $(find build/release/bench -maxdepth 3 -type f -not -path "*CMakeFiles*" -executable ! -name '*.so' | sort); do
  found=1
  echo "== $b"
  taskset -c 0 "$b" --benchmark_min_time=0.2 || echo "(failed: $b)"
done
[ "$found" = 1 ] || echo "no benchmarks built"
