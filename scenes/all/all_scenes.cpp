#include "scenes/all/all_scenes.h"

#include "engine/core/world.h"

#ifdef YOMIBI_HAVE_SCENES_START
#include "scenes/start/start_scene.h"
#endif
#ifdef YOMIBI_HAVE_SCENES_TITLE
#include "scenes/title/title_scene.h"
#endif
#ifdef YOMIBI_HAVE_SCENES_ROOM
#include "scenes/room/room_scene.h"
#endif
#ifdef YOMIBI_HAVE_SCENES_RESULT
#include "scenes/result/result_scene.h"
#endif
#ifdef YOMIBI_HAVE_SCENES_VARIANT
#include "scenes/variant/variant_scene.h"
#endif

namespace scenes {

void RegisterAllScenes(engine::World& world) {
#ifdef YOMIBI_HAVE_SCENES_START
    RegisterStartScene(world);
#endif
#ifdef YOMIBI_HAVE_SCENES_TITLE
    RegisterTitleScene(world);
#endif
#ifdef YOMIBI_HAVE_SCENES_ROOM
    RegisterRoomScene(world);
#endif
#ifdef YOMIBI_HAVE_SCENES_RESULT
    RegisterResultScene(world);
#endif
#ifdef YOMIBI_HAVE_SCENES_VARIANT
    RegisterVariantScene(world);
#endif
    (void)world;
}

std::vector<std::string> PresentSceneAreas() {
    std::vector<std::string> areas;
#ifdef YOMIBI_HAVE_SCENES_START
    areas.push_back("start");
#endif
#ifdef YOMIBI_HAVE_SCENES_TITLE
    areas.push_back("title");
#endif
#ifdef YOMIBI_HAVE_SCENES_ROOM
    areas.push_back("room");
#endif
#ifdef YOMIBI_HAVE_SCENES_RESULT
    areas.push_back("result");
#endif
#ifdef YOMIBI_HAVE_SCENES_VARIANT
    areas.push_back("variant");
#endif
    return areas;
}

std::string FirstScene(const engine::World& world) {
    for (const char* name : {"00_Start", "10_Title_App", "10_Title", "20_Room", "30_Result", "Demo_Result"})
        if (world.HasScene(name)) return name;
    return {};
}

}  // namespace scenes
