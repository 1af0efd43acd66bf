#pragma once
// One local room and no server: the local player owns everything it creates and every call
// to all runs here. Requests answer on the next Poll(), as a server would between frames.

#include <deque>
#include <functional>

#include "net/client/i_room_client.h"

namespace engine {
class World;
}

namespace net {

class OfflineRoomClient : public IRoomClient {
public:
    explicit OfflineRoomClient(engine::World& world) : world_(world) {}

    void ConnectUsingSettings() override;
    bool IsConnected() const override { return connected_; }
    bool IsConnectedAndReady() const override { return connected_ && ready_; }
    bool InLobby() const override { return inLobby_; }
    bool InRoom() const override { return room_.has_value(); }
    void JoinLobby() override;
    bool JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                          const std::string& lobby = "",
                          const std::vector<std::string>& expectedUsers = {}) override;
    void LeaveRoom() override;
    void Disconnect() override;
    void SetNickName(const std::string& nickName) override { nickName_ = nickName; }
    const std::string& NickName() const override { return nickName_; }
    PlayerInfo LocalPlayer() const override { return {1, nickName_}; }
    std::vector<PlayerInfo> PlayerList() const override;
    std::optional<RoomInfo> CurrentRoom() const override { return room_; }

    engine::GameObject* Instantiate(const std::string& prefabName, engine::Vector3 position,
                                    engine::Quaternion rotation, std::uint8_t group = 0,
                                    Array data = {}) override;
    void DestroyNetworked(NetworkView& view) override;
    void SendRpc(NetworkView& view, const std::string& method, RpcMode mode,
                 const Array& args) override;
    void SendStream(NetworkView&, int, const Array&) override {}
    void Poll() override;

    // Requests sent so far, for tests: "connect", "join:<room>", ...
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    void Later(std::function<void()> fn) { queue_.push_back(std::move(fn)); }
    void DestroyAllViews();

    engine::World& world_;
    bool connected_ = false;
    bool ready_ = false;
    bool inLobby_ = false;
    std::optional<RoomInfo> room_;
    std::string nickName_;
    int nextViewId_ = 1001;
    std::deque<std::function<void()>> queue_;
    std::vector<std::string> requests_;
};

}  // namespace net
