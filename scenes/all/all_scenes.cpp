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

std::vector<std::string> PresentSceneAreas() { return {"start", "title", "room", "result", "variant"}; }

std::string FirstScene(const engine::World& world) {
    for (const char* name : {"00_Start", "10_Title_App", "10_Title", "20_Room", "30_Result", "Demo_Result"})
        if (world.HasScene(name)) return name;
    return {};
}

}  // namespace scenes
