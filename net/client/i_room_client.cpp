/*
 * Creates networked objects from registered builders, keeps the map from view id to view, and ties
 * a room client to a world. Build holds the identity in pending_ while the builder runs, then
 * fills in a view that took none and registers it with the world's client, after which FindView
 * can return it. Without a client service in the world, that registration is skipped.
 */
#include "net/client/i_room_client.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/client/network_view.h"

namespace net {

const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientRequest: return "DisconnectByClientLogic";
        case DisconnectCause::ConnectionLost: return "ConnectionLost";
        case DisconnectCause::ConnectFailed: return "ConnectFailed";
        case DisconnectCause::ServerRefused: return "DisconnectByServer";
    }
    return "?";
}

engine::GameObject* PrefabRegistry::Build(engine::World& world, const NetworkIdentity& identity) {
    auto it = builders_.find(identity.PrefabName);
    if (it == builders_.end()) {
        engine::Log::Error("No networked object is registered as '" + identity.PrefabName + "'");
        return nullptr;
    }
    // Builds may nest: a builder that calls Build again gets its own identity, and the outer one
    // is put back afterwards.
    const NetworkIdentity* saved = pending_;
    pending_ = &identity;
    engine::GameObject* go = nullptr;
    try {
        go = it->second(world);
    } catch (const std::exception& e) {
        engine::Log::Error("Building '" + identity.PrefabName + "' failed: " + e.what());
    }
    if (go && !go->GetComponent<NetworkView>()) go->AddComponent<NetworkView>();
    if (go) {
        // A builder may have made the view before the client was known: give it the identity.
        auto* view = go->GetComponent<NetworkView>();
        // Zero means the view took no identity while it was being built; a view that already has
        // an id is left as it is.
        if (view->ViewID == 0) {
            view->ViewID = identity.ViewID;
            view->OwnerActorNr = identity.OwnerActorNr;
            view->IsMine = identity.IsMine;
            view->PrefabName = identity.PrefabName;
            view->InstantiationData = identity.InstantiationData;
            if (auto* client = world.GetService<IRoomClient>()) client->RegisterView(view);
        }
    }
    pending_ = saved;
    return go;
}

NetworkView* IRoomClient::FindView(int viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second;
}

void IRoomClient::RegisterView(NetworkView* view) { views_[view->ViewID] = view; }

void IRoomClient::UnregisterView(NetworkView* view) {
    auto it = views_.find(view->ViewID);
    // Another view may have been registered under the same id since, and that entry must stay.
    if (it != views_.end() && it->second == view) views_.erase(it);
}

void InstallRoomClient(engine::World& world, std::shared_ptr<IRoomClient> client) {
    IRoomClient* raw = client.get();
    world.SetService<IRoomClient>(std::move(client));
    world.AddHook(engine::Phase::FrameStart, [&world, raw](float) {
        // Nothing here removes the hook, so once another client is installed this comparison keeps
        // the earlier one from being polled.
        if (world.GetService<IRoomClient>() == raw) raw->Poll();
    });
}

IRoomClient* CurrentRoomClient() {
    auto* w = engine::World::Current();
    return w ? w->GetService<IRoomClient>() : nullptr;
}

}  // namespace net
