#!/usr/bin/env bash
# Black box: player A plays `yomibi --headless --autoplay` on a yomibi-server; player B joins
# the same room some seconds after A's sparkler caught fire. A's visit must still finish (its
# burn ends, the sparkler respawns, it goes on to the result and saves a picture), every time.
#
#   join_during_burn_test.sh YOMIBI YOMIBI_SERVER [DELAY...]   (delays in seconds, default 1 5 9)
set -uo pipefail
bin="$1"
server_bin="$2"
shift 2
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(1 5 9)
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# Each line with the wall-clock second it arrived, so the join can be placed in A's burn.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done; }
at() { grep -m 1 -- "$2" "$1" | cut -d' ' -f1; }  # at FILE PATTERN: when it was first logged

wait_for() {  # wait_for FILE PATTERN SECONDS
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$server_bin" --port 0 --data "$dir" >"$dir/server.out" 2> >(stamp >"$dir/server.log") &
pids+=($!)
wait_for "$dir/server.out" "listening on" 10 || { echo "yomibi-server did not start"; cat "$dir/server.log"; exit 1; }
port=$(sed -n 's/.*listening on [^:]*:\([0-9]*\).*/\1/p' "$dir/server.out" | head -n 1)
url="ws://127.0.0.1:$port"

failed=0
seen_joins=1
for delay in "${delays[@]}"; do
  run="$dir/run-$delay"
  mkdir -p "$run/a" "$run/b"
  "$bin" --headless --autoplay --fast --server "$url" --data "$run/a" --name "Aoi" --timeout 600 \
    >"$run/a.out" 2> >(stamp >"$run/a.log") &
  a=$!
  pids+=($a)
  if ! wait_for "$run/a.log" "autoplay: the sparkler is alight" 300; then
    echo "delay $delay: A's sparkler never caught fire"; grep -E "autoplay|error" "$run/a.log" | tail -5
    failed=1; kill $a 2>/dev/null; continue
  fi
  room=$(sed -n 's/.*autoplay: picks the room "\([^"]*\)".*/\1/p' "$run/a.log" | head -n 1)
  sleep "$delay"
  # B picks A's room by its row (the row's text begins with the room name).
  "$bin" --headless --autoplay --fast --server "$url" --data "$run/b" --name "Ren" --room "${room%% *}" \
    --timeout 600 >"$run/b.out" 2>"$run/b.log" &
  b=$!
  pids+=($b)
  wait $a
  rc=$?
  kill $b 2>/dev/null
  sleep 0.2
  lit=$(at "$run/a.log" "autoplay: the sparkler is alight")
  burnt=$(at "$run/a.log" "autoplay: room: the burn done")
  joins=$(grep -c "joined room" "$dir/server.log")
  join=$(grep "joined room" "$dir/server.log" | tail -n 1 | cut -d' ' -f1)
  if [ $rc -ne 0 ]; then
    echo "delay $delay: A's visit failed (exit $rc)"; grep -E "autoplay|error" "$run/a.log" | tail -8
    failed=1
  elif [ "$joins" -lt "$seen_joins" ] || [ -z "$join" ] || [ -z "$burnt" ] ||
       ! awk -v j="$join" -v l="$lit" -v e="$burnt" 'BEGIN { exit !(j > l && j < e) }'; then
    echo "delay $delay: B did not join during A's burn (lit $lit, joined ${join:-never}, burn over ${burnt:-never})"
    failed=1
  else
    echo "delay $delay: B joined $(awk -v j="$join" -v l="$lit" 'BEGIN { printf "%.1f", j - l }') s after A's sparkler caught fire; A's visit finished"
  fi
  seen_joins=$((joins + 1))
done
exit $failed
