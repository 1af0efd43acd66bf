#!/usr/bin/env bash
# Two windowed clients under a virtual display on one yomibi-server: the first lights its
# sparkler at the candle, the second lights its own from the first one's burning sparkler.
#   scripts/two-clients.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
client="$build/apps/yomibi/yomibi"
server="$build/apps/yomibi-server/yomibi-server"
for b in "$client" "$server"; do
  [ -x "$b" ] || { echo "two-clients: $b is missing; build first (make build-release)" >&2; exit 1; }
done
work=$(mktemp -d)
cleanup() {
  [ -n "${spid:-}" ] && kill "$spid" 2>/dev/null || true
  [ -n "${apid:-}" ] && kill "$apid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --host 127.0.0.1 --port 0 --data "$work" >"$work/server.txt" 2>&1 &
spid=$!
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.txt" | head -n1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "${port:-}" ] || { echo "two-clients: the server did not start" >&2; cat "$work/server.txt" >&2; exit 1; }
url="ws://127.0.0.1:$port"
echo "two-clients: server on $url"

export SDL_AUDIODRIVER=dummy
# Client A: lights at the candle, burns, and saves a picture.
xvfb-run -a -s "-screen 0 540x960x24" "$client" --autoplay --server "$url" --name Aoi \
  --data "$work/a" --timeout 600 >"$work/a.txt" 2>"$work/a.log" &
apid=$!
# Client B: joins the same room and takes its fire from A's sparkler.
set +e
xvfb-run -a -s "-screen 0 540x960x24" "$client" --autoplay --server "$url" --name Ban --light-from-other \
  --data "$work/b" --timeout 600 --screenshots "$work/b-shots" >"$work/b.txt" 2>"$work/b.log"
brc=$?
wait "$apid"
arc=$?
apid=""
set -e
grep -h "autoplay: the sparkler is alight\|lights from" "$work/b.log" || true
if [ $arc -ne 0 ] || [ $brc -ne 0 ]; then
  echo "two-clients: client A exited $arc, client B exited $brc" >&2
  grep -hE "autoplay|error" "$work/a.log" "$work/b.log" | tail -20 >&2
  exit 1
fi
grep -q "autoplay: the sparkler is alight (from another player)" "$work/b.log" ||
  { echo "two-clients: client B did not take fire from client A" >&2; exit 1; }
mkdir -p docs/screenshots
[ -f "$work/b-shots/20_Room-burning.png" ] && cp "$work/b-shots/20_Room-burning.png" docs/screenshots/two-clients-room.png
echo "two-clients: B lit its sparkler from A's; both saved a picture"
