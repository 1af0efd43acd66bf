#!/usr/bin/env bash
# The game across two servers of one cluster: Redis, two yomibi-server nodes, player A on node 1
# and player B on node 2. B lights its sparkler from A's, which burns in a room that node 1
# hosts: B's join is redirected there.
#   scripts/cluster-game.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
client="$build/apps/yomibi/yomibi"
server="$build/apps/yomibi-server/yomibi-server"
for b in "$client" "$server"; do
  [ -x "$b" ] || { echo "cluster-game: $b is missing; build first" >&2; exit 1; }
done
command -v redis-server >/dev/null || { echo "cluster-game: redis-server is missing (scripts/install-deps.sh)" >&2; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

rport=$(free_port)
redis-server --port "$rport" --bind 127.0.0.1 --save '' --appendonly no >"$work/redis.log" 2>&1 &
pids+=($!)
wait_port "$rport" || { echo "cluster-game: redis-server did not start" >&2; exit 1; }
ports=()
for n in 1 2; do
  p=$(free_port)
  mkdir -p "$work/node$n"
  "$server" --port "$p" --data "$work/node$n" --redis "redis://127.0.0.1:$rport" --public-url "ws://127.0.0.1:$p/" \
    >"$work/node$n.log" 2>&1 &
  pids+=($!)
  wait_port "$p" || { echo "cluster-game: node $n did not start" >&2; cat "$work/node$n.log" >&2; exit 1; }
  ports+=("$p")
done
echo "cluster-game: Redis on $rport, nodes on ${ports[0]} and ${ports[1]}"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
"$client" --headless --autoplay --server "ws://127.0.0.1:${ports[0]}" --name Aoi \
  --data "$work/a" --timeout 600 >"$work/a.txt" 2>"$work/a.log" &
apid=$!
pids+=($apid)
# B waits for A's room to be listed, then joins it through node 2.
for _ in $(seq 200); do grep -q 'created room' "$work/node1.log" && break; sleep 0.05; done
set +e
"$client" --headless --autoplay --fast --light-from-other --server "ws://127.0.0.1:${ports[1]}" --name Ban \
  --data "$work/b" --timeout 600 >"$work/b.txt" 2>"$work/b.log"
brc=$?
wait "$apid"
arc=$?
set -e
grep -h "sent to ws://\|created room\|joined room" "$work/node1.log" "$work/node2.log" || true
grep -h "autoplay: the sparkler is alight" "$work/b.log" || true
if [ $arc -ne 0 ] || [ $brc -ne 0 ]; then
  echo "cluster-game: player A exited $arc, player B exited $brc" >&2
  grep -hE "autoplay|error|net:" "$work/a.log" "$work/b.log" | tail -30 >&2
  exit 1
fi
grep -q "sent to ws://127.0.0.1:${ports[0]}/" "$work/node2.log" ||
  { echo "cluster-game: node 2 never sent B to node 1" >&2; exit 1; }
grep -q "autoplay: the sparkler is alight (from another player)" "$work/b.log" ||
  { echo "cluster-game: player B did not take fire from player A" >&2; exit 1; }
echo "cluster-game: B, on node 2, was sent to node 1 and lit its sparkler from A's"
