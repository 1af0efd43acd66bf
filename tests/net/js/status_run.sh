#!/bin/sh
# ctest entry of the status-page browser tests: skips (code 77) without chromium (or, with
# --redis, redis-server), Node or its packages.
# usage: status_run.sh [--redis] TEST.mjs SERVER_BINARY [SCREENSHOT.png]
here=$(cd "$(dirname "$0")" && pwd)
if [ "$1" = "--redis" ]; then
  shift
  if ! command -v redis-server >/dev/null 2>&1; then
    echo "SKIPPED: redis-server is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
fi
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIPPED: chromium is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
exec sh "$here/run.sh" "$1" "$2" "$chromium" "$3"
