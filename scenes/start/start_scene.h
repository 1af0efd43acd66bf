#pragma once
// The start scene "00_Start" (checks that the app is current, then goes on to the title) and
// the update information scene "02_UpdateInfo".

#include <memory>

namespace engine {
class World;
struct AudioClip;
}  // namespace engine

namespace scenes {

// Registers both scenes.
void RegisterStartScene(engine::World& world);
void BuildStartScene(engine::World& world);
void BuildUpdateInfoScene(engine::World& world);

// The start scene's quiet background tune, made in code.
std::shared_ptr<engine::AudioClip> MakeStartMusic();

}  // namespace scenes
