#pragma once
// The demo room of the stream-synchronised sparkler, "Demo_Room": the player's networked
// "SparklerManager" spawned on joining, two spare sticks, a light button, and an overlay with a
// way home. Its limited game ends in "Demo_Result", the result screen of the pictures.

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace scenes {

inline constexpr const char* VARIANT_SPARKLER_PREFAB = "SparklerManager";

// Registers "Demo_Room" and "Demo_Result".
void RegisterVariantScene(engine::World& world);
// Builds the demo room into the world's current scene.
void BuildVariantRoomScene(engine::World& world);
// Registers the "SparklerManager" prefab with the world's room client (when there is one).
void RegisterVariantSparklerPrefab(engine::World& world);
// The networked sparkler object: stick, five stage groups, name plate and crackle.
engine::GameObject* BuildVariantSparkler(engine::World& world);

}  // namespace scenes
