#pragma once
// The room service's logic: lobby, rooms, networked objects, relays and the authority rules.
// It knows nothing of sockets: a transport hands it whole frames and gives it one PeerLink per
// connection to deliver encoded messages to. Not thread-safe: one caller at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/protocol/messages.h"
#include "net/server/metrics.h"
#include "net/server/room_directory.h"
#include "net/server/server_config.h"

namespace net {

using PeerId = std::uint64_t;

// Codes of the WebSocket close frames the server sends.
enum class CloseCode : std::uint16_t {
    GoingAway = 1001,  // the server is stopping
    Flood = 1008,      // policy: the client sent more than its allowance
    Limit = 1013,      // try again later: too many connections from the address
    TooSlow = 4000,    // the client left more output unread than it may
};

// One connection as the service sees it.
class PeerLink {
public:
    virtual ~PeerLink() = default;
    // Appends one or more encoded messages to this client's outgoing frame. Must not call back
    // into the service.
    virtual void Deliver(std::string_view bytes) = 0;
    // The service has dropped this client (flood); the transport closes the connection. The
    // service never touches the link again.
    virtual void Close(std::string_view reason) = 0;
    // The same with the close frame's code; a link without codes closes as for a flood.
    virtual void CloseWith(CloseCode code, std::string_view reason) { Close(reason); }
    // Everyone this client waits for has been heard: what is held for it may go now.
    virtual void FlushSoon() {}
};

struct RoomServiceStats {
    std::uint64_t ReceivedFrames = 0;
    std::uint64_t ReceivedMessages = 0;
    std::uint64_t DeliveredMessages = 0;  // one per message per recipient
    std::uint64_t RefusedMessages = 0;
    std::uint64_t RefusedFrames = 0;
    std::uint64_t RefusedConnections = 0;  // over the per-address limit
};

// One room as an operator's status page shows it: no secrets, no addresses.
struct RoomSummary {
    std::string Name;
    std::string City;  // the room property ServerConfig::StatusCityProperty names, when a string
    std::uint32_t Players = 0, Inactive = 0, MaxPlayers = 0;  // MaxPlayers 0: no limit
    bool Open = true, Listed = true;
    std::uint64_t MessagesIn = 0;    // received from its members since it opened
    double MessagesInPerSecond = 0;  // over the status page's last interval
};

class Room;
struct Peer;
struct MemberUsage;

class RoomService {
public:
    using Clock = std::function<double()>;  // monotonic seconds

    explicit RoomService(ServerConfig config, Clock clock = {});
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // A new connection: sends it the welcome. Past the per-address limit the link is closed
    // (CloseCode::Limit) and 0 is returned.
    PeerId Connect(PeerLink* link, std::string remote);
    // Bytes read that never make a frame of their own (control frames, pieces of an oversize
    // frame) count against the flood allowance. False when the peer was dropped for it.
    bool CountReceived(PeerId peer, std::size_t messages, std::size_t bytes);
    void Receive(PeerId peer, std::string_view frame);
    // The transport dropped a frame over MaxFrameBytes without buffering it.
    void RefuseOversizeFrame(PeerId peer, std::size_t bytes);
    // The connection is gone (closed or lost). In a room with a PlayerTtl its player stays as an
    // inactive player until it rejoins or its time runs out. Unknown ids are ignored.
    void Disconnect(PeerId peer, std::string_view reason);
    // Lets inactive players whose time ran out leave, and removes empty rooms whose time to live
    // has run out.
    void Tick();

    // Joins a cluster: rooms of other servers are listed and redirected to, names are claimed
    // through `directory` (not owned; it outlives the service's use of it). Null: a lone server.
    void SetDirectory(RoomDirectory* directory) { directory_ = directory; }
    // Rooms of other servers changed in `lobby`: its members here hear of it.
    void RemoteRoomsChanged(const std::string& lobby, const std::vector<RoomInfo>& rooms);
    // Every room hosted here, with its lobby listing (`listed` false for an unlisted room).
    void ForEachHostedRoom(const std::function<void(const std::string& lobby, const RoomInfo& info,
                                                    bool listed)>& f) const;
    bool HostsRoom(const std::string& name) const { return rooms_.count(name) != 0; }
    // The server is stopping: no new rooms from now on.
    void BeginDrain() { draining_ = true; }

    const ServerConfig& Config() const { return config_; }
    const RoomServiceStats& Stats() const { return stats_; }
    ServerMetrics& Metrics() { return metrics_; }
    const ServerMetrics& Metrics() const { return metrics_; }
    // Refreshes the gauges of Metrics() from the rooms and lobbies (on every Tick).
    void PublishGauges();
    // The rooms, fullest first, at most `max` of them.
    std::vector<RoomSummary> SummarizeRooms(std::size_t max) const;
    std::size_t PeerCount() const { return peers_.size(); }
    std::size_t RoomCount() const { return rooms_.size(); }
    // Counters and lookups for tests and benchmarks.
    const Room* FindRoom(const std::string& name) const;

private:
    void Handle(Peer& peer, ClientMessage& message);
    void OnSetNickName(Peer& peer, SetNickNameMsg& m);
    void OnJoinLobby(Peer& peer, JoinLobbyMsg& m);
    void OnLeaveLobby(Peer& peer);
    void OnJoinOrCreate(Peer& peer, JoinOrCreateRoomMsg& m);
    void JoinExisting(Peer& peer, Room& room);
    // False when the limits refused it (the peer was told).
    bool CreateRoom(Peer& peer, JoinOrCreateRoomMsg& m);
    // Asks the directory where a room not hosted here lives, then creates, redirects or fails.
    void LocateAndJoin(Peer& peer, JoinOrCreateRoomMsg& m);
    void LocateAndRejoin(Peer& peer, RejoinRoomMsg& m);
    void OnLeaveRoom(Peer& peer);
    void OnRejoinRoom(Peer& peer, RejoinRoomMsg& m);
    void OnSetRoomProperties(Peer& peer, SetRoomPropertiesMsg& m);
    void OnSetRoomState(Peer& peer, SetRoomStateMsg& m);
    void OnInstantiate(Peer& peer, InstantiateMsg& m);
    void OnDestroy(Peer& peer, DestroyMsg& m);
    void OnRpc(Peer& peer, RpcMsg& m);
    void OnStream(Peer& peer, StreamMsg& m);
    void NoteBurst(Peer& peer);

    bool CheckFlood(Peer& peer, double messages, double bytes);
    void Refuse(Peer& peer, ErrorCode code, const std::string& why);
    void FailJoin(Peer& peer, ErrorCode code, const std::string& why);
    void EnterRoom(Peer& peer, Room& room, std::int32_t actor, bool created);
    std::string CheckNewRoom(const RoomOptions& options) const;
    std::string CheckProperties(const RoomOptions& options, const Properties& props) const;
    const char* CheckGrowth(const Room& room, const MemberUsage& member, std::size_t bytes) const;
    void HandOnMaster(Room& room);
    const std::string& LobbyPage(const std::string& lobby);
    // JoinedRoom, then the room's objects with their kept calls and the inactive players.
    void SendRoomState(Peer& peer, Room& room, bool created);
    // `lost`: the connection went without a LeaveRoom; the room may keep the player.
    void LeaveRoom(Peer& peer, bool tellPeer, bool lost);
    // The player is gone for good (already out of Members and Inactive); may remove the room.
    void RemovePlayer(Room& room, std::int32_t actor);
    void Disconnect(PeerId peer, std::string_view reason, bool lost);
    void RemoveFromLobby(Peer& peer);
    void RemoveRoom(Room& room);
    void PublishRoom(const Room& room, bool removed);
    void Drop(Peer& peer, const std::string& reason);

    void Send(Peer& peer, std::string_view bytes, std::uint64_t messages = 1);
    void SendMessage(Peer& peer, const ServerMessage& message);
    // Encodes once into the scratch buffer and delivers the same bytes to every member.
    void Broadcast(Room& room, const ServerMessage& message, const Peer* except);
    void BroadcastEncoded(Room& room, std::string_view bytes, const Peer* except);

    ServerConfig config_;
    Clock clock_;
    RoomServiceStats stats_;
    ServerMetrics metrics_;
    PeerId nextPeerId_ = 1;
    std::uint64_t roomsOpened_ = 0;
    std::unordered_map<PeerId, std::unique_ptr<Peer>> peers_;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    std::unordered_map<std::string, std::vector<Peer*>> lobbies_;
    std::unordered_map<std::string, std::string> lobbyPages_;  // encoded full RoomList per lobby
    // The rooms each lobby lists (visible, with someone in them), so that a page is built from
    // those alone and not from every room the server holds, lingering empty ones included.
    std::unordered_map<std::string, std::unordered_set<const Room*>> listed_;
    std::unordered_map<std::string, std::size_t> connectionsPerAddress_;
    std::unordered_map<std::string, double> refusedAddressLog_;
    // The allowances a client dropped for flooding left, by its address: the address's next
    // connections start from them, so that reconnecting never buys a fresh burst.
    struct FloodDebt;
    std::unordered_map<std::string, std::unique_ptr<FloodDebt>> floodDebts_;
    std::string scratch_;
    std::vector<ClientMessage> decoded_;
    RoomDirectory* directory_ = nullptr;
    bool draining_ = false;
};

}  // namespace net
