/*
 * Creates the player's networked object from a scene template and finds it a place in the row.
 * SampleScene first asks OthersHaveArrived, then feeds TakenRowPlaces to FreeRowPlace and spawns
 * at the result; collecting the places earlier would miss objects still on their way.
 */
#include "game/rooms/room_spawn.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/client/network_view.h"
#include "net/client/room_client.h"

namespace game {

engine::GameObject* SpawnOwnObject(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                   bool keepTemplateRotation) {
    // The test has to stand here as well, since the template's position is read before
    // SpawnOwnObjectAt can test the pointer.
    if (!spawnTemplate) {
        engine::Log::Warning("No spawn template in the room scene; nothing spawned");
        return nullptr;
    }
    return SpawnOwnObjectAt(client, spawnTemplate, spawnTemplate->transform()->position(),
                            keepTemplateRotation);
}

engine::GameObject* SpawnOwnObjectAt(net::IRoomClient& client, engine::GameObject* spawnTemplate,
                                     engine::Vector3 position, bool keepTemplateRotation) {
    if (!spawnTemplate) {
        engine::Log::Warning("No spawn template in the room scene; nothing spawned");
        return nullptr;
    }
    auto* t = spawnTemplate->transform();
    engine::Quaternion rotation = keepTemplateRotation ? t->rotation() : engine::Quaternion{};
    auto* spawned = client.Instantiate(spawnTemplate->name, position, rotation, 0, {});
    if (!spawned) engine::Log::Warning("Could not create \"" + spawnTemplate->name + "\"");
    return spawned;
}

engine::Vector3 FreeRowPlace(engine::Vector3 spawn, float spacing, const std::vector<float>& taken,
                             const std::vector<float>& keepClear) {
    auto clear = [&](float x) {
        for (float t : taken)
            if (std::fabs(t - x) < spacing * 0.5f) return false;
        for (float t : keepClear)
            if (std::fabs(t - x) < spacing * 0.5f) return false;
        return true;
    };
    // A full row (more players than any room holds) falls back to the spawn point.
    for (int i = 0; i < 512; ++i) {
        // Odd i goes left and even i right: i = 0, 1, 2, 3 gives steps 0, 1, 1, 2. With spawn.x 0,
        // spacing 1.1 and a taken place at 0, the spawn point fails (0 < 0.55) and i = 1 gives
        // -1.1.
        const int step = (i + 1) / 2;
        const float x = spawn.x + (i % 2 == 1 ? -1.0f : 1.0f) * static_cast<float>(step) * spacing;
        if (clear(x)) return {x, spawn.y, spawn.z};
    }
    return spawn;
}

std::vector<float> TakenRowPlaces(engine::World& world) {
    std::vector<float> taken;
    // The position at creation counts, so an object that has moved since still holds its original
    // place. The player's own views and those with ViewID 0 hold none.
    for (auto* view : world.FindObjectsOfType<net::NetworkView>(true))
        if (!view->IsMine() && view->ViewID() != 0) taken.push_back(view->CreationPosition().x);
    return taken;
}

bool OthersHaveArrived(engine::World& world, const net::IRoomClient& client) {
    const auto views = world.FindObjectsOfType<net::NetworkView>(true);
    const int32_t self = client.LocalPlayer().ActorNumber;
    for (const net::Player& p : client.PlayerList()) {
        if (p.ActorNumber == self) continue;
        // One view owned by the player is enough. Alone in the room, the loop finds nobody to wait
        // for and the result is true.
        bool found = false;
        for (auto* view : views) found = found || view->OwnerActorNr() == p.ActorNumber;
        if (!found) return false;
    }
    return true;
}

}  // namespace game
