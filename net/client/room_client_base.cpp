/*
 * Ties network ids to scene objects: BuildObject enters a view in the map, RouteRpc and
 * RouteStream look it up, and DestroyView, DestroyAllViews or ForgetView take it out. The derived
 * clients call these while handling their events, which the frame-start hook triggers through
 * Poll. Removal by the client and removal by the game take different paths, so that just the
 * second is reported through OnOwnViewDestroyed.
 */
#include "net/client/room_client_base.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace net {

engine::GameObject* PrefabRegistry::Build(engine::World& world, const std::string& name) const {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        engine::Log::Error("net: no networked object is registered as \"" + name + "\"");
        return nullptr;
    }
    engine::GameObject* object = it->second(world, name);
    if (!object) engine::Log::Error("net: the builder of \"" + name + "\" built nothing");
    return object;
}

RoomClientBase::RoomClientBase(engine::World& world) : world_(world) {
    // The hook holds a bare this, so the destructor has to remove it.
    hookId_ = world_.AddHook(engine::Phase::FrameStart, [this](float) { Poll(); });
}

RoomClientBase::~RoomClientBase() {
    world_.RemoveHook(hookId_);
    // Views may outlive the client. They keep their id, owner and data but get a null client, so
    // they hold no pointer to a destroyed object.
    for (auto& [id, view] : views_)
        if (view)
            view->Identify(nullptr, view->ViewID(), view->OwnerActorNr(), view->IsMine(),
                           view->InstantiationData());
}

NetworkView* RoomClientBase::FindView(std::int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second.get();
}

engine::GameObject* RoomClientBase::BuildObject(const ObjectCreatedMsg& object, bool mine) {
    detail::PendingIdentity identity{this, object.ViewId, object.Owner, mine, object.Data};
    // Published while the builder runs, so a NetworkView it adds can already read its identity. It
    // points at a local, hence the reset before returning.
    detail::CurrentPendingIdentity() = &identity;
    engine::GameObject* go = prefabs_.Build(world_, object.PrefabName);
    NetworkView* view = go ? go->GetComponent<NetworkView>() : nullptr;
    if (go && !view) view = go->AddComponent<NetworkView>();
    detail::CurrentPendingIdentity() = nullptr;
    if (!go) return nullptr;
    // Sets the identity in both cases, whether the builder added the view or it was added here.
    view->Identify(this, object.ViewId, object.Owner, mine, object.Data);
    go->transform()->SetPosition({object.Position.x, object.Position.y, object.Position.z});
    view->SetCreationPosition({object.Position.x, object.Position.y, object.Position.z});
    go->transform()->SetRotation(
        {object.Rotation.x, object.Rotation.y, object.Rotation.z, object.Rotation.w});
    views_[object.ViewId] = view;
    return go;
}

void RoomClientBase::RouteRpc(const RpcEventMsg& call) {
    if (NetworkView* view = FindView(call.ViewId)) return view->ReceiveRpc(call);
    engine::Log::Warning("net: dropped call \"" + call.Name + "\": no object " +
                         std::to_string(call.ViewId) + " here");
}

// Unlike a call, a stream for an unknown id is dropped without a log line.
void RoomClientBase::RouteStream(const StreamMsg& stream) {
    if (NetworkView* view = FindView(stream.ViewId)) view->ReceiveStream(stream);
}

void RoomClientBase::DestroyView(std::int32_t viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    // The entry goes before the object does, so a ForgetView during destruction finds nothing and
    // the removal is not announced as the game's own.
    engine::Ref<NetworkView> view = it->second;
    views_.erase(it);
    if (view) world_.Destroy(view->gameObject());
}

void RoomClientBase::DestroyAllViews() {
    // Iterates over a local map, so ForgetView may touch views_ meanwhile without invalidating the
    // loop.
    auto views = std::move(views_);
    views_.clear();
    for (auto& [id, view] : views)
        if (view) world_.Destroy(view->gameObject());
}

void RoomClientBase::ResendOwnStreams() {
    for (auto& [id, view] : views_)
        if (view && view->IsMine()) view->ResendStreams();
}

void RoomClientBase::ForgetView(NetworkView& view) {
    auto it = views_.find(view.ViewID());
    // Compares the pointer as well as the id: a view whose id now belongs to another view must not
    // evict that one.
    if (it == views_.end() || it->second.get() != &view) return;
    views_.erase(it);
    if (view.IsMine()) OnOwnViewDestroyed(view.ViewID());
}

}  // namespace net

namespace net {

void InstallRoomClient(engine::World& world, std::shared_ptr<IRoomClient> client) {
    world.SetService<IRoomClient>(std::move(client));
}

IRoomClient* CurrentRoomClient() {
    auto* world = engine::World::Current();
    return world ? world->GetService<IRoomClient>() : nullptr;
}

}  // namespace net
