#pragma once
// The sparkler as scene data: the networked "Sparkler" object (stick model, glowing ball, five
// stage groups with their animations, name plate, sounds), the room's look table, the stick
// model for the spare sticks, and the decorative props.

#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/audio.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace scenes {

inline constexpr const char* SPARKLER_PREFAB = "Sparkler";

// A stage group's animation length in seconds at speed 1 (slots 0 to 4: botan, matsuba,
// yanagi, chirigiku, end). Each stage hands over at 80 %, so a whole burn lasts 47 s.
float StageLength(int slot);
inline constexpr float DROP_LENGTH = 1.2f;
inline constexpr float MODEL_BURN_LENGTH = 15.0f;
// Where a fresh sparkler stands (the room may move it).
inline constexpr engine::Vector3 SPAWN_POSITION{0, -1.0f, 0};
inline constexpr float STICK_LENGTH = 2.2f;
// How far round the stick a press still picks it up.
inline constexpr float PICK_MARGIN = 0.25f;
// Where the ball stands above the object's origin (the tip of the stick).
inline constexpr float TIP_HEIGHT = 0.0f;

// The networked sparkler object; register it as the prefab "Sparkler".
engine::GameObject* BuildSparkler(engine::World& world);

// The look table of a room: at least 10 looks, 3 meshes, 4 materials.
engine::GameObject* BuildSparklerLookTable(engine::World& world);
std::vector<engine::MeshPtr> SparklerMeshes();
std::vector<engine::MaterialPtr> SparklerMaterials();

// A bare stick (mesh and material, "_Alpha" 0) for the spare sticks beside the hand.
engine::GameObject* BuildSparklerStick(engine::World& world, engine::Transform* parent = nullptr);

// The decorative props: a sparkler lit by "Fire1", and the explosion spawner on "Jump".
engine::GameObject* BuildSparklerProp(engine::World& world);
engine::GameObject* BuildExploadSpawner(engine::World& world);
engine::GameObject* BuildExplosion(engine::World& world);

// The animations of the stage groups and the model.
engine::AnimatorControllerPtr StageAnimation(int slot);
engine::AnimatorControllerPtr ModelAnimation();

// Generated sounds.
std::shared_ptr<engine::AudioClip> CrackleClip();
std::shared_ptr<engine::AudioClip> DropClip();
std::shared_ptr<engine::AudioClip> FireEndClip();

}  // namespace scenes
