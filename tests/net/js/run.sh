#!/bin/sh
# ctest entry of the JavaScript tests written from docs/protocol.md: skips (code 77) without Node
# or its packages. usage: run.sh TEST.mjs ARGS...
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIPPED: node and npm are not installed (scripts/install-deps.sh installs them)"
  exit 77
fi
# ctest starts these tests side by side, and `npm ci` empties node_modules first: each looks
# under one lock, so none reads the packages while another is still writing them.
if command -v flock >/dev/null 2>&1; then
  exec 9>"$here/.npm-install.lock"
  flock 9
fi
if [ ! -f "$here/node_modules/ws/package.json" ] || [ ! -f "$here/node_modules/@msgpack/msgpack/package.json" ]; then
  if ! (cd "$here" && npm ci --no-audit --no-fund >/dev/null 2>&1); then
    echo "SKIPPED: npm could not install ws and @msgpack/msgpack into $here/node_modules"
    exit 77
  fi
fi
exec 9>&-
test=$1
shift
exec node "$here/$test" "$@"
