/*
 * A handful of flags, the room's name and its properties are the whole session, and the getters
 * read them directly, so they answer without waiting for a Poll. Deferred work goes through Later
 * into a queue of closures. The base class keeps the networked objects and calls Poll from its
 * frame-start hook, so the queue needs no pumping by the game.
 */
#pragma once
// The room client without a server: one local room, the local player owns everything and every
// call runs locally (local-first at once, the others at the next Poll, in order).

#include <deque>
#include <functional>

#include "net/client/room_client_base.h"

namespace net {

class OfflineRoomClient : public RoomClientBase {
public:
    explicit OfflineRoomClient(engine::World& world) : RoomClientBase(world) {}

    bool ConnectUsingSettings() override;
    bool IsConnected() const override { return connected_; }
    // Shares the flag with IsConnected: there is no handshake, so no state of connected but not
    // yet ready.
    bool IsConnectedAndReady() const override { return connected_; }
    bool IsInRoom() const override { return inRoom_; }
    bool InLobby() const override { return inLobby_; }
    void JoinLobby() override;
    bool JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                          const std::string& lobby = "",
                          const std::vector<std::string>& expectedUsers = {}) override;
    void LeaveRoom() override;
    void SetNickName(const std::string& nickName) override { nickName_ = nickName; }
    const std::string& NickName() const override { return nickName_; }
    void Disconnect() override;

    engine::GameObject* Instantiate(const std::string& prefabName, engine::Vector3 position,
                                    engine::Quaternion rotation, std::uint8_t group = 0,
                                    const Array& data = {}) override;
    void Destroy(engine::GameObject* object) override;

    // Built afresh on each call, so a new nickname shows at once; the actor number is the same in
    // and out of a room.
    Player LocalPlayer() const override { return {kLocalActor, nickName_, true}; }
    std::vector<Player> PlayerList() const override;
    const std::string& CurrentRoomName() const override { return roomName_; }
    const Properties& CurrentRoomProperties() const override { return roomProps_; }
    void SetRoomProperties(const Properties& props) override;
    std::string CloudRegion() const override { return connected_ ? "offline" : ""; }

    void Poll() override;
    void SendRpc(NetworkView& view, RpcMode mode, const std::string& name,
                 const Array& args) override;
    void SendStream(NetworkView&, std::uint8_t, const Array&) override {}  // nobody else to tell

private:
    static constexpr std::int32_t kLocalActor = 1;
    // Appends at the back to keep call order. The event runs after the caller has returned, so it
    // must not capture references to the caller's locals or arguments.
    void Later(std::function<void()> event) { queue_.push_back(std::move(event)); }

    bool connected_ = false, inRoom_ = false, inLobby_ = false;
    std::string nickName_, roomName_;
    Properties roomProps_;
    std::int32_t nextViewNumber_ = 1;
    std::uint64_t generation_ = 0;  // events queued before a disconnect are dropped
    std::deque<std::function<void()>> queue_;
};

}  // namespace net
