/*
 * Passes the world to the register function of each scene in turn, so a caller includes one header
 * instead of the five scene headers.
 */
#include "scenes/all/all_scenes.h"

#include "engine/core/world.h"
#include "scenes/result/result_scene.h"
#include "scenes/room/room_scene.h"
#include "scenes/start/start_scene.h"
#include "scenes/title/title_scene.h"
#include "scenes/variant/variant_scene.h"

namespace scenes {

void RegisterAllScenes(engine::World& world) {
    RegisterStartScene(world);
    RegisterTitleScene(world);
    RegisterRoomScene(world);
    RegisterResultScene(world);
    RegisterVariantScene(world);
}

}  // namespace scenes
