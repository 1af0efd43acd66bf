#pragma once
// Pieces of the sparkler object shared by its builder files.

#include <functional>
#include <string>

#include "engine/particles/particle_system.h"

namespace engine {
class GameObject;
class Transform;
class World;
namespace ui {
class CanvasGroup;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {
class SparklerController;
class SparklerParticleInfo;
}  // namespace game

namespace scenes::detail {

// A child object with a particle system set up by `setup`.
engine::ParticleSystem* MakeSystem(engine::World& world, engine::Transform* parent,
                                   const std::string& name,
                                   const std::function<void(engine::ParticleSystem&)>& setup);
// A soft trail from `color` at the head to nothing at the tail.
engine::Gradient FadingTrail(engine::Color color);
// Sparks of colour `c` with short fading trails, the given speed, lifetime and size.
void TrailedSparks(engine::ParticleSystem& s, float speedMin, float speedMax, float lifeMin,
                   float lifeMax, float size, engine::Color c);

// The stage group of `slot` below `parent`, wired to `controller`.
game::SparklerParticleInfo* BuildStageGroup(engine::World& world, engine::Transform* parent,
                                            int slot, game::SparklerController* controller);
// The glowing ball (the controller's central effect) below `parent`.
engine::ParticleSystem* BuildBall(engine::World& world, engine::Transform* parent);
// A world-space plate with the owner's name tag over the name, `drop` world units below
// `parent`, hidden (alpha 0) until its owner fades it in.
struct NamePlate {
    engine::GameObject* plate = nullptr;
    engine::ui::CanvasGroup* group = nullptr;
    engine::ui::Text* nameTag = nullptr;
    engine::ui::Text* name = nullptr;
};
NamePlate BuildNamePlate(engine::World& world, engine::Transform* parent, const std::string& tag,
                         float drop);
// The sparkler's name plate, wired to `controller`; returns the plate object (tagged "NamePlate").
engine::GameObject* BuildNamePlate(engine::World& world, engine::Transform* parent,
                                   game::SparklerController& controller);

}  // namespace scenes::detail
