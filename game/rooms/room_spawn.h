#pragma once
// Creating the player's own networked object from a scene template, shared by the room scene
// controllers.

#include <vector>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine
namespace net {
class IRoomClient;
}

namespace game {

// Creates the object registered under the template's name at the template's position, in
// interest group 0 with no data. Rotation is identity unless keepTemplateRotation. Returns the
// new object, or null (logged) without a template or when the client refuses.
engine::GameObject* SpawnOwnObject(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                   bool keepTemplateRotation);
// As above, at `position` instead of the template's.
engine::GameObject* SpawnOwnObjectAt(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                     engine::Vector3 position, bool keepTemplateRotation);

// The first place of the row that starts at `spawn` and goes outwards a `spacing` at a time
// (0, -1, +1, -2, +2 ... spacings) standing at least half a spacing away from every x in
// `taken` and `keepClear`. Height and depth stay those of `spawn`.
engine::Vector3 FreeRowPlace(engine::Vector3 spawn, float spacing, const std::vector<float>& taken,
                             const std::vector<float>& keepClear);

// Where the other players' networked objects were created (their places in the row).
std::vector<float> TakenRowPlaces(engine::World& world);

// Every other player in the room has its networked object on this screen.
bool OthersHaveArrived(engine::World& world, const net::IRoomClient& client);

}  // namespace game
