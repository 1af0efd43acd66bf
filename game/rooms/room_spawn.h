#pragma once
// Creating the player's own networked object from a scene template, shared by the room scene
// controllers.

namespace engine {
class GameObject;
}
namespace net {
class IRoomClient;
}

namespace game {

// Creates the object registered under the template's name at the template's position, in
// interest group 0 with no data. Rotation is identity unless keepTemplateRotation. Returns the
// new object, or null (logged) without a template or when the client refuses.
engine::GameObject* SpawnOwnObject(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                   bool keepTemplateRotation);

}  // namespace game
