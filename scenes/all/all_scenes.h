#pragma once
// Every scene the game has, registered in one call.

namespace engine {
class World;
}

namespace scenes {

// Registers each scene builder with the world.
void RegisterAllScenes(engine::World& world);

}  // namespace scenes
