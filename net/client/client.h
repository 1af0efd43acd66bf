#pragma once
// A client of the room service. Requests go out at once (from any call on the owner's thread);
// everything that arrives waits until the owner calls Poll(), which delivers it to the listener
// on the owner's thread, in the order the server sent it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/protocol/messages.h"

namespace net {

class WsTransport;

enum class DisconnectCause {
    None,
    ClientRequest,   // Disconnect() was called
    ConnectFailed,   // the server could not be reached
    ConnectionLost,  // the connection broke or the server closed it
    ProtocolError,   // the server speaks another protocol version or sent garbage
};
const char* ToString(DisconnectCause cause);

// Receives the client's events inside Poll(). Every method is optional.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    // `rooms` holds the whole list when `full`, else only the rooms that changed.
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& rooms, bool full) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(std::int16_t code, const std::string& message) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const PlayerInfo& player) {}
    virtual void OnPlayerLeftRoom(const PlayerInfo& player) {}
    virtual void OnPlayerNickChanged(const PlayerInfo& player) {}
    // A member's connection is lost; the room keeps it for its PlayerTtl. It stays in Players().
    virtual void OnPlayerInactive(const PlayerInfo& player) {}
    // An inactive player is back on a new connection (or took its place over from an old one).
    virtual void OnPlayerReturned(const PlayerInfo& player) {}
    virtual void OnRoomPropertiesChanged(const Properties& changed) {}
    virtual void OnRoomStateChanged() {}
    virtual void OnObjectCreated(const ObjectCreatedMsg& object) {}
    virtual void OnObjectDestroyed(std::int32_t viewId) {}
    virtual void OnRpc(const RpcEventMsg& call) {}
    virtual void OnStream(const StreamMsg& stream) {}
    virtual void OnPong(std::int64_t token) {}
    // A request of this client was refused.
    virtual void OnServerError(std::int16_t code, const std::string& message) {}
    virtual void OnDisconnected(DisconnectCause cause, const std::string& detail) {}
};

class Client {
public:
    explicit Client(ClientListener* listener = nullptr);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void SetListener(ClientListener* listener) { listener_ = listener; }

    // Starts connecting; OnConnectedToMaster or OnDisconnected(ConnectFailed) follows in Poll.
    bool Connect(const std::string& host, std::uint16_t port);
    // "ws://host:port[/path]" or "host:port".
    bool ConnectUrl(const std::string& url);
    void Disconnect();

    // True from the moment a connection attempt starts until it ends.
    bool IsConnected() const { return state_ != State::Disconnected; }
    // Reached the server (the matchmaking stage or a room).
    bool IsReady() const { return state_ == State::Master || state_ == State::InRoom; }
    bool IsInRoom() const { return state_ == State::InRoom; }
    bool IsInLobby() const { return inLobby_; }

    void SetNickName(std::string nickName);
    const std::string& NickName() const { return nickName_; }

    void JoinLobby(const std::string& lobby = "");
    void LeaveLobby();
    void JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                          const std::string& lobby = "",
                          const std::vector<std::string>& expectedUsers = {});
    // Comes back to a room that keeps lost players, as the player `actor` was, with the secret
    // its JoinedRoom gave (see LastRoom). OnJoinedRoom or OnJoinRoomFailed follows.
    void RejoinRoom(const std::string& roomName, std::int32_t actor, const std::string& secret);
    void LeaveRoom();
    void SetRoomProperties(const Properties& props);
    void SetRoomState(const SetRoomStateMsg& state);

    // Announces a networked object owned by this player; returns its id (0 when not in a room
    // or out of ids). The caller creates its own instance; the others get OnObjectCreated.
    std::int32_t Instantiate(const std::string& prefabName, const Vector3& position,
                             const Quaternion& rotation, std::uint8_t group = 0,
                             const Array& data = {});
    void Destroy(std::int32_t viewId);
    // A local-first call reaches this client's own listener at once, inside this call.
    void SendRpc(std::int32_t viewId, RpcMode mode, const std::string& name, const Array& args);
    // With send ticks on (SetSendTicks), a stream write waits for the room's next send tick;
    // anything else sent before then carries it out, in order.
    void SendStream(std::int32_t viewId, std::uint8_t channel, const Array& values);
    // Ticks per second of the sending rule (docs/protocol.md); 0 sends every write at once.
    void SetSendTicks(double ticksPerSecond);
    // The current room's send-tick phase, in 65536ths of a tick, as the server gave it.
    std::uint32_t RoomTickPhase() const { return roomTickPhase_; }
    void Ping(std::int64_t token);

    // Delivers everything that arrived since the last Poll.
    void Poll();

    // The current room (empty outside one).
    const std::string& RoomName() const { return roomName_; }
    std::int32_t LocalActor() const { return localActor_; }
    const std::vector<PlayerInfo>& Players() const { return players_; }
    const PlayerInfo* FindPlayer(std::int32_t actor) const;
    const Properties& RoomProperties() const { return roomProps_; }
    const RoomStateChangedMsg& RoomState() const { return roomState_; }
    // Objects in the room as this client knows them, its own included.
    const std::map<std::int32_t, ObjectCreatedMsg>& Objects() const { return objects_; }
    std::int32_t OwnerOf(std::int32_t viewId) const;
    const std::string& ServerName() const { return serverName_; }
    // True while connected to another server than Connect's, for a room it hosts.
    bool IsAway() const { return away_; }
    // True for a member whose connection is lost and who may still come back.
    bool IsPlayerInactive(std::int32_t actor) const { return inactive_.count(actor) != 0; }

    // What RejoinRoom needs: the room this client is in or was last in, and its place there.
    // Kept when the connection is lost; cleared by leaving the room. The secret is "" when the
    // room keeps no lost players. Keep it to this player: it is its proof.
    struct RoomTicket {
        std::string RoomName;
        std::int32_t Actor = 0;
        std::string Secret;
    };
    const RoomTicket& LastRoom() const { return lastRoom_; }
    const std::string& RejoinSecret() const { return lastRoom_.Secret; }

private:
    enum class State { Disconnected, Connecting, Master, Joining, InRoom };

    // A join request answered by a redirect is followed at most this often.
    static constexpr int kMaxRedirects = 3;

    void SendMessage(const ClientMessage& message);
    void Dispatch(ServerMessage& message);
    void Handle(WelcomeMsg& m);
    void Handle(JoinedLobbyMsg& m);
    void Handle(LeftLobbyMsg& m);
    void Handle(RoomListMsg& m);
    void Handle(JoinedRoomMsg& m);
    void Handle(JoinRoomFailedMsg& m);
    void Handle(LeftRoomMsg& m);
    void Handle(PlayerEnteredMsg& m);
    void Handle(PlayerLeftMsg& m);
    void Handle(PlayerInactiveMsg& m);
    void Handle(PlayerReturnedMsg& m);
    void Handle(NickChangedMsg& m);
    void Handle(RoomPropertiesChangedMsg& m);
    void Handle(RoomStateChangedMsg& m);
    void Handle(ObjectCreatedMsg& m);
    void Handle(ObjectDestroyedMsg& m);
    void Handle(RpcEventMsg& m);
    void Handle(StreamMsg& m);
    void Handle(PongMsg& m);
    void Handle(ErrorMsg& m);
    void Handle(RedirectMsg& m);
    void RepeatFollowedRequest();
    void OpenTransport(const std::string& host, std::uint16_t port, bool away);
    bool FallBackHome();
    static bool ParseUrl(const std::string& url, std::string& host, std::uint16_t& port);
    void OnJoined(JoinedRoomMsg& m);
    void ClearRoom();
    void ReapClosedTransports();
    void EndConnection(DisconnectCause cause, const std::string& detail);

    ClientListener* listener_;
    ClientListener silent_;
    std::unique_ptr<WsTransport> transport_;
    std::vector<std::unique_ptr<WsTransport>> retired_;  // closing, dropped once closed
    std::optional<DisconnectCause> pendingDisconnect_;
    State state_ = State::Disconnected;
    bool inLobby_ = false;
    bool disconnectRequested_ = false;
    std::uint64_t generation_ = 0;  // bumps when a connection ends, to stop a running Poll
    std::string nickName_, serverName_, roomName_;
    std::int32_t localActor_ = 0;
    std::int32_t nextViewNumber_ = 1;
    std::vector<PlayerInfo> players_;
    Properties roomProps_;
    RoomStateChangedMsg roomState_;
    std::map<std::int32_t, ObjectCreatedMsg> objects_;
    std::set<std::int32_t> inactive_;
    RoomTicket lastRoom_;
    bool takeRoomNickName_ = false;  // a rejoin is on its way and no nickname was set since
    std::string outgoing_;
    std::int64_t tickPeriod_ = 0, tickPhase_ = 0;  // nanoseconds; the phase follows the room
    std::uint32_t roomTickPhase_ = 0;              // as the server gave it

    // Where Connect went; a redirected room's connection comes back here after the room.
    struct Address {
        std::string Host;
        std::uint16_t Port = 0;
    } home_;
    bool away_ = false;  // connected to another server for a room it hosts
    std::optional<ClientMessage>
        lastRequest_;  // the last join or rejoin, repeated after a redirect
    struct Follow {
        std::optional<ClientMessage> Request;  // sent again on the new server's welcome
        int Hops = 0;
        bool FailOnWelcome = false;  // the room's server was unreachable: the join fails at home
    } follow_;
};

}  // namespace net
