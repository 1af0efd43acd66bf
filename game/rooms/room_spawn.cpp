#include "game/rooms/room_spawn.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "net/client/room_client.h"

namespace game {

engine::GameObject* SpawnOwnObject(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                   bool keepTemplateRotation) {
    if (!spawnTemplate) {
        engine::Log::Warning("No spawn template in the room scene; nothing spawned");
        return nullptr;
    }
    auto* t = spawnTemplate->transform();
    engine::Quaternion rotation = keepTemplateRotation ? t->rotation() : engine::Quaternion{};
    auto* spawned = client.Instantiate(spawnTemplate->name, t->position(), rotation, 0, {});
    if (!spawned) engine::Log::Warning("Could not create \"" + spawnTemplate->name + "\"");
    return spawned;
}

}  // namespace game
