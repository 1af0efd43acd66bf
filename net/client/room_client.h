#pragma once
// What the game sees of the room service: IRoomClient, with a networked implementation
// (NetworkRoomClient) and an offline one (OfflineRoomClient). The world holds one as a service
// and the client delivers its events and incoming calls at the start of each frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "net/client/client.h"
#include "net/client/signal.h"
#include "net/protocol/messages.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace net {

class NetworkView;

struct Player {
    std::int32_t ActorNumber = 0;
    std::string NickName;
    bool IsLocal = false;
    bool operator==(const Player&) const = default;
};

// The project's service settings: where ConnectUsingSettings connects.
struct RoomClientSettings {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 7350;
    // Stream writes wait for the room's shared send ticks (docs/protocol.md) while the world
    // runs in real time; 0 sends them at once.
    double SendTicksPerSecond = 10;
};

// Builds the object for a registered name; the client then places it and attaches its
// NetworkView (a builder may add the NetworkView itself, first, so that the object's other
// components find it, already identified, when they wake).
using PrefabBuilder =
    std::function<engine::GameObject*(engine::World& world, const std::string& name)>;

class PrefabRegistry {
public:
    void Register(const std::string& name, PrefabBuilder builder) {
        builders_[name] = std::move(builder);
    }
    bool Has(const std::string& name) const { return builders_.count(name) != 0; }
    // Null (logged) for a name nobody registered or a builder that built nothing.
    engine::GameObject* Build(engine::World& world, const std::string& name) const;

private:
    std::unordered_map<std::string, PrefabBuilder> builders_;
};

class IRoomClient {
public:
    virtual ~IRoomClient() = default;

    virtual bool ConnectUsingSettings() = 0;
    // True from the moment a connection attempt starts until it is disconnected or lost.
    virtual bool IsConnected() const = 0;
    // At the matchmaking server or in a room.
    virtual bool IsConnectedAndReady() const = 0;
    virtual bool IsInRoom() const = 0;
    virtual bool InLobby() const = 0;
    virtual void JoinLobby() = 0;
    // False when the request could not be sent (not at the matchmaking server).
    virtual bool JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                  const std::string& lobby = "",
                                  const std::vector<std::string>& expectedUsers = {}) = 0;
    virtual void LeaveRoom() = 0;
    virtual void SetNickName(const std::string& nickName) = 0;
    virtual const std::string& NickName() const = 0;
    virtual void Disconnect() = 0;

    // Creates a networked object owned by the local player, for everyone in the room.
    // Null outside a room or for an unregistered name.
    virtual engine::GameObject* Instantiate(const std::string& prefabName, engine::Vector3 position,
                                            engine::Quaternion rotation, std::uint8_t group = 0,
                                            const Array& data = {}) = 0;
    // Removes a networked object of the local player for everyone.
    virtual void Destroy(engine::GameObject* object) = 0;

    virtual Player LocalPlayer() const = 0;
    virtual std::vector<Player> PlayerList() const = 0;
    virtual const std::string& CurrentRoomName() const = 0;
    virtual const Properties& CurrentRoomProperties() const = 0;
    // Changes (a nil value removes) the current room's properties for everyone in it; each
    // member, the sender too, sees the change through OnRoomPropertiesChanged.
    virtual void SetRoomProperties(const Properties& props) = 0;
    // The service region code of the connection (empty when not connected).
    virtual std::string CloudRegion() const = 0;

    // Delivers what arrived; the world calls it at the start of every frame.
    virtual void Poll() = 0;

    // Used by NetworkView.
    virtual void SendRpc(NetworkView& view, RpcMode mode, const std::string& name,
                         const Array& args) = 0;
    virtual void SendStream(NetworkView& view, std::uint8_t channel, const Array& values) = 0;
    virtual void ForgetView(NetworkView& view) = 0;

    PrefabRegistry& Prefabs() { return prefabs_; }

    Signal<> OnConnectedToMaster;
    Signal<> OnJoinedLobby;
    Signal<> OnJoinedRoom;
    Signal<> OnLeftRoom;
    Signal<std::int16_t, const std::string&> OnJoinRoomFailed;
    Signal<const std::vector<RoomInfo>&>
        OnRoomListUpdate;  // changed rooms; the first is the full list
    Signal<const Player&> OnPlayerEnteredRoom;
    Signal<const Player&> OnPlayerLeftRoom;
    Signal<const Properties&> OnRoomPropertiesChanged;  // the keys that changed
    Signal<DisconnectCause> OnDisconnected;

protected:
    PrefabRegistry prefabs_;
};

// Makes `client` the world's room client (it polls itself at the start of every frame).
void InstallRoomClient(engine::World& world, std::shared_ptr<IRoomClient> client);
// The current world's room client, or null.
IRoomClient* CurrentRoomClient();

}  // namespace net
