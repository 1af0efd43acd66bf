#pragma once
// Pieces of the sparkler object shared by its builder files.

#include <functional>
#include <string>

#include "engine/particles/particle_system.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {
class SparklerController;
class SparklerParticleInfo;
}  // namespace game

namespace scenes::detail {

// A child object with a particle system set up by `setup`.
engine::ParticleSystem* MakeSystem(engine::World& world, engine::Transform* parent, const std::string& name,
                                   const std::function<void(engine::ParticleSystem&)>& setup);
// A soft trail from `color` at the head to nothing at the tail.
engine::Gradient FadingTrail(engine::Color color);

// The stage group of `slot` below `parent`, wired to `controller`.
game::SparklerParticleInfo* BuildStageGroup(engine::World& world, engine::Transform* parent, int slot,
                                            game::SparklerController* controller);
// The glowing ball (the controller's central effect) below `parent`.
engine::ParticleSystem* BuildBall(engine::World& world, engine::Transform* parent);
// The name plate above the ball; returns the plate object (tagged "NamePlate").
engine::GameObject* BuildNamePlate(engine::World& world, engine::Transform* parent, game::SparklerController& controller);

}  // namespace scenes::detail
