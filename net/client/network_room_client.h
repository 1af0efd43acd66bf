/*
 * Joins two sides in one object: the game calls the public room client interface, and client_
 * calls back through ClientListener. Simple requests and queries go straight to client_. Callbacks
 * raise the matching IRoomClient event, or hand objects, calls and streams to the shared base, and
 * some do more work first. Poll gives client_ its turn each frame.
 */
#pragma once
// The room client that talks to a yomibi-server.

#include "net/client/client.h"
#include "net/client/room_client_base.h"

namespace net {

// ClientListener is a private base, so outside code cannot treat this object as a listener; the
// constructor passes this to client_ from inside the class.
class NetworkRoomClient : public RoomClientBase, private ClientListener {
public:
    NetworkRoomClient(engine::World& world, RoomClientSettings settings);
    ~NetworkRoomClient() override;

    bool ConnectUsingSettings() override;
    bool IsConnected() const override { return client_.IsConnected(); }
    bool IsConnectedAndReady() const override { return client_.IsReady(); }
    bool IsInRoom() const override { return client_.IsInRoom(); }
    bool InLobby() const override { return client_.IsInLobby(); }
    void JoinLobby() override { client_.JoinLobby(); }
    bool JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                          const std::string& lobby = "",
                          const std::vector<std::string>& expectedUsers = {}) override;
    // The views stay until client_ reports OnLeftRoom, whereas Disconnect destroys them before it
    // closes the connection.
    void LeaveRoom() override { client_.LeaveRoom(); }
    void SetNickName(const std::string& nickName) override { client_.SetNickName(nickName); }
    const std::string& NickName() const override { return client_.NickName(); }
    void Disconnect() override;

    engine::GameObject* Instantiate(const std::string& prefabName, engine::Vector3 position,
                                    engine::Quaternion rotation, std::uint8_t group = 0,
                                    const Array& data = {}) override;
    void Destroy(engine::GameObject* object) override;

    Player LocalPlayer() const override;
    std::vector<Player> PlayerList() const override;
    const std::string& CurrentRoomName() const override { return client_.RoomName(); }
    const Properties& CurrentRoomProperties() const override { return client_.RoomProperties(); }
    // Outside a room the change is dropped without a log entry.
    void SetRoomProperties(const Properties& props) override {
        if (client_.IsInRoom()) client_.SetRoomProperties(props);
    }
    // The server's name serves as the region, and only once client_ is ready; before that the
    // result is empty.
    std::string CloudRegion() const override {
        return client_.IsReady() ? client_.ServerName() : "";
    }

    void Poll() override { client_.Poll(); }
    void SendRpc(NetworkView& view, RpcMode mode, const std::string& name,
                 const Array& args) override;
    void SendStream(NetworkView& view, std::uint8_t channel, const Array& values) override;

    const RoomClientSettings& Settings() const { return settings_; }
    // Requests made directly on this reference bypass the work done here, such as the view removal
    // in Disconnect.
    Client& Connection() { return client_; }

private:
    void OnOwnViewDestroyed(std::int32_t viewId) override;

    // The events share their names with these callbacks, so Invoke needs the IRoomClient:: prefix;
    // the bare name would mean the method itself.
    void OnConnectedToMaster() override { IRoomClient::OnConnectedToMaster.Invoke(); }
    void OnJoinedLobby() override { IRoomClient::OnJoinedLobby.Invoke(); }
    // The flag is not passed on; handlers get the list alone.
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms, bool) override {
        IRoomClient::OnRoomListUpdate.Invoke(rooms);
    }
    void OnJoinedRoom() override { IRoomClient::OnJoinedRoom.Invoke(); }
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override {
        IRoomClient::OnJoinRoomFailed.Invoke(code, message);
    }
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const PlayerInfo& player) override;
    void OnPlayerLeftRoom(const PlayerInfo& player) override;
    // False marks the object as not created by the local player; Instantiate passes true.
    void OnObjectCreated(const ObjectCreatedMsg& object) override { BuildObject(object, false); }
    void OnObjectDestroyed(std::int32_t viewId) override { DestroyView(viewId); }
    void OnRpc(const RpcEventMsg& call) override { RouteRpc(call); }
    void OnStream(const StreamMsg& stream) override { RouteStream(stream); }
    void OnDisconnected(DisconnectCause cause, const std::string& detail) override;
    void OnRoomPropertiesChanged(const Properties& changed) override {
        IRoomClient::OnRoomPropertiesChanged.Invoke(changed);
    }

    // The local flag is worked out against the current actor number, so a Player is a snapshot.
    Player ToPlayer(const PlayerInfo& info) const {
        return {info.ActorNumber, info.NickName, info.ActorNumber == client_.LocalActor()};
    }

    bool RunsInRealTime();

    RoomClientSettings settings_;
    // Receives this as its listener during construction, when the members below are not yet
    // initialised.
    Client client_;
    // Wall and game time of the last sample in RunsInRealTime; a zero sampleWall_ means none has
    // been taken.
    double sampleWall_ = 0, sampleGame_ = 0;
    // Stays false until the second sample, so the first streams are sent at once.
    bool realTime_ = false;
};

}  // namespace net
