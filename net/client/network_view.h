#pragma once
// The network identity of a networked object: who owns it, its named calls and its observed
// streams. The owner writes its streams at SendRate; copies read them, and a copy's transform
// follows the owner's smoothly when SyncTransform is on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "net/client/call_registry.h"
#include "net/client/room_client.h"

namespace net {

class NetworkView : public engine::Component {
public:
    NetworkView();
    ~NetworkView() override;

    std::int32_t ViewID() const { return viewId_; }
    bool IsMine() const { return mine_; }
    std::int32_t OwnerActorNr() const { return owner_; }
    // The owner as the room knows it (nickname included); empty when it has left.
    Player Owner() const;
    const Array& InstantiationData() const { return data_; }
    // Where the owner created the object (kept for later joiners, unlike its current place).
    engine::Vector3 CreationPosition() const { return creationPosition_; }
    void SetCreationPosition(engine::Vector3 position) { creationPosition_ = position; }
    IRoomClient* RoomClient() const { return client_; }

    // Receivers: the handler's parameter list is the call's signature.
    template <class F>
    void RegisterRpc(const std::string& name, F handler) {
        calls_.Register(name, std::move(handler));
    }
    CallRegistry& Calls() { return calls_; }

    // Sends a named call to everyone in the room in the given mode.
    template <class... A>
    void RPC(const std::string& name, RpcMode mode, A&&... args) {
        RPCArgs(name, mode, Array{Value(std::forward<A>(args))...});
    }
    void RPCArgs(const std::string& name, RpcMode mode, const Array& args);

    // An observed stream: the owner's writer fills the values each tick; a copy's reader gets
    // them in the same order. Streams are numbered 1, 2, ... in the order they are observed.
    using StreamWriter = std::function<void(Array& values)>;
    using StreamReader = std::function<void(const Array& values)>;
    void Observe(StreamWriter writer, StreamReader reader);

    float SendRate = 10;        // stream ticks per second (real time)
    bool SyncTransform = true;  // the owner's position and rotation travel in stream 0
    float SmoothingSpeed = 0;   // copies move at distance * SendRate per second when 0

    // --- the room client's side ---
    void Identify(IRoomClient* client, std::int32_t viewId, std::int32_t owner, bool mine,
                  Array data);
    void ReceiveRpc(const RpcEventMsg& call);
    void ReceiveStream(const StreamMsg& stream);
    // Every stream goes out on the next tick, changed or not (a player has entered).
    void ResendStreams() { resend_ = true; }

    void Update() override;
    void OnDestroy() override;

private:
    void WriteStreams();
    void FollowTransform(float dt);

    struct Observed {
        StreamWriter Writer;
        StreamReader Reader;
        Array LastSent;
        bool Sent = false;
    };

    IRoomClient* client_ = nullptr;
    std::int32_t viewId_ = 0, owner_ = 0;
    bool mine_ = false;
    Array data_;
    engine::Vector3 creationPosition_{0, 0, 0};
    CallRegistry calls_;
    std::vector<Observed> streams_;
    Observed transform_;
    double sinceSend_ = 0;
    bool resend_ = true;
    bool hasTarget_ = false;
    engine::Vector3 targetPosition_;
    engine::Quaternion targetRotation_;
    float followSpeed_ = 0;
};

namespace detail {
// While a room client builds a networked object, the NetworkView it creates takes its identity
// from here, so the object's components already see it when they wake.
struct PendingIdentity {
    IRoomClient* Client = nullptr;
    std::int32_t ViewId = 0, Owner = 0;
    bool Mine = false;
    Array Data;
};
PendingIdentity*& CurrentPendingIdentity();
}  // namespace detail

}  // namespace net
