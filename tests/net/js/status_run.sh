#!/bin/sh
# ctest entry of the status-page browser test: skips (code 77) without chromium, Node or its
# packages. usage: status_run.sh SERVER_BINARY [SCREENSHOT.png]
here=$(cd "$(dirname "$0")" && pwd)
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIPPED: chromium is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
exec sh "$here/run.sh" status_page.test.mjs "$1" "$chromium" "$2"
