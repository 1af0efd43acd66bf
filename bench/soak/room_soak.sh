#!/usr/bin/env bash
# The room soak: 20 scripted players (--bots) in one room, each leaving after 60-120 s in it
# and coming back through the title, for 10 minutes of game time. Every screen's view of every
# sparkler is checked against its owner's (state, look, mesh, material; a second's grace),
# every burn must come back to an unlit sparkler within 150 s, and the resident memory is
# printed once a minute. Exits 0 when no burn stuck and no screen disagreed.
#
#   bench/soak/room_soak.sh [BUILD_DIR] [BOTS] [SECONDS]
set -uo pipefail
build="${1:-build/release}"
bots="${2:-20}"
seconds="${3:-600}"
bin="$build/apps/yomibi/yomibi"
[ -x "$bin" ] || { echo "no $bin: cmake --preset release && cmake --build --preset release --target yomibi"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
start=$(date +%s)
# Fixed frames of 1/20 s and a quarter-size screen keep 21 worlds in one process affordable.
"$bin" --headless --fast --bots "$bots" --bots-leave 120 --soak "$seconds" --width 270 --height 480 \
  --data "$dir" >"$dir/out.txt" 2>"$dir/log.txt"
rc=$?
echo "$(tail -n 1 "$dir/out.txt")"
echo "wall time $(( $(date +%s) - start )) s; exit $rc"
grep -E "soak:|disconnected by the client|接続" "$dir/log.txt" | sort | uniq -c | sort -rn | head -20
exit $rc
