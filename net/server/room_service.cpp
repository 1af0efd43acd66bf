/*
 * Runs the rooms and lobbies for connected clients: it charges each frame to the sender's
 * allowances, decodes it and passes its messages to handlers that change a room or lobby and relay
 * the result. Peers and rooms are owned by the service's maps, while rooms, lobbies and listings
 * hold plain pointers to them, so those are cleared before an owner lets go. Outgoing messages are
 * mostly encoded into one shared scratch buffer, whose content lasts until the next message is
 * encoded. Tick has to run regularly to expire lost players, empty rooms and flood debts.
 */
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

// The allowances of a dropped client as they stood, kept by address so that reconnecting does not
// hand out full ones. The buckets carry their own last time, so the time spent away is credited
// when they are next used.
struct RoomService::FloodDebt {
    TokenBucket Messages, Bytes, RoomsCreated;
    double Since = 0;  // when its client was dropped
};

namespace {

constexpr std::size_t kMaxNameBytes = 128;
// A client's first room entries and leaves are logged; past these a loop of them is counted.
constexpr std::uint64_t kRoomLogLines = 20;

// Monotonic, so setting the wall clock neither expires rooms and players early nor keeps them
// longer.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Names travel to every client and into log lines: well-formed UTF-8 only.
bool IsValidText(std::string_view s, std::size_t maxBytes) {
    if (s.size() > maxBytes) return false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the character's length; a stray continuation byte
        // gives 0 and is refused. For 0xE2, c >> 4 is 0xE, so three bytes are expected, and the
        // two after it must begin with the bits 10. The test against the end of the text comes
        // before those bytes are read. Control characters below 0x20 are refused too, so a name
        // cannot split a log line.
        std::size_t n = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        if (n == 0 || i + n > s.size() || (n == 1 && c < 0x20)) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n;
    }
    // Empty text gets here as well; callers that need a name test for that themselves.
    return true;
}

// At most `n` bytes of valid UTF-8 `s`, cut before a whole character: for replies and logs.
std::string Clip(std::string_view s, std::size_t n = 64) {
    if (s.size() <= n) return std::string(s);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    // A cut inside a character has moved back to its first byte: if a three-byte character covers
    // bytes 63 to 65 and n is 64, then 63 bytes are kept. The dots come on top of that length.
    return std::string(s.substr(0, n)) + "...";
}

std::string Client(const Peer& peer) {
    return "client " + std::to_string(peer.Id);
}

// "203.0.113.5:41000" -> "203.0.113.5"; IPv6 addresses carry colons of their own.
std::string AddressOf(const std::string& remote) {
    const auto colon = remote.rfind(':');
    return colon == std::string::npos ? remote : remote.substr(0, colon);
}

// Encoded bytes of a property map, as JoinedRoom carries it.
std::size_t PropertiesBytes(const Properties& props) {
    // Measures by encoding the whole map, so a call costs work in proportion to its content. A
    // room keeps the result in its PropertiesBytes field instead of measuring again for each
    // check.
    std::string out;
    for (const auto& [key, value] : props) {
        EncodeValue(out, Value(key));
        EncodeValue(out, value);
    }
    return out.size() + 5;
}

// Room kept free in a room's joiner state for the players its limit still lets in (255 at
// most counted for a room without a limit), so what members write never makes it unjoinable.
std::size_t PlayersReserve(const Room& room) {
    // A room for 8 players with 3 in it reserves 5 * 160 = 800 bytes. The comparison keeps the
    // unsigned subtraction from wrapping when the master has set the limit below the number of
    // players present.
    const std::size_t limit = room.Options.MaxPlayers != 0 ? room.Options.MaxPlayers : 255;
    return Room::kPlayerBytes * (limit > room.PlayerCount() ? limit - room.PlayerCount() : 0);
}

Properties ShownInLobby(const RoomOptions& options) {
    Properties shown;
    for (const auto& key : options.CustomRoomPropertiesForLobby) {
        // A listed key without a value is left out, so it takes no space in the lobby until it is
        // set.
        auto it = options.CustomRoomProperties.find(key);
        if (it != options.CustomRoomProperties.end()) shown[key] = it->second;
    }
    return shown;
}

// 128 bits from the kernel's generator, as 32 hex digits.
std::string NewRejoinSecret() {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on after what it already has. On another failure the remaining bytes come from
    // std::random_device.
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        std::random_device device;
        for (std::size_t i = got; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    secret.reserve(bytes.size() * 2);
    // High half first: the byte 0xAF becomes "af", so 16 bytes give 32 characters.
    for (unsigned char b : bytes) secret += kHex[b >> 4], secret += kHex[b & 0xF];
    return secret;
}

// Takes the same time for every wrong secret of the right length, wherever it differs.
bool SecretMatches(std::string_view expected, std::string_view given) {
    // A member of a room that keeps no lost players has an empty secret. It must match nothing,
    // not even an empty secret sent by a client.
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char diff = 0;
    // Gathers the differing bits of every position instead of stopping at the first; one
    // difference anywhere leaves diff nonzero.
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

}  // namespace

// An empty clock falls back to SteadySeconds. Times such as Until, EmptySince and a burst's Start
// are all taken from this clock and may be compared only with its values. It must not return
// negative seconds, because a negative EmptySince or Start means "not set".
RoomService::RoomService(ServerConfig config, Clock clock)
    : config_(std::move(config)), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {
    config_.Settle();
}

const Room* RoomService::FindRoom(const std::string& name) const {
    auto it = rooms_.find(name);
    return it == rooms_.end() ? nullptr : it->second.get();
}

// Defined here, where Peer, Room and FloodDebt are complete types, as the owning pointers need in
// order to destroy them.
RoomService::~RoomService() = default;

// Returns the new client's id, or 0 when its address already holds the permitted number of
// connections; a limit of 0 turns that check off. The count for the address goes up here and comes
// down in Disconnect, so an accepted connection has to be ended there or the address stays charged
// for it.
PeerId RoomService::Connect(PeerLink* link, std::string remote) {
    const double now = clock_();
    std::string address = AddressOf(remote);
    std::size_t& open = connectionsPerAddress_[address];
    if (config_.MaxConnectionsPerAddress != 0 && open >= config_.MaxConnectionsPerAddress) {
        if (open == 0) connectionsPerAddress_.erase(address);
        ++stats_.RefusedConnections;
        // One line per address and minute at most: a refused address may try very often.
        auto& last = refusedAddressLog_[address];
        if (last == 0 || now - last >= 60) {
            last = now;
            engine::Log::Warning("net: connection from " + remote +
                                 " refused: " + std::to_string(config_.MaxConnectionsPerAddress) +
                                 " connections from that address already");
        }
        // Bounds the table; the price is that an address may be logged again before its minute is
        // over. This comes after the last use of `last`, which refers into the table.
        if (refusedAddressLog_.size() > 4096) refusedAddressLog_.clear();
        link->CloseWith(CloseCode::Limit, "too many connections from your address");
        return 0;
    }
    ++open;
    auto peer = std::make_unique<Peer>(nextPeerId_++, link, std::move(remote), std::move(address),
                                       config_, now);
    Peer& p = *peer;
    // A client from an address with a flood debt starts with the balance left behind, not a full
    // one. The entry is copied and stays in the table, so further connections from the address
    // start from it too.
    if (auto debt = floodDebts_.find(p.Address); debt != floodDebts_.end()) {
        p.Messages = debt->second->Messages;
        p.Bytes = debt->second->Bytes;
        p.RoomsCreated = debt->second->RoomsCreated;
    }
    peers_.emplace(p.Id, std::move(peer));
    engine::Log::Info("net: " + Client(p) + " connected from " + p.Remote);
    SendMessage(p, WelcomeMsg{kProtocolVersion, config_.ServerName});
    return p.Id;
}

// The form for a connection that ended by itself: it counts as lost, so a room with a PlayerTtl
// keeps the player's place.
void RoomService::Disconnect(PeerId id, std::string_view reason) {
    Disconnect(id, reason, true);
}

// The room and the lobby hold plain pointers to the peer, so it is taken out of both before peers_
// destroys it. `lost` decides whether its place in the room is kept. An unknown id is ignored, so
// calling this again for a client that was already dropped does nothing.
void RoomService::Disconnect(PeerId id, std::string_view reason, bool lost) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = *it->second;
    if (peer.CurrentRoom) LeaveRoom(peer, false, lost);
    RemoveFromLobby(peer);
    const std::string heldBack = peer.Logs.HeldBack();
    engine::Log::Info("net: " + Client(peer) + " disconnected (" + std::string(reason) + ")" +
                      (heldBack.empty() ? "" : "; not logged: " + heldBack));
    auto open = connectionsPerAddress_.find(peer.Address);
    if (open != connectionsPerAddress_.end() && --open->second == 0)
        connectionsPerAddress_.erase(open);
    peers_.erase(it);
}

// A client thrown out for flooding leaves its room for good: it does not keep its place.
void RoomService::Drop(Peer& peer, const std::string& reason) {
    // The link is copied out first because Disconnect destroys the peer. It is closed last, when
    // the id is already unknown here, so a Disconnect that follows from the closing finds nothing
    // left to do.
    PeerLink* link = peer.Link;
    Disconnect(peer.Id, reason, false);
    link->CloseWith(CloseCode::Flood, reason);
}

// Charges both allowances and drops the client when either is overdrawn. After false the peer no
// longer exists, so a caller must return without touching it.
bool RoomService::CheckFlood(Peer& peer, double messages, double bytes) {
    const double now = clock_();
    // Both buckets are charged before either result is looked at, so a frame that overdraws the
    // messages still pays for its bytes.
    const bool messagesOk = peer.Messages.Take(messages, now);
    const bool bytesOk = peer.Bytes.Take(bytes, now);
    if (messagesOk && bytesOk) return true;
    metrics_.Dropped(DropCause::Flood);
    // Long enough for the allowances to fill again; a full table is forgiven at once.
    if (floodDebts_.size() > 4096) floodDebts_.clear();
    // Has to happen before Drop, which destroys the peer whose buckets and address are copied
    // here. A newer debt replaces an older one of the same address.
    floodDebts_.insert_or_assign(
        peer.Address,
        std::make_unique<FloodDebt>(FloodDebt{peer.Messages, peer.Bytes, peer.RoomsCreated, now}));
    Drop(peer, messagesOk
                   ? "flood: more than " +
                         std::to_string(static_cast<long>(config_.FloodBytesPerSecond)) + " bytes/s"
                   : "flood: more than " +
                         std::to_string(static_cast<long>(config_.FloodMessagesPerSecond)) +
                         " messages/s");
    return false;
}

void RoomService::Receive(PeerId id, std::string_view frame) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = *it->second;
    ++stats_.ReceivedFrames;
    // An empty or refused frame still costs one message of the allowance.
    if (!CheckFlood(peer, 1, static_cast<double>(frame.size()))) return;
    // The bytes were charged just above, so an oversize frame costs its full size although it is
    // not decoded.
    if (frame.size() > config_.MaxFrameBytes) return RefuseOversizeFrame(id, frame.size());

    std::string error;
    if (!DecodeClientFrame(frame, decoded_, error, config_.MaxFrameBytes)) {
        ++stats_.RefusedFrames;
        return Refuse(peer, ErrorCode::MalformedFrame,
                      "malformed frame of " + std::to_string(frame.size()) + " bytes: " + error);
    }
    // One message was charged before decoding, so the rest follow now: a frame of 5 messages costs
    // 4 more here. Its bytes are already paid, hence the 0.
    if (decoded_.size() > 1 && !CheckFlood(peer, static_cast<double>(decoded_.size() - 1), 0))
        return;
    stats_.ReceivedMessages += decoded_.size();
    metrics_.MessagesIn.Add(decoded_.size());
    if (peer.CurrentRoom) peer.CurrentRoom->MessagesIn += decoded_.size();
    metrics_.MessagesPerFrame.Observe(static_cast<double>(decoded_.size()));
    // A handler may drop this peer; the frame's remaining messages then go with it.
    std::vector<ClientMessage> messages = std::move(decoded_);
    bool relays = false;
    for (auto& message : messages) {
        if (peers_.find(id) == peers_.end()) return;
        relays = relays || std::holds_alternative<StreamMsg>(message) ||
                 std::holds_alternative<RpcMsg>(message);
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
    // A burst begins with the room's first relay, or when more than 25 ms have passed since the
    // last one began. The count of the burst just ended becomes the number to wait for: if 6
    // members were heard then, the sixth different sender of this burst completes it.
    if (burst.Start < 0 || now - burst.Start > kBurstSeconds) {
        burst.Expected = burst.Heard;
        burst.Heard = 0;
        burst.Start = now;
        if (++burst.Serial == 0) burst.Serial = 1;  // 0 is "never heard"
    }
    // A member that sends several frames in one burst counts once; otherwise it could complete the
    // burst in place of a member not heard from yet.
    if (peer.HeardInBurst == burst.Serial) return;
    peer.HeardInBurst = burst.Serial;
    ++burst.Heard;
    // Heard counts up by one, so the burst is complete exactly once. A burst of less than half
    // the room is not the room in step but a few senders that happened close together: flushing
    // for them would cut every member's hold short.
    if (burst.Expected < 2 || burst.Heard != burst.Expected ||
        burst.Expected * 2 < peer.CurrentRoom->Members.size())
        return;
    // In a room of 10, a previous burst of 5 senders gets here when the fifth is heard, since 5 *
    // 2 is not below 10. A previous burst of 4 gives 8, and the frames wait out the hold.
    for (Peer* member : peer.CurrentRoom->Members) member->Link->FlushSoon();
}

// Charges a client by id, apart from Receive. False means that the id is unknown or that this very
// charge got the client dropped; either way it is gone.
bool RoomService::CountReceived(PeerId id, std::size_t messages, std::size_t bytes) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return false;
    return CheckFlood(*it->second, static_cast<double>(messages), static_cast<double>(bytes));
}

// Works from the size alone and leaves the client connected.
void RoomService::RefuseOversizeFrame(PeerId id, std::size_t bytes) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ++stats_.RefusedFrames;
    Refuse(*it->second, ErrorCode::FrameTooLarge,
           "frame of " + std::to_string(bytes) + " bytes over the limit of " +
               std::to_string(config_.MaxFrameBytes));
}

// Answers a bad request and keeps the client connected. Each code is a log kind of its own, so
// repeated refusals of one code do not hide the first of another. The reply overwrites scratch_,
// so a handler that has encoded something there must return after calling this.
void RoomService::Refuse(Peer& peer, ErrorCode code, const std::string& why) {
    ++stats_.RefusedMessages;
    metrics_.Refused(static_cast<int>(code));
    const std::string kind = "refusals of code " + std::to_string(static_cast<int>(code));
    if (peer.Logs.First(kind))
        engine::Log::Warning("net: refused from " + Client(peer) + ": " + why + " (further " +
                             kind + " from this client are counted, not logged)");
    SendMessage(peer, ErrorMsg{static_cast<std::int16_t>(code), why});
}

// The message's type picks the handler at compile time, and a ping is answered in place with its
// own token. A type without a branch still compiles and is silently ignored, so a new kind of
// message needs a line here.
void RoomService::Handle(Peer& peer, ClientMessage& message) {
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, SetNickNameMsg>)
                OnSetNickName(peer, m);
            else if constexpr (std::is_same_v<M, JoinLobbyMsg>)
                OnJoinLobby(peer, m);
            else if constexpr (std::is_same_v<M, LeaveLobbyMsg>)
                OnLeaveLobby(peer);
            else if constexpr (std::is_same_v<M, JoinOrCreateRoomMsg>)
                OnJoinOrCreate(peer, m);
            else if constexpr (std::is_same_v<M, LeaveRoomMsg>)
                OnLeaveRoom(peer);
            else if constexpr (std::is_same_v<M, RejoinRoomMsg>)
                OnRejoinRoom(peer, m);
            else if constexpr (std::is_same_v<M, SetRoomPropertiesMsg>)
                OnSetRoomProperties(peer, m);
            else if constexpr (std::is_same_v<M, SetRoomStateMsg>)
                OnSetRoomState(peer, m);
            else if constexpr (std::is_same_v<M, InstantiateMsg>)
                OnInstantiate(peer, m);
            else if constexpr (std::is_same_v<M, DestroyMsg>)
                OnDestroy(peer, m);
            else if constexpr (std::is_same_v<M, RpcMsg>)
                OnRpc(peer, m);
            else if constexpr (std::is_same_v<M, StreamMsg>)
                OnStream(peer, m);
            else if constexpr (std::is_same_v<M, PingMsg>)
                SendMessage(peer, PongMsg{m.Token});
        },
        message);
}

// ---- delivery

void RoomService::Send(Peer& peer, std::string_view bytes, std::uint64_t messages) {
    peer.Link->Deliver(bytes);
    stats_.DeliveredMessages += messages;
    metrics_.MessagesOut.Add(messages);
}

void RoomService::SendMessage(Peer& peer, const ServerMessage& message) {
    scratch_.clear();
    Encode(scratch_, message);
    Send(peer, scratch_);
}

// Encodes once and sends the same bytes to each member, so the encoding cost does not grow with
// the room. A null `except` reaches all of them.
void RoomService::Broadcast(Room& room, const ServerMessage& message, const Peer* except) {
    scratch_.clear();
    Encode(scratch_, message);
    BroadcastEncoded(room, scratch_, except);
}

void RoomService::BroadcastEncoded(Room& room, std::string_view bytes, const Peer* except) {
    for (Peer* member : room.Members)
        if (member != except) Send(*member, bytes);
}

// Passes a change to the directory, discards the lobby's cached page, updates the listing and then
// sends the single entry to the clients in the lobby. Visibility is the caller's business: a
// hidden room published with `removed` false would be listed.
void RoomService::PublishRoom(const Room& room, bool removed) {
    if (directory_) directory_->Publish(room.Lobby, room.Info(removed));
    lobbyPages_.erase(room.Lobby);
    if (removed) {
        auto listed = listed_.find(room.Lobby);
        // The lobby's entry goes with its last listed room, so lobby names chosen by clients do
        // not pile up. Erasing a room that was not listed returns 0 and leaves the rest alone.
        if (listed != listed_.end() && listed->second.erase(&room) && listed->second.empty())
            listed_.erase(listed);
    } else {
        listed_[room.Lobby].insert(&room);
    }
    auto it = lobbies_.find(room.Lobby);
    if (it == lobbies_.end() || it->second.empty()) return;
    scratch_.clear();
    // The false marks a change to a list the client already has; LobbyPage sends true with the
    // full one.
    Encode(scratch_, RoomListMsg{false, {room.Info(removed)}});
    for (Peer* member : it->second) Send(*member, scratch_);
}

// ---- lobby and nickname

void RoomService::OnSetNickName(Peer& peer, SetNickNameMsg& m) {
    if (!IsValidText(m.NickName, kMaxNameBytes))
        return Refuse(peer, ErrorCode::InvalidRequest,
                      "nickname is not UTF-8 text of at most 128 bytes");
    // Outside a room the name is just stored, and later members learn it when the client enters
    // one. Inside, the others are told at once.
    peer.NickName = std::move(m.NickName);
    if (peer.CurrentRoom)
        Broadcast(*peer.CurrentRoom, NickChangedMsg{peer.Actor, peer.NickName}, &peer);
}

void RoomService::OnJoinLobby(Peer& peer, JoinLobbyMsg& m) {
    if (peer.CurrentRoom)
        return Refuse(peer, ErrorCode::AlreadyInRoom, "cannot join a lobby while in a room");
    if (!IsValidText(m.Lobby, kMaxNameBytes))
        return Refuse(peer, ErrorCode::InvalidRequest, "bad lobby name");
    // A client watches one lobby at a time. Joining another leaves the first without a LeftLobby
    // message, and joining the same one again does not enter the client twice.
    RemoveFromLobby(peer);
    peer.Lobby = m.Lobby;
    lobbies_[m.Lobby].push_back(&peer);
    SendMessage(peer, JoinedLobbyMsg{m.Lobby});
    const std::string& page = LobbyPage(m.Lobby);
    // The page costs its joiner what it weighs: a loop of lobby joins is a flood like any other.
    if (!CheckFlood(peer, 0, static_cast<double>(page.size()))) return;
    Send(peer, page);
}

// The full list a lobby joiner gets: at most LobbyPageRooms rooms, those that can be joined
// first. Encoded once per lobby until one of its rooms changes.
const std::string& RoomService::LobbyPage(const std::string& lobby) {
    auto cached = lobbyPages_.find(lobby);
    if (cached != lobbyPages_.end()) return cached->second;
    RoomListMsg list{true, {}};
    const std::size_t cap = config_.LobbyPageRooms;
    if (auto listed = listed_.find(lobby); listed != listed_.end())
        for (int pass = 0; pass < 2; ++pass)
            for (const Room* room : listed->second) {
                // The first pass takes open rooms with a free place, the second takes the others.
                // The break leaves the inner loop alone, and with a full page the second pass
                // stops at its first room. With a cap of 3, two joinable rooms and four full ones,
                // the page holds both joinable rooms and one full one.
                if (list.Rooms.size() >= cap) break;
                const bool joinable = room->Options.IsOpen && !room->IsFull();
                if (joinable == (pass == 0)) list.Rooms.push_back(room->Info(false));
            }
    // Other servers' rooms fill what the page has left.
    if (directory_)
        directory_->ForEachRemote(lobby, [&](const RoomInfo& info) {
            if (list.Rooms.size() < cap && rooms_.count(info.Name) == 0) list.Rooms.push_back(info);
        });
    // Has to come before the new page is inserted, because the reference returned points into this
    // table. That reference lasts until the lobby's page is next discarded.
    if (lobbyPages_.size() > 1024) lobbyPages_.clear();
    std::string& page = lobbyPages_[lobby];
    Encode(page, list);
    return page;
}

void RoomService::RemoteRoomsChanged(const std::string& lobby, const std::vector<RoomInfo>& rooms) {
    lobbyPages_.erase(
        lobby);  // the next joiner's page shows the other servers' rooms as they are now
    auto it = lobbies_.find(lobby);
    if (it == lobbies_.end() || it->second.empty()) return;
    RoomListMsg list{false, {}};
    for (const RoomInfo& info : rooms)
        if (rooms_.count(info.Name) == 0)
            list.Rooms.push_back(info);  // this server's own room wins
    if (list.Rooms.empty()) return;
    scratch_.clear();
    Encode(scratch_, list);
    for (Peer* member : it->second) Send(*member, scratch_);
}

void RoomService::ForEachHostedRoom(
    const std::function<void(const std::string&, const RoomInfo&, bool)>& f) const {
    for (const auto& [name, room] : rooms_) {
        // A hidden room, or one waiting empty for its time to live, is reported as removed and
        // with 0 players, which is how the lobby sees it.
        const bool listed = room->Options.IsVisible && room->EmptySince < 0;
        f(room->Lobby, room->Info(!listed), listed);
    }
}

void RoomService::OnLeaveLobby(Peer& peer) {
    if (!peer.Lobby) return;
    RemoveFromLobby(peer);
    SendMessage(peer, LeftLobbyMsg{});
}

// Does nothing for a client in no lobby, so the paths for entering a room, rejoining and
// disconnecting call it without asking first. A lobby nobody watches is erased, and PublishRoom
// treats a missing lobby like an empty one.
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
    // All join failures share one log kind, whatever their code, unlike those that go through
    // Refuse. The client stays connected and may try again.
    if (peer.Logs.First("join failures"))
        engine::Log::Info("net: " + Client(peer) + " could not join: " + why +
                          " (further join failures from this client are counted, not logged)");
    metrics_.Refused(static_cast<int>(code));
    SendMessage(peer, JoinRoomFailedMsg{static_cast<std::int16_t>(code), why});
}

void RoomService::OnJoinOrCreate(Peer& peer, JoinOrCreateRoomMsg& m) {
    if (peer.CurrentRoom)
        return FailJoin(peer, ErrorCode::AlreadyInRoom,
                        "already in room \"" + peer.CurrentRoom->Name + "\"");
    if (m.RoomName.empty() || !IsValidText(m.RoomName, kMaxNameBytes) ||
        !IsValidText(m.Lobby, kMaxNameBytes))
        return FailJoin(peer, ErrorCode::InvalidRequest,
                        "room and lobby names must be UTF-8 text of 1 to 128 bytes");
    auto it = rooms_.find(m.RoomName);
    // A room hosted here settles the request; the lobby and options in the message matter only
    // when a room has to be created.
    if (it != rooms_.end()) return JoinExisting(peer, *it->second);
    // Tested after the lookup, so a draining server still lets clients into the rooms it already
    // has.
    if (draining_)
        return FailJoin(peer, ErrorCode::ServerUnavailable,
                        "this server is shutting down and takes no new rooms");
    if (directory_) return LocateAndJoin(peer, m);
    CreateRoom(peer, m);
}

void RoomService::JoinExisting(Peer& peer, Room& room) {
    if (!room.Options.IsOpen)
        return FailJoin(peer, ErrorCode::RoomClosed, "room \"" + room.Name + "\" is closed");
    if (room.IsFull())
        return FailJoin(peer, ErrorCode::RoomFull, "room \"" + room.Name + "\" is full");
    // StateBytes covers the players already present, so the newcomer's entry is added. A room 160
    // bytes below the limit still takes the player, one 159 bytes below refuses it.
    if (room.StateBytes() + Room::kPlayerBytes > config_.MaxRoomStateBytes)
        return FailJoin(peer, ErrorCode::RoomLimit,
                        "room \"" + room.Name + "\" holds too much for one more player");
    // Comes after the other checks because it may advance NextActor, and a refused join should not
    // use up a number.
    const std::int32_t actor = room.TakeActorNumber();
    if (actor == 0)
        return FailJoin(peer, ErrorCode::RoomExhausted,
                        "room \"" + room.Name + "\" has no actor number free");
    EnterRoom(peer, room, actor, false);
}

// Returns false once the client has been told why, which lets LocateAndJoin give the claimed name
// back.
bool RoomService::CreateRoom(Peer& peer, JoinOrCreateRoomMsg& m) {
    if (config_.MaxRooms != 0 && rooms_.size() >= config_.MaxRooms)
        return FailJoin(peer, ErrorCode::RoomCreationLimit,
                        "the server holds its maximum of " + std::to_string(config_.MaxRooms) +
                            " rooms"),
               false;
    if (const std::string why = CheckNewRoom(m.Options); !why.empty())
        return FailJoin(peer, ErrorCode::RoomLimit, why), false;
    // The last of the checks, so a room refused for its options costs nothing here. The bucket
    // holds one minute's worth: at 6 per minute a new client may create six rooms at once and then
    // one every 10 seconds.
    if (!peer.RoomsCreated.Take(1, clock_()))
        return FailJoin(peer, ErrorCode::RoomCreationLimit,
                        "more than " +
                            std::to_string(static_cast<long>(config_.RoomsCreatedPerMinute)) +
                            " rooms created per minute"),
               false;
    // Longer times are cut to the server's caps rather than refused: the room still works.
    m.Options.EmptyRoomTtl = std::clamp(m.Options.EmptyRoomTtl, 0, config_.MaxEmptyRoomTtlMillis);
    // Only the upper end is cut. A negative value stays, and the later tests for PlayerTtl > 0
    // treat it like 0: no lost players are kept.
    m.Options.PlayerTtl = std::min(m.Options.PlayerTtl, config_.MaxPlayerTtlMillis);
    auto room = std::make_unique<Room>(m.RoomName, m.Lobby, std::move(m.Options));
    // Ownership moves into rooms_ below; the reference stays good because the room itself is not
    // moved.
    Room& r = *room;
    r.TickPhase = RoomTickPhase(roomsOpened_++);
    r.PropertiesBytes = PropertiesBytes(r.Options.CustomRoomProperties);
    rooms_.emplace(r.Name, std::move(room));
    // A new room hands out actor 1, and EnterRoom makes that player the master, as there is none
    // yet.
    EnterRoom(peer, r, r.TakeActorNumber(), true);
    return true;
}

void RoomService::LocateAndJoin(Peer& peer, JoinOrCreateRoomMsg& m) {
    if (peer.Locating)
        return FailJoin(peer, ErrorCode::InvalidRequest,
                        "a join of this client is already on its way");
    // Set before the call, since the answer may arrive while Locate is still running and clears it
    // again. Until then a second lookup for this client is refused.
    peer.Locating = true;
    const std::string name = m.RoomName;  // m moves into the answer's handler
    directory_->Locate(
        name, true, [this, id = peer.Id, m = std::move(m)](RoomDirectory::Location where) mutable {
            // The client may have disconnected while the answer was on its way, so it is looked up
            // again by id; a captured pointer could dangle.
            auto found = peers_.find(id);
            Peer* p = found == peers_.end() ? nullptr : found->second.get();
            if (p) p->Locating = false;
            auto room = rooms_.find(m.RoomName);
            if (!p || p->CurrentRoom) {
                // Claimed for a client that went: the name is free again.
                if (where.At == RoomDirectory::Location::Where::Here && room == rooms_.end())
                    directory_->Release(m.RoomName);
                return;
            }
            // Another client may have created the room in the meantime. Then this one joins it
            // here, whatever the directory answered.
            if (room != rooms_.end()) return JoinExisting(*p, *room->second);
            switch (where.At) {
                case RoomDirectory::Location::Where::Here:
                    // Draining may have begun after OnJoinOrCreate tested for it. The name has
                    // been claimed by now, so it is released before the client is refused.
                    if (draining_) {
                        directory_->Release(m.RoomName);
                        return FailJoin(*p, ErrorCode::ServerUnavailable,
                                        "this server is shutting down and takes no new rooms");
                    }
                    // A room refused by the limits leaves its name free again.
                    if (!CreateRoom(*p, m)) directory_->Release(m.RoomName);
                    return;
                case RoomDirectory::Location::Where::Elsewhere:
                    engine::Log::Info("net: " + Client(*p) + " sent to " + where.Url +
                                      " for room \"" + m.RoomName + "\"");
                    return SendMessage(*p, RedirectMsg{where.Url, m.RoomName});
                case RoomDirectory::Location::Where::Unavailable:
                    return FailJoin(*p, ErrorCode::ServerUnavailable,
                                    "the server of room \"" + m.RoomName + "\" cannot be reached");
            }
        });
}

void RoomService::LocateAndRejoin(Peer& peer, RejoinRoomMsg& m) {
    if (peer.Locating)
        return FailJoin(peer, ErrorCode::InvalidRequest,
                        "a join of this client is already on its way");
    peer.Locating = true;
    const std::string name = m.RoomName;  // m moves into the answer's handler
    // Asks without a claim: a rejoin never creates a room, so it must not take the name of one.
    directory_->Locate(
        name, false, [this, id = peer.Id, m = std::move(m)](RoomDirectory::Location where) mutable {
            auto found = peers_.find(id);
            if (found == peers_.end()) return;
            Peer& p = *found->second;
            p.Locating = false;
            if (p.CurrentRoom) return;
            // The room may have appeared here while waiting. Since rooms_ now holds it,
            // OnRejoinRoom goes on with its own checks and does not ask the directory again.
            if (rooms_.count(m.RoomName) != 0) return OnRejoinRoom(p, m);
            if (where.At == RoomDirectory::Location::Where::Elsewhere)
                return SendMessage(p, RedirectMsg{where.Url, m.RoomName});
            FailJoin(p, ErrorCode::RoomNotFound, "no room \"" + m.RoomName + "\" to rejoin");
        });
}

// Why a room with these options may not be created, or "".
std::string RoomService::CheckNewRoom(const RoomOptions& options) const {
    const auto& shownKeys = options.CustomRoomPropertiesForLobby;
    // A limit of 0 turns this count check off, as it does for the number of properties in
    // CheckProperties.
    if (config_.MaxLobbyProperties != 0 && shownKeys.size() > config_.MaxLobbyProperties)
        return "customRoomPropertiesForLobby: more than " +
               std::to_string(config_.MaxLobbyProperties) + " keys";
    for (const auto& key : shownKeys)
        if (!IsValidText(key, kMaxNameBytes))
            return "customRoomPropertiesForLobby: a key is not UTF-8 text of at most 128 bytes";
    return CheckProperties(options, options.CustomRoomProperties);
}

// Why a room may not hold these properties, or "".
std::string RoomService::CheckProperties(const RoomOptions& options,
                                         const Properties& props) const {
    if (config_.MaxRoomProperties != 0 && props.size() > config_.MaxRoomProperties)
        return "customRoomProperties: more than " + std::to_string(config_.MaxRoomProperties) +
               " properties";
    if (PropertiesBytes(props) > config_.MaxRoomPropertiesBytes)
        return "customRoomProperties: more than " + std::to_string(config_.MaxRoomPropertiesBytes) +
               " bytes";
    // Temporary options, so that ShownInLobby picks the listed keys out of the proposed properties
    // and not out of those the room holds now.
    RoomOptions shown;
    shown.CustomRoomProperties = props;
    shown.CustomRoomPropertiesForLobby = options.CustomRoomPropertiesForLobby;
    if (PropertiesBytes(ShownInLobby(shown)) > config_.MaxLobbyPropertiesBytes)
        return "customRoomPropertiesForLobby: the shown properties take more than " +
               std::to_string(config_.MaxLobbyPropertiesBytes) + " bytes";
    return {};
}

// Expects the caller to have made all checks, as nothing here can refuse. Membership and
// mastership are set before SendRoomState because JoinedRoom lists the newcomer among the players
// and names the master. The other members and the lobby are told afterwards.
void RoomService::EnterRoom(Peer& peer, Room& room, std::int32_t actor, bool created) {
    RemoveFromLobby(peer);
    peer.CurrentRoom = &room;
    peer.Actor = actor;
    if (room.Master == 0)
        room.Master = actor;  // the creator, or the first back in a room of inactive players
    // Without a PlayerTtl there is no place to come back to, and the empty secret matches nothing.
    peer.RejoinSecret = room.Options.PlayerTtl > 0 ? NewRejoinSecret() : std::string();
    room.Members.push_back(&peer);
    // Ends the countdown of a room that was waiting empty; Tick would otherwise remove it with the
    // client inside.
    room.EmptySince = -1;
    if (peer.Logs.First("room entries and leaves", kRoomLogLines))
        engine::Log::Info("net: " + Client(peer) + " " + (created ? "created" : "joined") +
                          " room \"" + room.Name + "\" as actor " + std::to_string(peer.Actor));
    SendRoomState(peer, room, created);
    Broadcast(room, PlayerEnteredMsg{{peer.Actor, peer.NickName}}, &peer);
    if (room.Options.IsVisible) PublishRoom(room, false);
}

void RoomService::SendRoomState(Peer& peer, Room& room, bool created) {
    // Goes out first, since the objects, calls and inactive marks that follow refer to the room
    // and the actors it introduces.
    SendMessage(peer, JoinedRoomMsg{room.Name, peer.Actor, created, room.Options.MaxPlayers,
                                    room.Options.IsOpen, room.Options.IsVisible,
                                    room.Options.CustomRoomProperties, room.Players(),
                                    room.TickPhase, peer.RejoinSecret, room.Master});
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

// The client is taken out of Members before anything is broadcast, so it gets no news of its own
// departure. A lost client becomes inactive if the room has a PlayerTtl; in the other cases
// RemovePlayer takes the player out for good.
void RoomService::LeaveRoom(Peer& peer, bool tellPeer, bool lost) {
    Room& room = *peer.CurrentRoom;
    std::erase(room.Members, &peer);
    peer.CurrentRoom = nullptr;
    const std::int32_t actor = peer.Actor;
    peer.Actor = 0;
    std::string secret = std::move(peer.RejoinSecret);
    peer.RejoinSecret.clear();
    // With a PlayerTtl of 30000 the place is held for 30 seconds from now. The player still counts
    // in PlayerCount, so the lobby's entry is unchanged and nothing is published.
    if (lost && room.Options.PlayerTtl > 0) {
        // The others keep seeing the player; its objects and kept calls wait with it.
        room.Inactive[actor] = InactivePlayer{peer.NickName, std::move(secret),
                                              clock_() + room.Options.PlayerTtl / 1000.0};
        if (peer.Logs.First("room entries and leaves", kRoomLogLines))
            engine::Log::Info("net: " + Client(peer) + " is inactive in room \"" + room.Name +
                              "\": actor " + std::to_string(actor) + " is kept for " +
                              std::to_string(room.Options.PlayerTtl) + " ms");
        Broadcast(room, PlayerInactiveMsg{actor}, nullptr);
        if (room.Master == actor) HandOnMaster(room);
        return;
    }
    if (peer.Logs.First("room entries and leaves", kRoomLogLines))
        engine::Log::Info("net: " + Client(peer) + " left room \"" + room.Name + "\"");
    // This may destroy the room, so `room` must not be used after it; the reply below needs the
    // peer alone.
    RemovePlayer(room, actor);
    if (tellPeer) SendMessage(peer, LeftRoomMsg{});
}

// The master's rights go to the lowest active member; with nobody active, to whoever comes next.
void RoomService::HandOnMaster(Room& room) {
    // If master 2 goes and actors 9, 3 and 5 are active, 3 takes over and everyone is told. With
    // nobody active Master stays 0 and no message goes out, until EnterRoom or OnRejoinRoom fills
    // it.
    const std::int32_t was = room.Master;
    room.Master = 0;
    for (Peer* member : room.Members)
        if (member->Actor != was && (room.Master == 0 || member->Actor < room.Master))
            room.Master = member->Actor;
    if (room.Master != 0)
        Broadcast(room,
                  RoomStateChangedMsg{room.Options.IsOpen, room.Options.IsVisible,
                                      room.Options.MaxPlayers, room.Master},
                  nullptr);
}

// Expects the actor to be out of Members and Inactive already, since the test for an empty room
// counts both. The room may be destroyed on return.
void RoomService::RemovePlayer(Room& room, std::int32_t actor) {
    // The ids are collected first, because RemoveObject erases from the very map that
    // ForEachObject walks.
    std::vector<std::int32_t> owned;
    room.ForEachObject([&](NetObject& object) {
        if (object.Created.Owner == actor) owned.push_back(object.Created.ViewId);
    });
    if (room.Options.CleanupCacheOnLeave) {
        for (std::int32_t viewId : owned) {
            room.RemoveObject(viewId);
            Broadcast(room, ObjectDestroyedMsg{viewId}, nullptr);
        }
        // Calls the actor left on other members' objects are still there after the loop. They go
        // too, so later joiners do not receive them.
        room.RemoveKeptCallsOf(actor);
    } else {
        room.Disown(actor);
    }
    Broadcast(room, PlayerLeftMsg{actor}, nullptr);
    if (room.Master == actor) HandOnMaster(room);

    // Inactive players keep a room alive; its empty-room time counts once they are gone too.
    if (!room.IsEmpty()) {
        if (room.Options.IsVisible) PublishRoom(room, false);
    } else if (room.Options.EmptyRoomTtl > 0) {
        // The lobby sees the room disappear now, but its name still leads into it, and a join
        // before the time is up sets EmptySince back to -1.
        room.EmptySince = clock_();
        if (room.Options.IsVisible) PublishRoom(room, true);
    } else {
        RemoveRoom(room);
    }
}

void RoomService::OnRejoinRoom(Peer& peer, RejoinRoomMsg& m) {
    if (peer.CurrentRoom)
        return FailJoin(peer, ErrorCode::AlreadyInRoom,
                        "already in room \"" + peer.CurrentRoom->Name + "\"");
    if (m.RoomName.empty() || !IsValidText(m.RoomName, kMaxNameBytes))
        return FailJoin(peer, ErrorCode::InvalidRequest,
                        "room names must be UTF-8 text of 1 to 128 bytes");
    auto it = rooms_.find(m.RoomName);
    if (it == rooms_.end() && directory_) return LocateAndRejoin(peer, m);
    if (it == rooms_.end())
        return FailJoin(peer, ErrorCode::RoomNotFound, "no room \"" + m.RoomName + "\" to rejoin");
    Room& room = *it->second;
    const std::int32_t actor = m.ActorNumber;

    // The player may be waiting as inactive, or still look connected when its old connection has
    // not been noticed as lost yet: then the new connection takes over.
    auto inactive = room.Inactive.find(actor);
    Peer* current = nullptr;
    for (Peer* member : room.Members)
        if (member->Actor == actor) current = member;
    // Points at the secret of the waiting player or of the one still connected; null means this
    // room knows no such actor.
    const std::string* expected = inactive != room.Inactive.end() ? &inactive->second.RejoinSecret
                                  : current                       ? &current->RejoinSecret
                                                                  : nullptr;
    // The first test that fails gives the reason for the log. The expiry test covers the time
    // between two ticks, when a lapsed player is still in Inactive although its time is over.
    const char* refusal = nullptr;
    if (room.Options.PlayerTtl <= 0)
        refusal = "the room keeps no lost players";
    else if (!expected)
        refusal = "no such player";
    else if (!SecretMatches(*expected, m.Secret))
        refusal = "wrong secret";
    else if (inactive != room.Inactive.end() && clock_() >= inactive->second.Until)
        refusal = "its time ran out";
    if (refusal) {
        // The client is not told which check failed.
        if (peer.Logs.First("rejoin refusals"))
            engine::Log::Info(
                "net: " + Client(peer) + " rejoin of actor " + std::to_string(actor) +
                " refused: " + refusal +
                " (further rejoin refusals from this client are counted, not logged)");
        return FailJoin(
            peer, ErrorCode::RejoinRefused,
            "cannot rejoin room \"" + room.Name + "\" as actor " + std::to_string(actor));
    }

    std::string nickName;
    if (current) {
        // The old connection is detached by hand and not through LeaveRoom, so the others do not
        // see the player go, and its objects and mastership stay under the same number. With
        // CurrentRoom null, a later Disconnect of the old client leaves the room alone.
        std::erase(room.Members, current);
        current->CurrentRoom = nullptr;
        current->Actor = 0;
        current->RejoinSecret.clear();
        nickName = current->NickName;
        engine::Log::Info("net: " + Client(peer) + " takes actor " + std::to_string(actor) +
                          " of room \"" + room.Name + "\" over from " + Client(*current));
        SendMessage(*current, LeftRoomMsg{});
    } else {
        // The name has to be taken before the entry that holds it is erased.
        nickName = std::move(inactive->second.NickName);
        room.Inactive.erase(inactive);
    }
    RemoveFromLobby(peer);
    peer.CurrentRoom = &room;
    peer.Actor = actor;
    // The player keeps the name the room knows, which replaces one set on the new connection.
    peer.NickName = std::move(nickName);
    peer.RejoinSecret = NewRejoinSecret();  // a fresh one: the old proof is spent
    // Whether the room is open or full is not asked, because the place was held all along. The
    // player count is the same as before, so the lobby is not told either.
    room.Members.push_back(&peer);
    if (room.Master == 0) room.Master = actor;
    engine::Log::Info("net: " + Client(peer) + " rejoined room \"" + room.Name + "\" as actor " +
                      std::to_string(actor));
    SendRoomState(peer, room, false);
    Broadcast(room, PlayerReturnedMsg{{actor, peer.NickName}}, &peer);
}

void RoomService::RemoveRoom(Room& room) {
    // A room that waited empty was already announced as gone by RemovePlayer, so an EmptySince of
    // 0 or more skips a second message.
    if (room.Options.IsVisible && room.EmptySince < 0) PublishRoom(room, true);
    engine::Log::Info("net: room \"" + room.Name + "\" closed");
    if (directory_) directory_->Release(room.Name);
    // A hidden or waiting room did not go through PublishRoom just now, so its listing is cleared
    // here in any case. A pointer left behind would dangle when LobbyPage next reads the list.
    if (auto listed = listed_.find(room.Lobby); listed != listed_.end()) {
        listed->second.erase(&room);
        if (listed->second.empty()) listed_.erase(listed);
    }
    rooms_.erase(room.Name);  // destroys room
}

void RoomService::Tick() {
    const double now = clock_();
    // Lapsed players are gathered by room name and actor first, because RemovePlayer may take a
    // room out of rooms_, which the loop below would still be walking.
    std::vector<std::pair<std::string, std::int32_t>> lapsed;
    for (auto& [name, room] : rooms_)
        for (const auto& [actor, inactive] : room->Inactive)
            if (now >= inactive.Until) lapsed.emplace_back(name, actor);
    for (const auto& [name, actor] : lapsed) {
        auto it = rooms_.find(name);
        if (it == rooms_.end()) continue;  // removed when an earlier one left
        Room& room = *it->second;
        // Erased before RemovePlayer, so that a room whose last player lapsed counts as empty
        // there.
        if (room.Inactive.erase(actor) == 0) continue;
        engine::Log::Info("net: actor " + std::to_string(actor) + " of room \"" + name +
                          "\" did not come back in time");
        RemovePlayer(room, actor);
    }

    // Plain pointers are enough here, as RemoveRoom destroys the one room it is given and each
    // room is listed once. A room with an EmptyRoomTtl of 5000 goes on the first tick that comes 5
    // seconds or more after it emptied.
    std::vector<Room*> expired;
    for (auto& [name, room] : rooms_)
        if (room->EmptySince >= 0 && now - room->EmptySince >= room->Options.EmptyRoomTtl / 1000.0)
            expired.push_back(room.get());
    for (Room* room : expired) RemoveRoom(*room);
    // Once the allowances would be full again the debt is paid.
    const double refill =
        std::max(config_.FloodBurstMessages / std::max(config_.FloodMessagesPerSecond, 1e-9),
                 config_.FloodBurstBytes / std::max(config_.FloodBytesPerSecond, 1e-9));
    // `refill` is the time an empty bucket takes to fill, the slower of the two: 200 messages at
    // 100 per second and 1000000 bytes at 250000 per second give 2 and 4 seconds, so 4. The lower
    // bound on the rates avoids a division by zero.
    std::erase_if(floodDebts_, [&](const auto& d) { return now - d.second->Since >= refill; });
    PublishGauges();
}

void RoomService::OnSetRoomProperties(Peer& peer, SetRoomPropertiesMsg& m) {
    if (!peer.CurrentRoom)
        return Refuse(peer, ErrorCode::NotInRoom, "room properties: not in a room");
    Room& room = *peer.CurrentRoom;
    bool lobbyChanged = false;
    const auto& shown = room.Options.CustomRoomPropertiesForLobby;
    // Changes go into a copy, so a refusal halfway through the keys or at a limit leaves the
    // room's properties as they were.
    Properties next = room.Options.CustomRoomProperties;
    for (const auto& [key, value] : m.Props) {
        const bool inLobby = std::find(shown.begin(), shown.end(), key) != shown.end();
        // Keys that the lobby does not show may be changed by any member.
        if (inLobby && peer.Actor != room.Master)
            return Refuse(peer, ErrorCode::NotMaster,
                          "room properties: \"" + Clip(key) +
                              "\" is shown in the lobby; only the room master may change it");
        lobbyChanged |= inLobby;
        // A nil value removes the key; for a key that is not there this does nothing.
        if (value.IsNil())
            next.erase(key);
        else
            next[key] = value;
    }
    if (const std::string why = CheckProperties(room.Options, next); !why.empty())
        return Refuse(peer, ErrorCode::RoomLimit, "room properties: " + why);
    const std::size_t nextBytes = PropertiesBytes(next);
    // Applies to growth alone, so a room already over the limit can still be made smaller.
    // StateBytes includes the old properties, which are taken out first: with 1000 bytes in all,
    // 300 of them properties, and 500 after the change, the room would hold 1000 - 300 + 500 =
    // 1200 plus the reserve.
    if (nextBytes > room.PropertiesBytes &&
        room.StateBytes() - room.PropertiesBytes + nextBytes + PlayersReserve(room) >
            config_.MaxRoomStateBytes)
        return Refuse(peer, ErrorCode::RoomLimit,
                      "room properties: the room would hold more than a joiner may be sent");
    room.Options.CustomRoomProperties = std::move(next);
    room.PropertiesBytes = nextBytes;
    const Peer* except = room.Options.BroadcastPropsChangeToAll ? nullptr : &peer;
    Broadcast(room, RoomPropertiesChangedMsg{peer.Actor, std::move(m.Props)}, except);
    if (lobbyChanged && room.Options.IsVisible) PublishRoom(room, false);
}

void RoomService::OnSetRoomState(Peer& peer, SetRoomStateMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "room state: not in a room");
    Room& room = *peer.CurrentRoom;
    if (peer.Actor != room.Master)
        return Refuse(peer, ErrorCode::NotMaster,
                      "room state: only the room master (actor " + std::to_string(room.Master) +
                          ") may change it");
    // Nil leaves a setting as it is. All three are checked before the first is applied, so one bad
    // value does not leave the others changed.
    if ((!m.IsOpen.IsNil() && !m.IsOpen.IsBool()) ||
        (!m.IsVisible.IsNil() && !m.IsVisible.IsBool()) ||
        (!m.MaxPlayers.IsNil() &&
         (!m.MaxPlayers.IsInt() || m.MaxPlayers.AsInt() < 0 || m.MaxPlayers.AsInt() > 255)))
        return Refuse(peer, ErrorCode::InvalidRequest,
                      "room state: open and listed are bools, the limit 0 to 255");
    const bool wasVisible = room.Options.IsVisible;
    if (m.IsOpen.IsBool()) room.Options.IsOpen = m.IsOpen.AsBool();
    if (m.IsVisible.IsBool()) room.Options.IsVisible = m.IsVisible.AsBool();
    // 0 lifts the limit. A limit below the present number of players throws nobody out, but
    // JoinExisting refuses newcomers until enough have left.
    if (m.MaxPlayers.IsInt())
        room.Options.MaxPlayers = static_cast<std::uint8_t>(m.MaxPlayers.AsInt());
    Broadcast(room,
              RoomStateChangedMsg{room.Options.IsOpen, room.Options.IsVisible,
                                  room.Options.MaxPlayers, room.Master},
              nullptr);
    // Hiding a room sends its removal, showing it lists it again, and a room that was hidden and
    // stays hidden causes no message.
    if (wasVisible || room.Options.IsVisible) PublishRoom(room, !room.Options.IsVisible);
}

// ---- objects, calls and streams

void RoomService::OnInstantiate(Peer& peer, InstantiateMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "instantiate: not in a room");
    Room& room = *peer.CurrentRoom;
    // Clients choose their own object ids, each within the block of its actor number. With a block
    // size of 1000, actor 3 may use 3001 to 3999, provided the id is not in use; 3000 is refused.
    // Since blocks do not overlap, two members cannot pick the same id.
    if (m.ViewId / kViewIdsPerActor != peer.Actor || m.ViewId % kViewIdsPerActor == 0 ||
        room.FindObject(m.ViewId))
        return Refuse(peer, ErrorCode::ViewIdRefused,
                      "instantiate: object id " + std::to_string(m.ViewId) +
                          " is not a free id of actor " + std::to_string(peer.Actor));
    if (m.PrefabName.empty() || !IsValidText(m.PrefabName, kMaxNameBytes))
        return Refuse(peer, ErrorCode::InvalidRequest, "instantiate: bad registered name");
    if (room.ObjectCount() >= config_.MaxObjectsPerRoom)
        return Refuse(peer, ErrorCode::RoomLimit,
                      "instantiate: the room holds its maximum of " +
                          std::to_string(config_.MaxObjectsPerRoom) + " objects");
    // Refers to the member's live usage entry, or to a shared one of zeros when it has none. The
    // checks read it before AddObject changes the figures.
    const MemberUsage& mine = room.UsageOf(peer.Actor);
    if (config_.MaxObjectsPerMember != 0 && mine.Objects >= config_.MaxObjectsPerMember)
        return Refuse(peer, ErrorCode::MemberLimit,
                      "instantiate: a member may own at most " +
                          std::to_string(config_.MaxObjectsPerMember) + " objects");
    NetObject object;
    object.Created = ObjectCreatedMsg{m.ViewId,   peer.Actor, std::move(m.PrefabName), m.Position,
                                      m.Rotation, m.Group,    std::move(m.Data)};
    Encode(object.Encoded, object.Created);
    // The limits are in encoded bytes, so the object is encoded before they are tested. The
    // opening words of CheckGrowth's text choose between the two error codes, so rewording it can
    // change the code a client gets.
    if (const char* why = CheckGrowth(room, mine, object.Encoded.size()))
        return Refuse(peer,
                      std::string_view(why).starts_with("a member") ? ErrorCode::MemberLimit
                                                                    : ErrorCode::RoomLimit,
                      std::string("instantiate: ") + why);
    // Sent before AddObject, because the move hands the encoding over to the room. The creator
    // gets no echo.
    BroadcastEncoded(room, object.Encoded, &peer);
    room.AddObject(std::move(object));
}

void RoomService::OnDestroy(Peer& peer, DestroyMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "destroy: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object)
        return Refuse(peer, ErrorCode::UnknownObject,
                      "destroy: no object " + std::to_string(m.ViewId) + " in the room");
    // Owner 0 marks an object left to the room by Disown; any member may destroy it.
    if (object->Created.Owner != peer.Actor && object->Created.Owner != 0)
        return Refuse(peer, ErrorCode::NotOwner,
                      "destroy: object " + std::to_string(m.ViewId) + " belongs to actor " +
                          std::to_string(object->Created.Owner));
    // `object` dangles after this, so the message takes the id from the request.
    room.RemoveObject(m.ViewId);
    Broadcast(room, ObjectDestroyedMsg{m.ViewId}, &peer);
}

void RoomService::OnRpc(Peer& peer, RpcMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "call: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object)
        return Refuse(peer, ErrorCode::UnknownObject,
                      "call \"" + Clip(m.Name) + "\" for object " + std::to_string(m.ViewId) +
                          " not in the room");
    const bool keep = m.Mode == RpcMode::AllBufferedViaServer;
    const MemberUsage& mine = room.UsageOf(peer.Actor);
    if (keep && room.KeptCount >= config_.MaxKeptCallsPerRoom)
        return Refuse(peer, ErrorCode::KeptCallCapReached,
                      "kept call \"" + Clip(m.Name) + "\" refused: the room keeps at most " +
                          std::to_string(config_.MaxKeptCallsPerRoom) + " calls");
    if (keep && config_.MaxKeptCallsPerMember != 0 &&
        mine.KeptCalls >= config_.MaxKeptCallsPerMember)
        return Refuse(peer, ErrorCode::MemberLimit,
                      "kept call \"" + Clip(m.Name) + "\" refused: a member may have at most " +
                          std::to_string(config_.MaxKeptCallsPerMember) + " calls kept");
    // The call is encoded once, for the relay and for the kept copy alike. The arguments are moved
    // into it, while the name is copied because a refusal below still quotes it.
    scratch_.clear();
    Encode(scratch_, RpcEventMsg{m.ViewId, peer.Actor, m.Name, std::move(m.Args)});
    if (keep)
        if (const char* why = CheckGrowth(room, mine, scratch_.size()))
            return Refuse(peer,
                          std::string_view(why).starts_with("a member") ? ErrorCode::MemberLimit
                                                                        : ErrorCode::RoomLimit,
                          "kept call \"" + Clip(m.Name) + "\" refused: " + why);
    // With AllLocalFirst the sender is left out; in the other modes it receives its own call back
    // from the server like everyone else.
    BroadcastEncoded(room, scratch_, m.Mode == RpcMode::AllLocalFirst ? &peer : nullptr);
    // scratch_ still holds the call, since BroadcastEncoded sends bytes without encoding anything.
    if (keep) room.AddKeptCall(*object, {peer.Actor, scratch_});
}

// Why `bytes` more kept by the room for this member are refused, or nullptr.
const char* RoomService::CheckGrowth(const Room& room, const MemberUsage& member,
                                     std::size_t bytes) const {
    // Growth that lands exactly on a limit passes. The member's own limit is tested first, so it
    // gives the reason when both are exceeded.
    if (member.Bytes + bytes > config_.MaxMemberStateBytes)
        return "a member's objects and kept calls are at their byte limit";
    if (room.StateBytes() + bytes + PlayersReserve(room) > config_.MaxRoomStateBytes)
        return "the room would hold more than a joiner may be sent";
    return nullptr;
}

void RoomService::OnStream(Peer& peer, StreamMsg& m) {
    if (!peer.CurrentRoom) return Refuse(peer, ErrorCode::NotInRoom, "stream: not in a room");
    Room& room = *peer.CurrentRoom;
    NetObject* object = room.FindObject(m.ViewId);
    if (!object)
        return Refuse(peer, ErrorCode::UnknownObject,
                      "stream for object " + std::to_string(m.ViewId) + " not in the room");
    // Stricter than OnDestroy: an object with owner 0 takes streams from nobody, as actor numbers
    // start at 1.
    if (object->Created.Owner != peer.Actor)
        return Refuse(peer, ErrorCode::NotOwner,
                      "stream write to object " + std::to_string(m.ViewId) + " of actor " +
                          std::to_string(object->Created.Owner));
    // Relayed without being stored, so a later joiner gets the object as it was created, plus its
    // kept calls, and not the streams sent before.
    Broadcast(room, std::move(m), &peer);
}

}  // namespace net
