#!/usr/bin/env bash
# Plays a scripted visit in a real window under a virtual display, once in Japanese and once in
# English, and saves a picture of every scene (and of the title filled in and the room mid-burn)
# into docs/screenshots/ and docs/screenshots/en/.
#   scripts/screenshots.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bin="$build/apps/yomibi/yomibi"
[ -x "$bin" ] || { echo "screenshots: $bin is missing; build first (make build-release)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing; run scripts/install-deps.sh" >&2; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# One visit per language: Japanese (the default) into docs/screenshots/, English into
# docs/screenshots/en/. Two scripted extra players share the room so their sparklers and name
# plates show too.
shoot() {
  local language=$1 out=$2
  mkdir -p "$out" "$data/$language"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 540x960x24" \
    "$bin" --autoplay --bots 2 --language "$language" --data "$data/$language" --screenshots "$out" \
    --timeout 600 >"$data/$language/out.txt" 2>"$data/$language/log.txt" || {
      echo "screenshots: the $language visit failed:" >&2
      grep -E "autoplay|error" "$data/$language/log.txt" | tail -20 >&2; exit 1; }
  # The saved picture itself, as the result screen framed it.
  local picture
  picture=$(tail -n 1 "$data/$language/out.txt")
  [ -f "$picture" ] && cp "$picture" "$out/saved-picture.png"
  ls -1 "$out"
}
shoot ja docs/screenshots
shoot en docs/screenshots/en
# The status page of two nodes sharing a Redis, as its browser test leaves it.
server="$build/apps/yomibi-server/yomibi-server"
if [ -x "$server" ]; then
  sh tests/net/js/status_run.sh --redis status_cluster.test.mjs "$server" docs/screenshots/status-page.png ||
    echo "screenshots: the status page was not taken (needs chromium, redis-server and node)" >&2
fi
