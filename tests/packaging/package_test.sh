#!/usr/bin/env bash
# Unpacks the two Debian packages into a temporary root (dpkg-deb -x) and runs what they
# installed: the game's headless visit, and the server's WebSocket upgrade and downloads.
# usage: package_test.sh BUILD_DIR   (the folder `make package` left the .deb files in)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
game_deb=$(ls "$build"/yomibi_*.deb | head -n 1)
server_deb=$(ls "$build"/yomibi-server_*.deb | head -n 1)
tmp=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# ---- the game
dpkg-deb -f "$game_deb" Depends | grep -q "fonts-noto-cjk" || fail "the game does not depend on its fonts"
dpkg-deb -x "$game_deb" "$tmp/game"
root="$tmp/game"
for f in usr/bin/yomibi usr/share/applications/yomibi.desktop usr/share/icons/hicolor/256x256/apps/yomibi.png \
         usr/share/icons/hicolor/scalable/apps/yomibi.svg usr/share/yomibi/assets/video/weather0.mp4 \
         usr/share/yomibi/assets/tables/links.csv; do
  [ -e "$root/$f" ] || fail "the game package lacks /$f"
done
grep -q '^Exec=yomibi$' "$root/usr/share/applications/yomibi.desktop" || fail "the desktop entry does not start yomibi"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/usr/share/applications/yomibi.desktop"; fi
# The unpacked game must find its own assets beside it, not the checkout it was built from.
checkout="$(cd "$here/../.." && pwd)"
if grep -qF "$checkout" "$root/usr/bin/yomibi"; then fail "the packaged game still knows the checkout $checkout"; fi
env -u YOMIBI_ASSETS_DIR -u YOMIBI_SOURCE_DIR HOME="$tmp/home" \
  bash "$here/../apps/autoplay_test.sh" "$root/usr/bin/yomibi" || fail "the unpacked game's headless visit failed"

# ---- the server
dpkg-deb -f "$server_deb" Depends | grep -q "adduser" || fail "the server does not depend on adduser"
dpkg-deb -x "$server_deb" "$tmp/server"
dpkg-deb --ctrl-tarfile "$server_deb" | tar -t | grep -q 'postinst' || fail "the server package has no postinst"
dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles | grep -qx '/etc/yomibi-server/server.json' \
  || fail "the server's settings are not a conffile"
root="$tmp/server"
unit="$root/usr/lib/systemd/system/yomibi-server.service"
[ -f "$unit" ] || fail "no systemd unit"
grep -qx 'User=yomibi-server' "$unit" || fail "the unit does not run the server as its own user"
grep -q -- '--config /etc/yomibi-server/server.json' "$unit" || fail "the unit does not read /etc/yomibi-server/server.json"
[ -f "$root/etc/yomibi-server/server.json" ] || fail "no /etc/yomibi-server/server.json"

mkdir -p "$tmp/data/files"
env -u YOMIBI_ASSETS_DIR "$root/usr/bin/yomibi-server" --port 0 --data "$tmp/data" \
  --config "$root/etc/yomibi-server/server.json" --log-format json >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^yomibi-server listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$tmp/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "the unpacked server exited: $(cat "$tmp/server.log")"
  sleep 0.1
done
[ -n "$port" ] || fail "the unpacked server did not start"
python3 "$here/server_probe.py" "$port" "$root/usr/share/yomibi-server/video/weather0.mp4" || fail "the unpacked server did not answer"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not stop cleanly on SIGTERM"
server_pid=""
# --log-format json: every line one object with the fields a collector expects.
python3 - "$tmp/server.log" <<'PY' || fail "the server's JSON log is not one object a line"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines, "no log lines"
for line in lines:
    o = json.loads(line)
    assert set(o) == {"time", "level", "node", "message", "fields"}, o
PY
echo "package test: both packages unpack and run"
