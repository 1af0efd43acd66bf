#pragma once
// The result scene "30_Result": the visit's pictures framed with the date, the weather and
// the player's name, laid out for a 540×960 screen.

namespace engine {
class World;
}

namespace game {
class ResultUIManager;
}

namespace scenes {

void RegisterResultScene(engine::World& world);
// Builds the scene's objects into the world as it is (the builder the scene registers).
game::ResultUIManager* BuildResultScene(engine::World& world);

}  // namespace scenes
