#!/usr/bin/env bash
# The layer check against small trees: a clean one passes, and each wrong arrow fails with the
# file and line that draws it.
set -uo pipefail
checker="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# A tree whose includes all point down.
make_clean_tree() {
  rm -rf "$1" && mkdir -p "$1"/{engine/core,engine/render,net/protocol,net/client,scenes/room,apps/yomibi}
  mkdir -p "$1"/game/{capture,services}
  touch "$1"/game/capture/CMakeLists.txt "$1"/game/services/CMakeLists.txt
  printf '#include <vector>\n' >"$1/engine/core/world.h"
  printf '#include "engine/core/world.h"\n' >"$1/engine/render/texture.h"
  printf '#pragma once\n' >"$1/net/protocol/messages.h"
  printf '#include "net/protocol/messages.h"\n#include "engine/core/world.h"\n' >"$1/net/client/room_client.h"
  printf '#include "engine/render/texture.h"\n' >"$1/game/services/game_instance.h"
  printf '#include "game/services/game_instance.h"\n#include "net/client/room_client.h"\n' >"$1/game/capture/sns_manager.cpp"
  printf '#include "game/capture/sns_manager.h"\n' >"$1/scenes/room/room_scene.cpp"
  printf '#include "scenes/room/room_scene.h"\n' >"$1/apps/yomibi/app.cpp"
}

# expect NAME WANT_RC WANT_TEXT: runs the checker on $dir/tree.
expect() {
  local out rc
  out=$("$checker" "$dir/tree" 2>&1)
  rc=$?
  if [ "$rc" -ne "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1: exit $rc (want $2), output:"; echo "$out"; failed=1
  fi
}

make_clean_tree "$dir/tree"
expect "clean tree" 0 "every include points down"

make_clean_tree "$dir/tree"
printf '#include <vector>\n#include "game/services/game_instance.h"\n' >"$dir/tree/engine/core/world.h"
expect "engine includes game" 1 'engine/core/world.h:2: engine may not include "game/services/game_instance.h"'

make_clean_tree "$dir/tree"
printf '#include "engine/core/world.h"\n' >"$dir/tree/net/protocol/messages.h"
expect "protocol includes engine" 1 'net/protocol/messages.h:1: net/protocol may not include'

make_clean_tree "$dir/tree"
printf '#include "engine/render/texture.h"\n' >>"$dir/tree/net/client/room_client.h"
expect "net includes engine/render" 1 'net/client/room_client.h:3: net may not include "engine/render/texture.h"'

make_clean_tree "$dir/tree"
printf '#include "scenes/room/room_scene.h"\n' >>"$dir/tree/game/capture/sns_manager.cpp"
expect "game includes scenes" 1 'game/capture/sns_manager.cpp:3: game may not include "scenes/room/room_scene.h"'

make_clean_tree "$dir/tree"
printf '#include "apps/yomibi/app.h"\n' >"$dir/tree/scenes/room/room_scene.cpp"
expect "scenes include apps" 1 'scenes/room/room_scene.cpp:1: scenes may not include "apps/yomibi/app.h"'

make_clean_tree "$dir/tree"
printf '#include <string>\n#include "game/capture/screen_shot_info.h"\n' >>"$dir/tree/game/services/game_instance.h"
expect "cycle in game" 1 'game/services/game_instance.h:3: game/services -> game/capture'

exit $failed
