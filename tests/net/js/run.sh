#!/bin/sh
# ctest entry of the JavaScript tests written from docs/protocol.md: skips (code 77) without Node
# or its packages. usage: run.sh TEST.mjs ARGS...
here=$(cd "$(dirname "$0")" && pwd)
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
test=$1
shift
exec node "$here/$test" "$@"
