#!/usr/bin/env bash
# Fuzzes the room service and the codec with libFuzzer: scripts/fuzz.sh [seconds, default 120].
# Needs clang (scripts/install.sh does not install it: apt-get install clang). The corpus it
# grows stays in build/fuzz/corpus for the next run; a crashing input lands in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
command -v clang++ >/dev/null || { echo "clang++ is not installed (apt-get install clang)"; exit 1; }
out=build/fuzz
mkdir -p "$out/corpus"
flags=(-std=c++20 -O1 -g -DMSGPACK_NO_BOOST '-DYOMIBI_VERSION="fuzz"' -I.)
codec=(net/protocol/codec.cpp net/protocol/value.cpp)
service=(net/protocol/send_clock.cpp net/server/room_service.cpp net/server/room.cpp net/server/server_config.cpp engine/core/log.cpp)
if [ -z "$(ls -A "$out/corpus")" ]; then
  clang++ "${flags[@]}" fuzz/seeds.cpp "${codec[@]}" -o "$out/seeds"
  "$out/seeds" "$out/corpus"
fi
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/room_service_fuzz.cpp "${codec[@]}" "${service[@]}" -o "$out/room_service_fuzz"
cd "$out"
./room_service_fuzz -max_len=4096 -max_total_time="$seconds" -print_final_stats=1 corpus
