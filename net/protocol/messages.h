#pragma once
// The messages of the room service. docs/protocol.md gives each one field by field; the
// field order here is the order on the wire.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "net/protocol/value.h"

namespace net {

inline constexpr std::uint32_t kProtocolVersion = 1;

// A player's networked objects take ids from its own block: actor * kViewIdsPerActor + n,
// n in 1 .. kViewIdsPerActor - 1. The client picks the next free one, the server checks it.
inline constexpr std::int32_t kViewIdsPerActor = 100000;
inline constexpr std::int32_t kMaxActorNumber = 21000;

enum class MessageType : std::uint8_t {
    // client to server
    SetNickName = 10,
    JoinLobby = 11,
    LeaveLobby = 12,
    JoinOrCreateRoom = 13,
    LeaveRoom = 14,
    SetRoomProperties = 15,
    SetRoomState = 16,
    RejoinRoom = 17,
    Instantiate = 20,
    Destroy = 21,
    Rpc = 22,
    Stream = 23,  // both ways
    Ping = 30,
    // server to client
    Welcome = 100,
    JoinedLobby = 101,
    LeftLobby = 102,
    RoomList = 103,
    JoinedRoom = 104,
    JoinRoomFailed = 105,
    LeftRoom = 106,
    PlayerEntered = 107,
    PlayerLeft = 108,
    NickChanged = 109,
    RoomPropertiesChanged = 110,
    RoomStateChanged = 111,
    PlayerInactive = 112,
    PlayerReturned = 113,
    Redirect = 114,
    ObjectCreated = 120,
    ObjectDestroyed = 121,
    RpcEvent = 122,
    Pong = 130,
    Error = 140,
};

// Join failures and refusals: one 16-bit code space.
enum class ErrorCode : std::int16_t {
    RoomFull = 1,
    RoomClosed = 2,
    InvalidRequest = 3,
    AlreadyInRoom = 4,
    NotInRoom = 5,
    RoomExhausted = 6,
    RoomNotFound = 7,       // rejoin: no room of that name
    RejoinRefused = 8,      // rejoin: no such player waiting, a wrong secret, or its time ran out
    ServerUnavailable = 9,  // the room's server is shutting down or cannot be reached
    NotOwner = 10,
    UnknownObject = 11,
    FrameTooLarge = 12,
    MalformedFrame = 13,
    KeptCallCapReached = 14,
    ViewIdRefused = 15,
    NotMaster = 16,          // room state and lobby-shown properties: the room master's alone
    RoomLimit = 17,          // the room would hold more than a joiner may be sent, or its caps
    MemberLimit = 18,        // the member's own share of objects or kept calls is used up
    RoomCreationLimit = 19,  // too many rooms created by this client lately, or on the server
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
};

// How a named call is addressed. All three reach every player in the room.
enum class RpcMode : std::uint8_t {
    AllLocalFirst = 0,         // the sender runs it at once; the server relays to the others
    AllViaServer = 1,          // relayed to everyone, the sender too, in the server's order
    AllBufferedViaServer = 2,  // as AllViaServer, and kept for players who join later
};

struct RoomOptions {
    bool IsVisible = true;  // listed in the lobby
    bool IsOpen = true;
    std::uint8_t MaxPlayers = 0;  // 0: no limit
    Properties CustomRoomProperties;
    std::vector<std::string> CustomRoomPropertiesForLobby;
    std::int32_t EmptyRoomTtl = 0;  // milliseconds an empty room is kept
    std::int32_t PlayerTtl = 0;     // milliseconds a lost player is kept as inactive
    bool CleanupCacheOnLeave = true;
    bool BroadcastPropsChangeToAll = true;
    bool operator==(const RoomOptions&) const = default;
};

// One room as the lobby list shows it.
struct RoomInfo {
    std::string Name;
    std::int32_t PlayerCount = 0;
    std::uint8_t MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    bool RemovedFromList = false;
    Properties CustomProperties;  // only the lobby-shown keys
    bool operator==(const RoomInfo&) const = default;
};

struct PlayerInfo {
    std::int32_t ActorNumber = 0;
    std::string NickName;
    bool operator==(const PlayerInfo&) const = default;
};

// ---- client to server

struct SetNickNameMsg {
    std::string NickName;
};
struct JoinLobbyMsg {
    std::string Lobby;  // "" is the default lobby
};
struct LeaveLobbyMsg {};
struct JoinOrCreateRoomMsg {
    std::string RoomName;
    RoomOptions Options;
    std::string Lobby;
    std::vector<std::string> ExpectedUsers;
};
struct LeaveRoomMsg {};
// A lost player comes back on a new connection, proving itself with the secret of its JoinedRoom.
struct RejoinRoomMsg {
    std::string RoomName;
    std::int32_t ActorNumber = 0;
    std::string Secret;
};
struct SetRoomPropertiesMsg {
    Properties Props;  // a nil value removes the key
};
// Nil fields stay as they are.
struct SetRoomStateMsg {
    Value IsOpen, IsVisible, MaxPlayers;
};
struct InstantiateMsg {
    std::int32_t ViewId = 0;
    std::string PrefabName;
    Vector3 Position;
    Quaternion Rotation;
    std::uint8_t Group = 0;
    Array Data;
};
struct DestroyMsg {
    std::int32_t ViewId = 0;
};
struct RpcMsg {
    std::int32_t ViewId = 0;
    RpcMode Mode = RpcMode::AllViaServer;
    std::string Name;
    Array Args;
};
// Owner to server and server to the others: one observed stream of one object.
struct StreamMsg {
    std::int32_t ViewId = 0;
    std::uint8_t Channel = 0;  // 0 is the transform stream
    Array Values;
};
struct PingMsg {
    std::int64_t Token = 0;
};

using ClientMessage =
    std::variant<SetNickNameMsg, JoinLobbyMsg, LeaveLobbyMsg, JoinOrCreateRoomMsg, LeaveRoomMsg,
                 SetRoomPropertiesMsg, SetRoomStateMsg, InstantiateMsg, DestroyMsg, RpcMsg,
                 StreamMsg, PingMsg, RejoinRoomMsg>;

// ---- server to client

struct WelcomeMsg {
    std::uint32_t ProtocolVersion = kProtocolVersion;
    std::string ServerName;
};
struct JoinedLobbyMsg {
    std::string Lobby;
};
struct LeftLobbyMsg {};
struct RoomListMsg {
    bool Full = false;  // true: the whole list; false: only the rooms that changed
    std::vector<RoomInfo> Rooms;
};
struct JoinedRoomMsg {
    std::string RoomName;
    std::int32_t ActorNumber = 0;
    bool Created = false;
    std::uint8_t MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    Properties Props;
    std::vector<PlayerInfo> Players;  // everyone in the room, this player too
    std::uint32_t TickPhase = 0;      // the room's send-tick phase, in 65536ths of a tick
    // This player's proof for RejoinRoom; "" when the room keeps no lost players. Only ever sent
    // to the player it belongs to.
    std::string RejoinSecret;
    std::int32_t MasterActor = 0;  // the member that may change the room's state
};
struct JoinRoomFailedMsg {
    std::int16_t Code = 0;
    std::string Message;
};
struct LeftRoomMsg {};
struct PlayerEnteredMsg {
    PlayerInfo Player;
};
struct PlayerLeftMsg {
    std::int32_t ActorNumber = 0;
};
struct NickChangedMsg {
    std::int32_t ActorNumber = 0;
    std::string NickName;
};
struct RoomPropertiesChangedMsg {
    std::int32_t Sender = 0;
    Properties Props;  // the keys that changed; nil for a removed key
};
// A member's connection is lost; it keeps its place for the room's PlayerTtl.
struct PlayerInactiveMsg {
    std::int32_t ActorNumber = 0;
};
// An inactive (or replaced) player is back on a new connection.
struct PlayerReturnedMsg {
    PlayerInfo Player;
};
// The room of a join request lives on another server of the cluster: the client connects to
// `Url` and sends its request again there.
struct RedirectMsg {
    std::string Url;
    std::string RoomName;
};
// Also sent when the room master changes.
struct RoomStateChangedMsg {
    bool IsOpen = true;
    bool IsVisible = true;
    std::uint8_t MaxPlayers = 0;
    std::int32_t MasterActor = 0;
};
struct ObjectCreatedMsg {
    std::int32_t ViewId = 0;
    std::int32_t Owner = 0;  // 0: the room's, its owner left
    std::string PrefabName;
    Vector3 Position;
    Quaternion Rotation;
    std::uint8_t Group = 0;
    Array Data;
};
struct ObjectDestroyedMsg {
    std::int32_t ViewId = 0;
};
struct RpcEventMsg {
    std::int32_t ViewId = 0;
    std::int32_t Sender = 0;
    std::string Name;
    Array Args;
};
struct PongMsg {
    std::int64_t Token = 0;
};
struct ErrorMsg {
    std::int16_t Code = 0;
    std::string Message;
};

using ServerMessage =
    std::variant<WelcomeMsg, JoinedLobbyMsg, LeftLobbyMsg, RoomListMsg, JoinedRoomMsg,
                 JoinRoomFailedMsg, LeftRoomMsg, PlayerEnteredMsg, PlayerLeftMsg, NickChangedMsg,
                 RoomPropertiesChangedMsg, RoomStateChangedMsg, ObjectCreatedMsg,
                 ObjectDestroyedMsg, RpcEventMsg, StreamMsg, PongMsg, ErrorMsg, PlayerInactiveMsg,
                 PlayerReturnedMsg, RedirectMsg>;

}  // namespace net
