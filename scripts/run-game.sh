#!/usr/bin/env bash
# Starts the game from the release build: in a window when there is a display; without one, a
# scripted visit played headless with two bots in the room, its summary, and how to go on.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/apps/yomibi/yomibi
if [ ! -x "$bin" ]; then
  echo "run-game: $bin is missing; run 'make run' from the repository root" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --headless "* ]]; then
  exec "$bin" "$@"
fi

log=build/release/headless-visit.log
summary=$(mktemp)
out=$(mktemp)
trap 'rm -f "$summary" "$out"' EXIT
echo "run-game: there is no display, so the game plays a scripted visit headless with two bots"
echo "          in the room (a minute or two; the log goes to $log)"
set +e
"$bin" --headless --autoplay --fast --bots 2 --summary "$summary" "$@" >"$out" 2>"$log"
rc=$?
set -e
echo
if [ -s "$summary" ]; then
  echo "What happened, scene by scene (scene, seconds into the visit, seconds there, what was done):"
  sed 's/^/  /' "$summary"
  echo
fi
if [ $rc -ne 0 ]; then
  echo "run-game: the scripted visit failed (exit $rc); the last lines of $log:" >&2
  grep -E "error|autoplay" "$log" | tail -n 15 >&2 || tail -n 15 "$log" >&2
  exit $rc
fi
echo "The saved picture: $(tail -n 1 "$out")"
cat <<'TXT'

To play it yourself in a window on a machine without a display, use a virtual display:
  xvfb-run -a -s "-screen 0 540x960x24" make run
To play with others, start a shared server and point each game at it:
  build/release/apps/yomibi-server/yomibi-server --host 0.0.0.0 --port 7350 --data server-data
  build/release/apps/yomibi/yomibi --server ws://HOST:7350
TXT
