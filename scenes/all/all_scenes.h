#pragma once
// Every scene the game has, registered in one call.

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace scenes {

// Registers each scene builder with the world.
void RegisterAllScenes(engine::World& world);

// The scene areas of the game ("start", "title", "room", "result", "variant").
std::vector<std::string> PresentSceneAreas();

// The scene a visit begins with: "00_Start" when registered, else the first of the title,
// room and result scenes the world has; empty when it has none.
std::string FirstScene(const engine::World& world);

}  // namespace scenes
