#!/bin/sh
# ctest entry of the status-page browser test: skips (code 77) without Node, its packages or
# chromium. usage: status_run.sh SERVER_BINARY [SCREENSHOT.png]
here=$(cd "$(dirname "$0")" && pwd)
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIPPED: chromium is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIPPED: node and npm are not installed (scripts/install-deps.sh installs them)"
  exit 77
fi
if [ ! -d "$here/node_modules/ws" ] || [ ! -d "$here/node_modules/@msgpack/msgpack" ]; then
  if ! (cd "$here" && npm ci --no-audit --no-fund >/dev/null 2>&1); then
    echo "SKIPPED: npm could not install ws and @msgpack/msgpack into $here/node_modules"
    exit 77
  fi
fi
exec node "$here/status_page.test.mjs" "$1" "$chromium" "$2"
