#pragma once
// Server-side state of one room and of one connected client.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/messages.h"
#include "net/server/room_service.h"

namespace net {

// Refills continuously at `rate` per second up to `burst`.
class TokenBucket {
public:
    TokenBucket(double rate, double burst, double now)
        : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}
    bool Take(double amount, double now);

private:
    double rate_, burst_, tokens_, last_;
};

// Log lines of one kind from one client: the first is written, the rest are counted and told
// when the client goes.
class LogLimiter {
public:
    // True when a line of this kind should be written now: the first `allowed` of each kind.
    bool First(std::string_view kind, std::uint64_t allowed = 1);
    // "3 more refusals, 12 more join failures", or "" when nothing was held back.
    std::string HeldBack() const;

private:
    struct Kind {
        std::string Name;
        std::uint64_t Count = 0, Allowed = 1;
    };
    std::vector<Kind> kinds_;  // few kinds: a flat list
};

struct Peer {
    Peer(PeerId id, PeerLink* link, std::string remote, std::string address, const ServerConfig& c,
         double now)
        : Id(id),
          Link(link),
          Remote(std::move(remote)),
          Address(std::move(address)),
          Messages(c.FloodMessagesPerSecond, c.FloodBurstMessages, now),
          Bytes(c.FloodBytesPerSecond, c.FloodBurstBytes, now),
          RoomsCreated(c.RoomsCreatedPerMinute / 60.0, c.RoomsCreatedPerMinute, now) {}
    PeerId Id = 0;
    PeerLink* Link = nullptr;
    std::string Remote;
    std::string Address;  // the IP address alone, for the per-address limit
    std::string NickName;
    std::optional<std::string> Lobby;
    Room* CurrentRoom = nullptr;
    std::int32_t Actor = 0;
    std::string RejoinSecret;  // while in a room that keeps lost players
    TokenBucket Messages, Bytes, RoomsCreated;
    LogLimiter Logs;
    std::uint32_t HeardInBurst = 0;  // the room's burst this peer last sent in
    bool Locating = false;           // a join waits for the cluster's directory
};

// A member whose connection was lost, holding its place until it comes back or its time runs out.
struct InactivePlayer {
    std::string NickName;
    std::string RejoinSecret;
    double Until = 0;  // service clock seconds
};

struct KeptCall {
    std::int32_t Sender = 0;
    std::string Encoded;  // the RpcEvent as every joiner receives it
};

struct NetObject {
    ObjectCreatedMsg Created;
    std::string Encoded;  // Created, encoded once
    std::vector<KeptCall> Kept;
};

// What one actor has put into a room, for the per-member limits.
struct MemberUsage {
    std::size_t Objects = 0, KeptCalls = 0, Bytes = 0;
};

class Room {
public:
    Room(std::string name, std::string lobby, RoomOptions options)
        : Name(std::move(name)), Lobby(std::move(lobby)), Options(std::move(options)) {}

    NetObject* FindObject(std::int32_t viewId);
    // The object and kept-call accounting lives here: the room's joiner state and each
    // member's share follow every change.
    void AddObject(NetObject object);
    void RemoveObject(std::int32_t viewId);
    void AddKeptCall(NetObject& object, KeptCall call);
    void RemoveKeptCallsOf(std::int32_t actor);
    // The actor's objects become the room's (owner 0).
    void Disown(std::int32_t actor);
    // A number no member, inactive player, object id block or kept call uses; 0 when none is free.
    std::int32_t TakeActorNumber();
    // The lowest active member, or 0 when nobody is active.
    std::int32_t PickMaster() const;
    const MemberUsage& UsageOf(std::int32_t actor) const;
    // Bytes a joiner is sent: JoinedRoom's properties and players, objects and kept calls.
    std::size_t StateBytes() const {
        return PropertiesBytes + objectBytes_ + kPlayerBytes * PlayerCount();
    }
    // What one more player adds to JoinedRoom at most (its number and a nickname of 128 bytes).
    static constexpr std::size_t kPlayerBytes = 160;
    // Objects in creation order.
    template <class F>
    void ForEachObject(F&& f) {
        for (auto& [seq, object] : objects_) f(object);
    }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Inactive players keep their places.
    std::size_t PlayerCount() const { return Members.size() + Inactive.size(); }
    bool IsFull() const { return Options.MaxPlayers != 0 && PlayerCount() >= Options.MaxPlayers; }
    bool IsEmpty() const { return PlayerCount() == 0; }
    RoomInfo Info(bool removed) const;
    // Active and inactive players, in joining order.
    std::vector<PlayerInfo> Players() const;

    const std::string Name;
    const std::string Lobby;
    RoomOptions Options;
    std::vector<Peer*> Members;  // the active players; a returning one goes to the end
    std::map<std::int32_t, InactivePlayer> Inactive;  // by actor number
    std::int32_t NextActor = 1;
    std::int32_t Master = 0;          // the only member that may change the room's state
    std::size_t PropertiesBytes = 0;  // CustomRoomProperties, encoded
    std::uint32_t TickPhase = 0;      // when its clients send, in 65536ths of a tick
    std::size_t KeptCount = 0;
    std::uint64_t MessagesIn = 0;  // received from its members: the status page's rate
    // The room's current burst of relayed messages: how many members it has heard from, and
    // how many the burst before had.
    struct Burst {
        std::uint32_t Serial = 0;
        double Start = -1;
        std::uint32_t Heard = 0, Expected = 0;
    } CurrentBurst;
    double EmptySince =
        -1;  // >= 0 while empty (nobody active or inactive) and waiting out its time to live

private:
    void Release(std::int32_t actor, std::size_t objects, std::size_t keptCalls, std::size_t bytes);

    using Objects = std::map<std::uint64_t, NetObject>;  // by creation sequence
    Objects objects_;
    std::unordered_map<std::int32_t, Objects::iterator> byViewId_;
    std::uint64_t nextSequence_ = 1;
    std::unordered_map<std::int32_t, MemberUsage> usage_;
    std::size_t objectBytes_ = 0;  // objects and kept calls, encoded
};

}  // namespace net
