#pragma once
// The room service as the game sees it. Two implementations: OfflineRoomClient (one local
// room, no server) and the networked client. A world holds its client as the service
// `world.GetService<net::IRoomClient>()`; InstallRoomClient() wires Poll() into the frame so
// events and incoming calls arrive between frames on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reactive_property.h"
#include "net/protocol/messages.h"
#include "net/protocol/value.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace net {

class NetworkView;

enum class DisconnectCause { None, ClientRequest, ConnectionLost, ConnectFailed, ServerRefused };
const char* ToString(DisconnectCause cause);

// The identity a networked object is created with; read by its NetworkView when it wakes.
struct NetworkIdentity {
    int ViewID = 0;
    int OwnerActorNr = 0;
    bool IsMine = false;
    std::string PrefabName;
    Array InstantiationData;
};

// Builders of networked objects by registered name. A builder makes the object (its root must
// get, or is given, a NetworkView) at the origin; the client then places it.
class PrefabRegistry {
public:
    using Builder = std::function<engine::GameObject*(engine::World&)>;
    void Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
    bool Has(const std::string& name) const { return builders_.count(name) > 0; }
    // Builds the object with the identity in force, or null (logged) for an unknown name.
    engine::GameObject* Build(engine::World& world, const NetworkIdentity& identity);
    // The identity of the object being built right now (NetworkView::Awake reads it).
    const NetworkIdentity* Pending() const { return pending_; }

private:
    std::map<std::string, Builder> builders_;
    const NetworkIdentity* pending_ = nullptr;
};

class IRoomClient {
public:
    virtual ~IRoomClient() = default;

    // Starts connecting with the project's settings; events follow from Poll().
    virtual void ConnectUsingSettings() = 0;
    // True from the moment a connection attempt starts until disconnect or loss.
    virtual bool IsConnected() const = 0;
    // On the matchmaking server (or in the lobby or a room), able to send requests.
    virtual bool IsConnectedAndReady() const = 0;
    virtual bool InLobby() const = 0;
    virtual bool InRoom() const = 0;
    virtual void JoinLobby() = 0;
    // One join-or-create request; false (logged) when it cannot be sent now.
    virtual bool JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                  const std::string& lobby = "",
                                  const std::vector<std::string>& expectedUsers = {}) = 0;
    virtual void LeaveRoom() = 0;
    virtual void Disconnect() = 0;
    virtual void SetNickName(const std::string& nickName) = 0;
    virtual const std::string& NickName() const = 0;
    virtual PlayerInfo LocalPlayer() const = 0;
    virtual std::vector<PlayerInfo> PlayerList() const = 0;
    virtual std::optional<RoomInfo> CurrentRoom() const = 0;

    // Creates a networked object by registered name, owned by the local player, for everyone.
    virtual engine::GameObject* Instantiate(const std::string& prefabName, engine::Vector3 position,
                                            engine::Quaternion rotation, std::uint8_t group = 0,
                                            Array data = {}) = 0;
    // Removes an object the local player owns, for everyone.
    virtual void DestroyNetworked(NetworkView& view) = 0;

    // Used by NetworkView.
    virtual void SendRpc(NetworkView& view, const std::string& method, RpcMode mode,
                         const Array& args) = 0;
    virtual void SendStream(NetworkView& view, int streamId, const Array& values) = 0;

    // Delivers what has arrived; the world calls it at the start of every frame.
    virtual void Poll() = 0;

    PrefabRegistry& Prefabs() { return prefabs_; }
    NetworkView* FindView(int viewId) const;
    void RegisterView(NetworkView* view);
    void UnregisterView(NetworkView* view);

    // Events (delivered on the main thread from Poll, never inside another call).
    engine::Event<> OnConnectedToMaster;
    engine::Event<> OnJoinedLobby;
    engine::Event<> OnJoinedRoom;
    engine::Event<std::int16_t, const std::string&> OnJoinRoomFailed;
    engine::Event<const std::vector<RoomInfo>&> OnRoomListUpdate;
    engine::Event<const PlayerInfo&> OnPlayerEnteredRoom;
    engine::Event<const PlayerInfo&> OnPlayerLeftRoom;
    engine::Event<DisconnectCause> OnDisconnected;

protected:
    PrefabRegistry prefabs_;
    std::map<int, NetworkView*> views_;
};

// Makes `client` the world's room client and polls it at the start of every frame.
void InstallRoomClient(engine::World& world, std::shared_ptr<IRoomClient> client);
// The current world's room client, or null.
IRoomClient* CurrentRoomClient();

}  // namespace net
