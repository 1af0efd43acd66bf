#pragma once
// The title scene: name and tag, language, the lobby's room list and room creation. Registered
// as "10_Title_App" and, for the scene buttons that lead home, as "10_Title".

namespace engine {
class World;
}

namespace scenes {

void RegisterTitleScene(engine::World& world);
// Builds the title scene's objects into the world (the registered builder).
void BuildTitleScene(engine::World& world);

}  // namespace scenes
