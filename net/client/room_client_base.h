#pragma once
// What the networked and the offline room client share: the world hook that polls at the start
// of each frame, the networked objects of the room and the routing of calls and streams to them.

#include <unordered_map>

#include "engine/core/object.h"
#include "net/client/network_view.h"
#include "net/client/room_client.h"

namespace engine {
class World;
}

namespace net {

class RoomClientBase : public IRoomClient {
public:
    explicit RoomClientBase(engine::World& world);
    ~RoomClientBase() override;

    void ForgetView(NetworkView& view) override;
    NetworkView* FindView(std::int32_t viewId) const;
    engine::World& World() const { return world_; }

protected:
    // Builds the object for `object` with its NetworkView identified. Null (logged) when the
    // name is not registered.
    engine::GameObject* BuildObject(const ObjectCreatedMsg& object, bool mine);
    void RouteRpc(const RpcEventMsg& call);
    void RouteStream(const StreamMsg& stream);
    void DestroyView(std::int32_t viewId);
    // Leaving a room or the service: every networked object goes.
    void DestroyAllViews();
    void ResendOwnStreams();
    // A view of the local player was destroyed by the game: tell the others.
    virtual void OnOwnViewDestroyed(std::int32_t viewId) {}

private:
    engine::World& world_;
    int hookId_ = 0;
    std::unordered_map<std::int32_t, engine::Ref<NetworkView>> views_;
};

}  // namespace net
