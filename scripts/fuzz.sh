#!/usr/bin/env bash
# Fuzzes the room service and the codec with libFuzzer, then for a sixth of that time what a
# cluster node reads about the others from Redis: scripts/fuzz.sh [seconds, default 120]
# [--from-seeds]. With --from-seeds (as `make test` runs it) the run starts from the seed corpus
# alone, so each run is the same bounded check; without it the grown corpus is kept.
# Installs clang and its libFuzzer runtime when they are missing (the game's build needs neither).
# The corpus it grows stays in build/fuzz/corpus for the next run; a crashing input lands in
# build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
fromSeeds=${2:-}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: installing clang and libclang-rt-dev"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # libFuzzer ships in the runtime package of the clang version Debian's clang points at.
  version=$(apt-cache depends clang | sed -n 's/.*Depends: clang-\([0-9]*\)$/\1/p' | head -1)
  $SUDO apt-get install -y -qq --no-install-recommends clang "libclang-rt-$version-dev" >/dev/null
fi
out=build/fuzz
corpus=corpus
if [ "$fromSeeds" = "--from-seeds" ]; then
  corpus=seed-run
  rm -rf "$out/$corpus"
fi
mkdir -p "$out/$corpus"
flags=(-std=c++20 -O1 -g -DMSGPACK_NO_BOOST '-DYOMIBI_VERSION="fuzz"' -I.)
codec=(net/protocol/codec.cpp net/protocol/value.cpp)
service=(net/protocol/send_clock.cpp net/server/room_service.cpp net/server/room.cpp net/server/server_config.cpp
         net/server/room_service_status.cpp net/server/metrics.cpp engine/core/log.cpp engine/core/log_json.cpp engine/core/utf8.cpp)
if [ -z "$(ls -A "$out/$corpus")" ]; then
  clang++ "${flags[@]}" fuzz/seeds.cpp "${codec[@]}" -o "$out/seeds"
  "$out/seeds" "$out/$corpus"
fi
fuzzing=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
clang++ "${flags[@]}" "${fuzzing[@]}" \
  fuzz/room_service_fuzz.cpp "${codec[@]}" "${service[@]}" -o "$out/room_service_fuzz"
clang++ "${flags[@]}" "${fuzzing[@]}" fuzz/node_report_fuzz.cpp net/cluster/node_report.cpp \
  net/cluster/pieces.cpp net/protocol/value.cpp -o "$out/node_report_fuzz"
# A node's report: its name, seven totals and one room's rate and players away.
reports="report-$corpus"
[ "$fromSeeds" = "--from-seeds" ] && rm -rf "$out/$reports"
mkdir -p "$out/$reports"
printf '5:node11:31:21:51:03:1503:2001:04:room2:501:1' >"$out/$reports/seed"
cd "$out"
./room_service_fuzz -max_len=4096 -max_total_time="$seconds" -print_final_stats=1 "$corpus"
./node_report_fuzz -max_len=1024 -max_total_time=$(( (seconds + 5) / 6 )) -print_final_stats=1 "$reports"
