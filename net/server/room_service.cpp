#include "net/server/room_service.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <random>

#include "engine/core/log.h"
#include "net/protocol/codec.h"
#include "net/protocol/send_clock.h"
#include "net/server/room.h"

namespace net {
namespace {

constexpr std::size_t kMaxNameBytes = 128;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Names travel to every client and into log lines: well-formed UTF-8 only.
bool IsValidText(std::string_view s, std::size_t maxBytes) {
    if (s.size() > maxBytes) return false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 1 && c < 0x20)) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n;
    }
    return true;
}

std::string Client(const Peer& peer) { return "client " + std::to_string(peer.Id); }

// 128 bits from the kernel's generator, as 32 hex digits.
std::string NewRejoinSecret() {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        std::random_device device;
        for (std::size_t i = got; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    secret.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) secret += kHex[b >> 4], secret += kHex[b & 0xF];
    return secret;
}

// Takes the same time for every wrong secret of the right length, wherever it differs.
bool SecretMatches(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

}  // namespace

RoomService::RoomService(ServerConfig config, Clock clock)
    : config_(std::move(config)), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

RoomService::~RoomService() = default;

PeerId RoomService::Connect(PeerLink* link, std::string remote) {
    const double now = clock_();
    auto peer = std::make_unique<Peer>(nextPeerId_++, link, std::move(remote), config_, now);
    Peer& p = *peer;
    peers_.emplace(p.Id, std::move(peer));
    engine::Log::Info("net: " + Client(p) + " connected from " + p.Remote);
    SendMessage(p, WelcomeMsg{kProtocolVersion, config_.ServerName});
    return p.Id;
}

void RoomService::Disconnect(PeerId id, std::string_view reason) { Disconnect(id, reason, true); }

void RoomService::Disconnect(PeerId id, std::string_view reason, bool lost) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = *it->second;
    engine::Log::Info("net: " + Client(peer) + " disconnected (" + std::string(reason) + ")");
    if (peer.CurrentRoom) LeaveRoom(peer, false, lost);
    RemoveFromLobby(peer);
    peers_.erase(it);
}

// A client thrown out for flooding leaves its room for good: it does not keep its place.
void RoomService::Drop(Peer& peer, const std::string& reason) {
    PeerLink* link = peer.Link;
    Disconnect(peer.Id, reason, false);
    link->Close(reason);
}

bool RoomService::CheckFlood(Peer& peer, double messages, double bytes) {
    const double now = clock_();
    const bool messagesOk = peer.Messages.Take(messages, now);
    const bool bytesOk = peer.Bytes.Take(bytes, now);
    if (messagesOk && bytesOk) return true;
    Drop(peer, messagesOk ? "flood: more than " + std::to_string(static_cast<long>(config_.FloodBytesPerSecond)) + " bytes/s"
                          : "flood: more than " + std::to_string(static_cast<long>(config_.FloodMessagesPerSecond)) + " messages/s");
    return false;
}

void RoomService::Receive(PeerId id, std::string_view frame) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = *it->second;
    ++stats_.ReceivedFrames;
    // An empty or refused frame still costs one message of the allowance.
    if (!CheckFlood(peer, 1, static_cast<double>(frame.size()))) return;
    if (frame.size() > config_.MaxFrameBytes) return RefuseOversizeFrame(id, frame.size());

    std::string error;
    if (!DecodeClientFrame(frame, decoded_, error, config_.MaxFrameBytes)) {
        ++stats_.RefusedFrames;
        return Refuse(peer, ErrorCode::MalformedFrame, "malformed frame of " + std::to_string(frame.size()) + " bytes: " + error);
    }
    if (decoded_.size() > 1 && !CheckFlood(peer, static_cast<double>(decoded_.size() - 1), 0)) return;
    stats_.ReceivedMessages += decoded_.size();
    // A handler may drop this peer; the frame's remaining messages then go with it.
    std::vector<ClientMessage> messages = std::move(decoded_);
    bool relays = false;
    for (auto& message : messages) {
        if (peers_.find(id) == peers_.end()) return;
        relays = relays || std::holds_alternative<StreamMsg>(message) || std::holds_alternative<RpcMsg>(message);
        Handle(peer, message);
    }
    messages.clear();
    decoded_ = std::move(messages);  // keep the capacity
    if (relays && peer.CurrentRoom) NoteBurst(peer);
}

// Clients send on their room's ticks, so a room's relayed messages come as one burst. Once
// every member heard in the burst before has sent again, the burst is complete: its members'
// frames go at once instead of after the hold. Anything later waits for the hold as ever.
void RoomService::NoteBurst(Peer& peer) {
    // Wide enough for clients' clock skew and jitter, well under a send tick.
    constexpr double kBurstSeconds = 0.025;
    Room::Burst& burst = peer.CurrentRoom->CurrentBurst;
    const double now = clock_();
    if (burst.Start < 0 || now - burst.Start > kBurstSeconds) {
        burst.Expected = burst.Heard;
        burst.Heard = 0;
        burst.Start = now;
        if (++burst.Serial == 0) burst.Serial = 1;  // 0 is "never heard"
    }
    if (peer.HeardInBurst == burst.Serial) return;
    peer.HeardInBurst = burst.Serial;
    ++burst.Heard;
    // Heard counts up by one, so the burst is complete exactly once. A burst of less than half
    // the room is not the room in step but a few senders that happened close together: flushing
    // for them would cut every member's hold short.
    if (burst.Expected < 2 || burst.Heard != burst.Expected || burst.Expected * 2 < peer.CurrentRoom->Members.size()) return;
    for (Peer* member : peer.CurrentRoom->Members) member->Link->FlushSoon();
}

void RoomService::RefuseOversizeFrame(PeerId id, std::size_t bytes) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ++stats_.RefusedFrames;
    Refuse(*it->second, ErrorCode::FrameTooLarge,
           "frame of " + std::to_string(bytes) + " bytes over the limit of " + std::to_string(config_.MaxFrameBytes));
}

void RoomService::Refuse(Peer& peer, ErrorCode code, const std::string& why) {
    ++stats_.RefusedMessages;
    if (peer.Refusals++ == 0)
        engine::Log::Warning("net: refused from " + Client(peer) + ": " + why +
                             " (further refusals from this client are not logged)");
    SendMessage(peer, ErrorMsg{static_cast<std::int16_t>(code), why});
}

void RoomService::Handle(Peer& peer, ClientMessage& message) {
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, SetNickNameMsg>) OnSetNickName(peer, m);
            else if constexpr (std::is_same_v<M, JoinLobbyMsg>) OnJoinLobby(peer, m);
            else if constexpr (std::is_same_v<M, LeaveLobbyMsg>) OnLeaveLobby(peer);
            else if constexpr (std::is_same_v<M, JoinOrCreateRoomMsg>) OnJoinOrCreate(peer, m);
            else if constexpr (std::is_same_v<M, LeaveRoomMsg>) OnLeaveRoom(peer);
            else if constexpr (std::is_same_v<M, RejoinRoomMsg>) OnRejoinRoom(peer, m);
            else if constexpr (std::is_same_v<M, SetRoomPropertiesMsg>) OnSetRoomProperties(peer, m);
            else if constexpr (std::is_same_v<M, SetRoomStateMsg>) OnSetRoomState(peer, m);
            else if constexpr (std::is_same_v<M, InstantiateMsg>) OnInstantiate(peer, m);
            else if constexpr (std::is_same_v<M, DestroyMsg>) OnDestroy(peer, m);
            else if constexpr (std::is_same_v<M, RpcMsg>) OnRpc(peer, m);
            else if constexpr (std::is_same_v<M, StreamMsg>) OnStream(peer, m);
            else if constexpr (std::is_same_v<M, PingMsg>) SendMessage(peer, PongMsg{m.Token});
        },
        message);
}

// ---- delivery

void RoomService::Send(Peer& peer, std::string_view bytes, std::uint64_t messages) {
    peer.Link->Deliver(bytes);
    stats_.DeliveredMessages += messages;
}

void RoomService::SendMessage(Peer& peer, const ServerMessage& message) {
    scratch_.clear();
    Encode(scratch_, message);
    Send(peer, scratch_);
}

void RoomService::Broadcast(Room& room, const ServerMessage& message, const Peer* except) {
    scratch_.clear();
    Encode(scratch_, message);
    BroadcastEncoded(room, scratch_, except);
}

void RoomService::BroadcastEncoded(Room& room, std::string_view bytes, const Peer* except) {
    for (Peer* member : room.Members)
        if (member != except) Send(*member, bytes);
}

void RoomService::PublishRoom(const Room& room, bool removed) {
    auto it = lobbies_.find(room.Lobby);
    if (it == lobbies_.end() || it->second.empty()) return;
    scratch_.clear();
    Encode(scratch_, RoomListMsg{false, {room.Info(removed)}});
    for (Peer* member : it->second) Send(*member, scratch_);
}

// ---- lobby and nickname

void RoomService::OnSetNickName(Peer& peer, SetNickNameMsg& m) {
    if (!IsValidText(m.NickName, kMaxNameBytes))
        return Refuse(peer, ErrorCode::InvalidRequest, "nickname is not UTF-8 text of at most 128 bytes");
    peer.NickName = std::move(m.NickName);
    if (peer.CurrentRoom) Broadcast(*peer.CurrentRoom, NickChangedMsg{peer.Actor, peer.NickName}, &peer);
}

void RoomService::OnJoinLobby(Peer& peer, JoinLobbyMsg& m) {
    if (peer.CurrentRoom) return Refuse(peer, ErrorCode::AlreadyInRoom, "cannot join a lobby while in a room");
    if (!IsValidText(m.Lobby, kMaxNameBytes)) return Refuse(peer, ErrorCode::InvalidRequest, "bad lobby name");
    RemoveFromLobby(peer);
    peer.Lobby = m.Lobby;
    lobbies_[m.Lobby].push_back(&peer);
    SendMessage(peer, JoinedLobbyMsg{m.Lobby});
    RoomListMsg list{true, {}};
    for (const auto& [name, room] : rooms_)
        if (room->Lobby == m.Lobby && room->Options.IsVisible && room->EmptySince < 0) list.Rooms.push_back(room->Info(false));
    SendMessage(peer, list);
}

void RoomService::OnLeaveLobby(Peer& peer) {
    if (!peer.Lobby) return;
    RemoveFromLobby(peer);
    SendMessage(peer, LeftLobbyMsg{});
}

void RoomService::RemoveFromLobby(Peer& peer) {
    if (!peer.Lobby) return;
    auto it = lobbies_.find(*peer.Lobby);
    if (it != lobbies_.end()) {
        std::erase(it->second, &peer);
        if (it->second.empty()) lobbies_.erase(it);
    }
    peer.Lobby.reset();
}

// ---- rooms

void RoomService::FailJoin(Peer& peer, ErrorCode code, const std::string& why) {
    engine::Log::Info("net: " + Client(peer) + " could not join: " + why);
    SendMessage(peer, JoinRoomFailedMsg{static_cast<std::int16_t>(code), why});
}

void RoomService::OnJoinOrCreate(Peer& peer, JoinOrCreateRoomMsg& m) {
    if (peer.CurrentRoom) return FailJoin(peer, ErrorCode::AlreadyInRoom, "already in room \"" + peer.CurrentRoom->Name + "\"");
    if (m.RoomName.empty() || !IsValidText(m.RoomName, kMaxNameBytes) || !IsValidText(m.Lobby, kMaxNameBytes))
        return FailJoin(peer, ErrorCode::InvalidRequest, "room and lobby names must be UTF-8 text of 1 to 128 bytes");
    auto it = rooms_.find(m.RoomName);
    if (it != rooms_.end()) {
        Room& room = *it->second;
        if (!room.Options.IsOpen) return FailJoin(peer, ErrorCode::RoomClosed, "room \"" + room.Name + "\" is closed");
        if (room.IsFull()) return FailJoin(peer, ErrorCode::RoomFull, "room \"" + room.Name + "\" is full");
        if (room.NextActor > kMaxActorNumber)
            return FailJoin(peer, ErrorCode::RoomExhausted, "room \"" + room.Name + "\" has had too many players");
        return EnterRoom(peer, room, false);
    }
    auto room = std::make_unique<Room>(m.RoomName, m.Lobby, std::move(m.Options));
    Room& r = *room;
    r.TickPhase = RoomTickPhase(roomsOpened_++);
    rooms_.emplace(r.Name, std::move(room));
    EnterRoom(peer, r, true);
}

void RoomService::EnterRoom(Peer& peer, Room& room, bool created) {
    RemoveFromLobby(peer);
    peer.CurrentRoom = &room;
    peer.Actor = room.NextActor++;
    peer.RejoinSecret = room.Options.PlayerTtl > 0 ? NewRejoinSecret() : std::string();
    room.Members.push_back(&peer);
    room.EmptySince = -1;
    engine::Log::Info("net: " + Client(peer) + " " + (created ? "created" : "joined") + " room \"" + room.Name +
                      "\" as actor " + std::to_string(peer.Actor));
    SendRoomState(peer, room, created);
    Broadcast(room, PlayerEnteredMsg{{peer.Actor, peer.NickName}}, &peer);
    if (room.Options.IsVisible) PublishRoom(room, false);
}

void RoomService::SendRoomState(Peer& peer, Room& room, bool created) {
    SendMessage(peer, JoinedRoomMsg{room.Name, peer.Actor, created, room.Options.MaxPlayers, room.Options.IsOpen,
                                    room.Options.IsVisible, room.Options.CustomRoomProperties, room.Players(), room.TickPhase,
                                    peer.RejoinSecret});
    // The joiner gets each object followed at once by its kept calls, in the order they were sent.
    room.ForEachObject([&](NetObject& object) {
        Send(peer, object.Encoded);
        for (const auto& call : object.Kept) Send(peer, call.Encoded);
    });
    for (const auto& [actor, inactive] : room.Inactive) SendMessage(peer, PlayerInactiveMsg{actor});
}

void RoomService::OnLeaveRoom(Peer& peer) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "leave: not in a room");
    LeaveRoom(peer, true, false);
}

void RoomService::LeaveRoom(Peer& peer, bool tellPeer, bool lost) {
    Room& room = *peer.CurrentRoom;
    std::erase(room.Members, &peer);
    peer.CurrentRoom = nullptr;
    const std::int32_t actor = peer.Actor;
    peer.Actor = 0;
    std::string secret = std::move(peer.RejoinSecret);
    peer.RejoinSecret.clear();
    if (lost && room.Options.PlayerTtl > 0) {
        // The others keep seeing the player; its objects and kept calls wait with it.
        room.Inactive[actor] = InactivePlayer{peer.NickName, std::move(secret), clock_() + room.Options.PlayerTtl / 1000.0};
        engine::Log::Info("net: " + Client(peer) + " is inactive in room \"" + room.Name + "\": actor " +
                          std::to_string(actor) + " is kept for " + std::to_string(room.Options.PlayerTtl) + " ms");
        Broadcast(room, PlayerInactiveMsg{actor}, nullptr);
        return;
    }
    engine::Log::Info("net: " + Client(peer) + " left room \"" + room.Name + "\"");
    RemovePlayer(room, actor);
    if (tellPeer) SendMessage(peer, LeftRoomMsg{});
}

void RoomService::RemovePlayer(Room& room, std::int32_t actor) {
    std::vector<std::int32_t> owned;
    room.ForEachObject([&](NetObject& object) {
        if (object.Created.Owner == actor) owned.push_back(object.Created.ViewId);
    });
    if (room.Options.CleanupCacheOnLeave) {
        for (std::int32_t viewId : owned) {
            room.RemoveObject(viewId);
            Broadcast(room, ObjectDestroyedMsg{viewId}, nullptr);
        }
        room.ForEachObject([&](NetObject& object) {
            const auto removed = std::erase_if(object.Kept, [&](const KeptCall& c) { return c.Sender == actor; });
            room.KeptCount -= removed;
        });
    } else {
        for (std::int32_t viewId : owned) {
            NetObject* object = room.FindObject(viewId);
            object->Created.Owner = 0;
            object->Encoded.clear();
            Encode(object->Encoded, object->Created);
        }
    }
    Broadcast(room, PlayerLeftMsg{actor}, nullptr);

    // Inactive players keep a room alive; its empty-room time counts once they are gone too.
    if (!room.IsEmpty()) {
        if (room.Options.IsVisible) PublishRoom(room, false);
    } else if (room.Options.EmptyRoomTtl > 0) {
        room.EmptySince = clock_();
        if (room.Options.IsVisible) PublishRoom(room, true);
    } else {
        RemoveRoom(room);
    }
}

void RoomService::OnRejoinRoom(Peer& peer, RejoinRoomMsg& m) {
    if (peer.CurrentRoom) return FailJoin(peer, ErrorCode::AlreadyInRoom, "already in room \"" + peer.CurrentRoom->Name + "\"");
    if (m.RoomName.empty() || !IsValidText(m.RoomName, kMaxNameBytes))
        return FailJoin(peer, ErrorCode::InvalidRequest, "room names must be UTF-8 text of 1 to 128 bytes");
    auto it = rooms_.find(m.RoomName);
    if (it == rooms_.end()) return FailJoin(peer, ErrorCode::RoomNotFound, "no room \"" + m.RoomName + "\" to rejoin");
    Room& room = *it->second;
    const std::int32_t actor = m.ActorNumber;

    // The player may be waiting as inactive, or still look connected when its old connection has
    // not been noticed as lost yet: then the new connection takes over.
    auto inactive = room.Inactive.find(actor);
    Peer* current = nullptr;
    for (Peer* member : room.Members)
        if (member->Actor == actor) current = member;
    const std::string* expected = inactive != room.Inactive.end() ? &inactive->second.RejoinSecret
                                  : current                      ? &current->RejoinSecret
                                                                 : nullptr;
    const char* refusal = nullptr;
    if (room.Options.PlayerTtl <= 0) refusal = "the room keeps no lost players";
    else if (!expected) refusal = "no such player";
    else if (!SecretMatches(*expected, m.Secret)) refusal = "wrong secret";
    else if (inactive != room.Inactive.end() && clock_() >= inactive->second.Until) refusal = "its time ran out";
    if (refusal) {
        // The client is not told which check failed.
        engine::Log::Info("net: " + Client(peer) + " rejoin of actor " + std::to_string(actor) + " refused: " + refusal);
        return FailJoin(peer, ErrorCode::RejoinRefused,
                        "cannot rejoin room \"" + room.Name + "\" as actor " + std::to_string(actor));
    }

    std::string nickName;
    if (current) {
        std::erase(room.Members, current);
        current->CurrentRoom = nullptr;
        current->Actor = 0;
        current->RejoinSecret.clear();
        nickName = current->NickName;
        engine::Log::Info("net: " + Client(peer) + " takes actor " + std::to_string(actor) + " of room \"" + room.Name +
                          "\" over from " + Client(*current));
        SendMessage(*current, LeftRoomMsg{});
    } else {
        nickName = std::move(inactive->second.NickName);
        room.Inactive.erase(inactive);
    }
    RemoveFromLobby(peer);
    peer.CurrentRoom = &room;
    peer.Actor = actor;
    peer.NickName = std::move(nickName);
    peer.RejoinSecret = NewRejoinSecret();  // a fresh one: the old proof is spent
    room.Members.push_back(&peer);
    engine::Log::Info("net: " + Client(peer) + " rejoined room \"" + room.Name + "\" as actor " + std::to_string(actor));
    SendRoomState(peer, room, false);
    Broadcast(room, PlayerReturnedMsg{{actor, peer.NickName}}, &peer);
}

void RoomService::RemoveRoom(Room& room) {
    if (room.Options.IsVisible && room.EmptySince < 0) PublishRoom(room, true);
    engine::Log::Info("net: room \"" + room.Name + "\" closed");
    rooms_.erase(room.Name);  // destroys room
}

void RoomService::Tick() {
    const double now = clock_();
    std::vector<std::pair<std::string, std::int32_t>> lapsed;
    for (auto& [name, room] : rooms_)
        for (const auto& [actor, inactive] : room->Inactive)
            if (now >= inactive.Until) lapsed.emplace_back(name, actor);
    for (const auto& [name, actor] : lapsed) {
        auto it = rooms_.find(name);
        if (it == rooms_.end()) continue;  // removed when an earlier one left
        Room& room = *it->second;
        if (room.Inactive.erase(actor) == 0) continue;
        engine::Log::Info("net: actor " + std::to_string(actor) + " of room \"" + name + "\" did not come back in time");
        RemovePlayer(room, actor);
    }

    std::vector<Room*> expired;
    for (auto& [name, room] : rooms_)
        if (room->EmptySince >= 0 && now - room->EmptySince >= room->Options.EmptyRoomTtl / 1000.0)
            expired.push_back(room.get());
    for (Room* room : expired) RemoveRoom(*room);
}

void RoomService::OnSetRoomProperties(Peer& peer, SetRoomPropertiesMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "room properties: not in a room");
    Room& room = *peer.CurrentRoom;
    bool lobbyChanged = false;
    for (const auto& [key, value] : m.Props) {
        if (value.IsNil()) room.Options.CustomRoomProperties.erase(key);
        else room.Options.CustomRoomProperties[key] = value;
        const auto& shown = room.Options.CustomRoomPropertiesForLobby;
        lobbyChanged |= std::find(shown.begin(), shown.end(), key) != shown.end();
    }
    const Peer* except = room.Options.BroadcastPropsChangeToAll ? nullptr : &peer;
    Broadcast(room, RoomPropertiesChangedMsg{peer.Actor, std::move(m.Props)}, except);
    if (lobbyChanged && room.Options.IsVisible) PublishRoom(room, false);
}

void RoomService::OnSetRoomState(Peer& peer, SetRoomStateMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "room state: not in a room");
    Room& room = *peer.CurrentRoom;
    if ((!m.IsOpen.IsNil() && !m.IsOpen.IsBool()) || (!m.IsVisible.IsNil() && !m.IsVisible.IsBool()) ||
        (!m.MaxPlayers.IsNil() && (!m.MaxPlayers.IsInt() || m.MaxPlayers.AsInt() < 0 || m.MaxPlayers.AsInt() > 255)))
        return Refuse(peer, ErrorCode::InvalidRequest, "room state: open and listed are bools, the limit 0 to 255");
    const bool wasVisible = room.Options.IsVisible;
    if (m.IsOpen.IsBool()) room.Options.IsOpen = m.IsOpen.AsBool();
    if (m.IsVisible.IsBool()) room.Options.IsVisible = m.IsVisible.AsBool();
    if (m.MaxPlayers.IsInt()) room.Options.MaxPlayers = static_cast<std::uint8_t>(m.MaxPlayers.AsInt());
    Broadcast(room, RoomStateChangedMsg{room.Options.IsOpen, room.Options.IsVisible, room.Options.MaxPlayers}, nullptr);
    if (wasVisible || room.Options.IsVisible) PublishRoom(room, !room.Options.IsVisible);
}

// ---- objects, calls and streams

void RoomService::OnInstantiate(Peer& peer, InstantiateMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "instantiate: not in a room");
    Room& room = *peer.CurrentRoom;
    if (m.ViewId / kViewIdsPerActor != peer.Actor || m.ViewId % kViewIdsPerActor == 0 || room.FindObject(m.ViewId))
        return Refuse(peer, ErrorCode::ViewIdRefused, "instantiate: object id " + std::to_string(m.ViewId) +
                                                          " is not a free id of actor " + std::to_string(peer.Actor));
    if (m.PrefabName.empty() || !IsValidText(m.PrefabName, kMaxNameBytes))
        return Refuse(peer, ErrorCode::InvalidRequest, "instantiate: bad registered name");
    if (room.ObjectCount() >= config_.MaxObjectsPerRoom)
        return Refuse(peer, ErrorCode::InvalidRequest, "instantiate: the room holds its maximum of objects");
    NetObject object;
    object.Created = ObjectCreatedMsg{m.ViewId,   peer.Actor, std::move(m.PrefabName), m.Position,
                                      m.Rotation, m.Group,    std::move(m.Data)};
    Encode(object.Encoded, object.Created);
    BroadcastEncoded(room, object.Encoded, &peer);
    room.AddObject(std::move(object));
}

void RoomService::OnDestroy(Peer& peer, DestroyMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "destroy: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object) return Refuse(peer, ErrorCode::UnknownObject, "destroy: no object " + std::to_string(m.ViewId) + " in the room");
    if (object->Created.Owner != peer.Actor && object->Created.Owner != 0)
        return Refuse(peer, ErrorCode::NotOwner, "destroy: object " + std::to_string(m.ViewId) + " belongs to actor " +
                                                     std::to_string(object->Created.Owner));
    room.RemoveObject(m.ViewId);
    Broadcast(room, ObjectDestroyedMsg{m.ViewId}, &peer);
}

void RoomService::OnRpc(Peer& peer, RpcMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "call: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object)
        return Refuse(peer, ErrorCode::UnknownObject, "call \"" + m.Name + "\" for object " + std::to_string(m.ViewId) + " not in the room");
    if (m.Mode == RpcMode::AllBufferedViaServer && room.KeptCount >= config_.MaxKeptCallsPerRoom)
        return Refuse(peer, ErrorCode::KeptCallCapReached, "kept call \"" + m.Name + "\" refused: the room keeps at most " +
                                                               std::to_string(config_.MaxKeptCallsPerRoom) + " calls");
    scratch_.clear();
    Encode(scratch_, RpcEventMsg{m.ViewId, peer.Actor, std::move(m.Name), std::move(m.Args)});
    BroadcastEncoded(room, scratch_, m.Mode == RpcMode::AllLocalFirst ? &peer : nullptr);
    if (m.Mode == RpcMode::AllBufferedViaServer) {
        object->Kept.push_back({peer.Actor, scratch_});
        ++room.KeptCount;
    }
}

void RoomService::OnStream(Peer& peer, StreamMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "stream: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object) return Refuse(peer, ErrorCode::UnknownObject, "stream for object " + std::to_string(m.ViewId) + " not in the room");
    if (object->Created.Owner != peer.Actor)
        return Refuse(peer, ErrorCode::NotOwner, "stream write to object " + std::to_string(m.ViewId) + " of actor " +
                                                     std::to_string(object->Created.Owner));
    Broadcast(room, std::move(m), &peer);
}

}  // namespace net
