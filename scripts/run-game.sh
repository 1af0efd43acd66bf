#!/usr/bin/env bash
# Starts the game from the release build. Without a display it explains how to play headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/apps/yomibi/yomibi
if [ ! -x "$bin" ]; then
  echo "run-game: $bin is missing; run 'make run' from the repository root" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  cat >&2 <<'TXT'
run-game: there is no display to open a window on.
  Play a scripted visit without a window:   build/release/apps/yomibi/yomibi --headless --autoplay
  Or run the window under a virtual display: xvfb-run -s "-screen 0 540x960x24" make run
TXT
  exit 2
fi
exec "$bin" "$@"
