#pragma once
// Every scene the game has, registered in one call. Scenes still being written are simply
// absent: the list says which ones this build carries.

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace scenes {

// Registers each scene builder present in this build with the world.
void RegisterAllScenes(engine::World& world);

// The scene areas compiled into this build ("start", "title", "room", "result", "variant").
std::vector<std::string> PresentSceneAreas();

// The scene a visit begins with: "00_Start" when registered, else the first of the title,
// room and result scenes the world has; empty when it has none.
std::string FirstScene(const engine::World& world);

}  // namespace scenes
