/*
 * Runs the client's end of a room-based game session over one WebSocket at a time. Requests are
 * encoded and sent from the public calls, while incoming frames take effect only in Poll, which
 * decodes them, updates the local copy of the room and then calls the listener. state_ moves from
 * Disconnected through Connecting, Master and Joining to InRoom. A redirect swaps the transport
 * and repeats the join elsewhere. Each swap or end raises generation_, so events already taken
 * from the old connection are not applied to the new one.
 */
#include "net/client/client.h"

#include <algorithm>

#include "engine/core/log.h"
#include "net/client/ws_transport.h"
#include "net/protocol/codec.h"
#include "net/protocol/send_clock.h"

namespace net {

const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "none";
        case DisconnectCause::ClientRequest:
            return "disconnected by the client";
        case DisconnectCause::ConnectFailed:
            return "could not connect";
        case DisconnectCause::ConnectionLost:
            return "connection lost";
        case DisconnectCause::ProtocolError:
            return "protocol error";
    }
    // Reached only by a value outside the enumeration, since each listed cause returns above.
    return "?";
}

// A null listener is replaced by silent_, so the later calls through listener_ need no check. The
// pointer is kept and used from then on, so a listener passed in must outlive its use here.
Client::Client(ClientListener* listener) : listener_(listener ? listener : &silent_) {}

// Defined here because destroying a unique_ptr needs the complete WsTransport type, which this
// file includes.
Client::~Client() = default;

bool Client::Connect(const std::string& host, std::uint16_t port) {
    if (IsConnected()) {
        engine::Log::Warning("net: connect ignored: already connected or connecting");
        return false;
    }
    // A new connection made before the next Poll drops the notice of the earlier Disconnect, so
    // the listener is not told that the fresh connection ended.
    pendingDisconnect_.reset();
    // home_ keeps the server the player chose. Redirects leave it alone, and it is where the
    // client returns after leaving a redirected room or failing to reach one.
    home_ = {host, port};
    follow_ = {};
    OpenTransport(host, port, false);
    return true;
}

bool Client::ParseUrl(const std::string& url, std::string& host, std::uint16_t& port) {
    std::string rest = url;
    if (rest.rfind("ws://", 0) == 0) rest = rest.substr(5);
    rest = rest.substr(0, rest.find('/'));
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        engine::Log::Error("net: cannot connect to \"" + url + "\": expected ws://host:port");
        return false;
    }
    int number = 0;
    try {
        number = std::stoi(rest.substr(colon + 1));
    } catch (const std::exception&) {
        // std::stoi throws both for text without a number and for one too large for an int; either
        // becomes 0, which the range check below refuses.
        number = 0;
    }
    if (number <= 0 || number > 65535) {
        engine::Log::Error("net: cannot connect to \"" + url + "\": bad port");
        return false;
    }
    host = rest.substr(0, colon);
    port = static_cast<std::uint16_t>(number);
    return true;
}

bool Client::ConnectUrl(const std::string& url) {
    std::string host;
    std::uint16_t port = 0;
    return ParseUrl(url, host, port) && Connect(host, port);
}

// Room and connection state are cleared at once, but the listener hears of it from the next Poll,
// so OnDisconnected is not called from inside this method.
void Client::Disconnect() {
    if (!IsConnected()) return;
    transport_->Close();
    // The closing transport is kept alive in retired_ until it reports Closed;
    // ReapClosedTransports then drops it.
    retired_.push_back(std::move(transport_));
    ClearRoom();
    state_ = State::Disconnected;
    inLobby_ = false;
    ++generation_;
    follow_ = {};
    away_ = false;
    pendingDisconnect_ = DisconnectCause::ClientRequest;
}

void Client::EndConnection(DisconnectCause cause, const std::string& detail) {
    if (state_ == State::Disconnected) return;
    // A failed connection to a redirect target is not the end of the session: when the fallback
    // starts, the listener gets a failed join later instead of a disconnect.
    if (cause == DisconnectCause::ConnectFailed && FallBackHome()) return;
    follow_ = {};
    away_ = false;
    ClearRoom();
    state_ = State::Disconnected;
    inLobby_ = false;
    ++generation_;
    if (transport_) {
        transport_->Close();
        retired_.push_back(std::move(transport_));
    }
    engine::Log::Info(std::string("net: ") + ToString(cause) +
                      (detail.empty() ? "" : ": " + detail));
    // Called last, with the state reset and transport_ empty, so the listener may call Connect
    // from inside this callback.
    listener_->OnDisconnected(cause, detail);
}

void Client::SendMessage(const ClientMessage& message) {
    // Messages sent while disconnected are dropped silently, so callers that need a warning check
    // the state themselves.
    if (!transport_ || state_ == State::Disconnected) return;
    outgoing_.clear();
    Encode(outgoing_, message);
    transport_->Send(outgoing_);
}

void Client::SetNickName(std::string nickName) {
    nickName_ = std::move(nickName);
    // A name set while a rejoin is under way wins over the one the room remembers.
    takeRoomNickName_ = false;
    if (IsConnected()) SendMessage(SetNickNameMsg{nickName_});
    for (auto& p : players_)
        if (p.ActorNumber == localActor_) p.NickName = nickName_;
}

void Client::JoinLobby(const std::string& lobby) {
    SendMessage(JoinLobbyMsg{lobby});
}
void Client::LeaveLobby() {
    SendMessage(LeaveLobbyMsg{});
}

void Client::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                              const std::string& lobby,
                              const std::vector<std::string>& expectedUsers) {
    if (!IsReady() || IsInRoom()) {
        engine::Log::Warning("net: join-or-create \"" + roomName +
                             "\" ignored: not at the matchmaking server");
        return;
    }
    state_ = State::Joining;
    takeRoomNickName_ = false;
    follow_ = {};
    // Kept after sending, because a redirect answers with an address only and the same request
    // must be sent again there.
    lastRequest_ = JoinOrCreateRoomMsg{roomName, options, lobby, expectedUsers};
    SendMessage(*lastRequest_);
}

void Client::RejoinRoom(const std::string& roomName, std::int32_t actor,
                        const std::string& secret) {
    if (!IsReady() || IsInRoom()) {
        engine::Log::Warning("net: rejoin \"" + roomName +
                             "\" ignored: not at the matchmaking server");
        return;
    }
    state_ = State::Joining;
    // Lets OnJoined take over the nickname the room holds for this actor.
    takeRoomNickName_ = true;
    follow_ = {};
    lastRequest_ = RejoinRoomMsg{roomName, actor, secret};
    SendMessage(*lastRequest_);
}

void Client::LeaveRoom() {
    if (IsInRoom()) SendMessage(LeaveRoomMsg{});
}

// Only sends the change; the local roomProps_ is updated when RoomPropertiesChangedMsg arrives.
void Client::SetRoomProperties(const Properties& props) {
    SendMessage(SetRoomPropertiesMsg{props});
}
void Client::SetRoomState(const SetRoomStateMsg& state) {
    SendMessage(state);
}

// Creates the object locally without waiting for the server and returns its id, or 0 when nothing
// was created.
std::int32_t Client::Instantiate(const std::string& prefabName, const Vector3& position,
                                 const Quaternion& rotation, std::uint8_t group,
                                 const Array& data) {
    if (!IsInRoom()) {
        engine::Log::Warning("net: cannot create \"" + prefabName + "\": not in a room");
        return 0;
    }
    if (nextViewNumber_ >= kViewIdsPerActor) {
        engine::Log::Error("net: cannot create \"" + prefabName +
                           "\": this player has used all its object ids");
        return 0;
    }
    // Ids are split into one block per actor, so players can number objects without asking the
    // server. If a block held 1000 ids, actor 3 would get 3001, 3002 and so on; numbering starts
    // at 1 and ends at 3999.
    const std::int32_t viewId = localActor_ * kViewIdsPerActor + nextViewNumber_++;
    objects_[viewId] =
        ObjectCreatedMsg{viewId, localActor_, prefabName, position, rotation, group, data};
    SendMessage(InstantiateMsg{viewId, prefabName, position, rotation, group, data});
    return viewId;
}

void Client::Destroy(std::int32_t viewId) {
    objects_.erase(viewId);
    SendMessage(DestroyMsg{viewId});
}

void Client::SendRpc(std::int32_t viewId, RpcMode mode, const std::string& name,
                     const Array& args) {
    if (IsInRoom()) SendMessage(RpcMsg{viewId, mode, name, args});
    // With AllLocalFirst the listener runs the call before this method returns, and does so even
    // outside a room, where nothing is sent.
    if (mode == RpcMode::AllLocalFirst)
        listener_->OnRpc(RpcEventMsg{viewId, localActor_, name, args});
}

void Client::SendStream(std::int32_t viewId, std::uint8_t channel, const Array& values) {
    if (!IsInRoom()) return;
    // Without a tick rate the values go out at once; otherwise they are handed over with the time
    // of the next send tick, computed from the wall clock, period and phase.
    if (tickPeriod_ <= 0 || !transport_) return SendMessage(StreamMsg{viewId, channel, values});
    outgoing_.clear();
    Encode(outgoing_, ClientMessage{StreamMsg{viewId, channel, values}});
    transport_->SendAt(outgoing_, NextSendTickNanos(WallClockNanos(), tickPeriod_, tickPhase_));
}

void Client::SetSendTicks(double ticksPerSecond) {
    const std::int64_t period = SendTickPeriodNanos(ticksPerSecond);
    if (period == tickPeriod_) return;
    tickPeriod_ = period;
    // Derived again from the room's own phase, not from the previous tickPhase_, so a changed rate
    // stays aligned with the room.
    tickPhase_ = TickPhaseNanos(roomTickPhase_, tickPeriod_);
}

void Client::Ping(std::int64_t token) {
    SendMessage(PingMsg{token});
}

const PlayerInfo* Client::FindPlayer(std::int32_t actor) const {
    for (const auto& p : players_)
        if (p.ActorNumber == actor) return &p;
    return nullptr;
}

std::int32_t Client::OwnerOf(std::int32_t viewId) const {
    auto it = objects_.find(viewId);
    return it == objects_.end() ? 0 : it->second.Owner;
}

// lastRoom_ is left out on purpose of the fields reset here: its actor number and secret outlast a
// lost connection, and only a confirmed leave clears them.
void Client::ClearRoom() {
    roomName_.clear();
    localActor_ = 0;
    players_.clear();
    roomProps_.clear();
    objects_.clear();
    inactive_.clear();
    nextViewNumber_ = 1;
}

void Client::ReapClosedTransports() {
    std::vector<TransportEvent> events;
    // Taking the events also discards frames that arrive on a retired connection. The shared
    // vector is emptied for each transport, so one's Closed event is not counted for the next.
    std::erase_if(retired_, [&](const std::unique_ptr<WsTransport>& t) {
        events.clear();
        t->TakeEvents(events);
        return std::any_of(events.begin(), events.end(), [](const TransportEvent& e) {
            return e.EventKind == TransportEvent::Kind::Closed;
        });
    });
}

void Client::Poll() {
    ReapClosedTransports();
    if (pendingDisconnect_) {
        const DisconnectCause cause = *pendingDisconnect_;
        // Reset before the callback, so a disconnect requested inside it is stored for the next
        // Poll and not wiped.
        pendingDisconnect_.reset();
        engine::Log::Info(std::string("net: ") + ToString(cause));
        listener_->OnDisconnected(cause, "");
    }
    if (!transport_) return;
    std::vector<TransportEvent> events;
    transport_->TakeEvents(events);
    // Taken after the callback above, which may itself have opened a new connection; from here on
    // a changed number means the transport was replaced or ended.
    const std::uint64_t generation = generation_;
    std::vector<ServerMessage> messages;
    std::string error;
    for (auto& event : events) {
        if (generation != generation_) return;
        switch (event.EventKind) {
            case TransportEvent::Kind::Opened:
                break;
            case TransportEvent::Kind::Closed:
                // WasOpen tells a connection that broke from one that was never made; only the
                // latter can lead to the fallback home.
                return EndConnection(event.WasOpen ? DisconnectCause::ConnectionLost
                                                   : DisconnectCause::ConnectFailed,
                                     event.Data);
            case TransportEvent::Kind::Frame:
                if (!DecodeServerFrame(event.Data, messages, error)) {
                    engine::Log::Error("net: dropped a malformed frame from the server: " + error);
                    // Only this frame is lost; the connection goes on.
                    break;
                }
                for (auto& m : messages) {
                    // Checked per message too, because one frame may hold several and a handler,
                    // or the listener it calls, can end or replace the connection between them.
                    if (generation != generation_) return;
                    Dispatch(m);
                }
                break;
        }
    }
}

void Client::OnJoined(JoinedRoomMsg& m) {
    // Removes what is left of an earlier room, objects included, before the new one is filled in;
    // the listener is called only when all of it is in place.
    ClearRoom();
    state_ = State::InRoom;
    inLobby_ = false;
    roomName_ = m.RoomName;
    roomTickPhase_ = m.TickPhase;
    tickPhase_ = TickPhaseNanos(roomTickPhase_, tickPeriod_);
    localActor_ = m.ActorNumber;
    lastRoom_ = {m.RoomName, m.ActorNumber, std::move(m.RejoinSecret)};
    players_ = std::move(m.Players);
    // A rejoining player gets the nickname it had in the room.
    if (const PlayerInfo* self = FindPlayer(localActor_); self && takeRoomNickName_)
        nickName_ = self->NickName;
    takeRoomNickName_ = false;
    roomProps_ = std::move(m.Props);
    roomState_ = {m.IsOpen, m.IsVisible, m.MaxPlayers, m.MasterActor};
    listener_->OnJoinedRoom();
}

void Client::Dispatch(ServerMessage& message) {
    // Overload resolution picks the Handle for the message's type, so a new ServerMessage
    // alternative does not compile without one.
    std::visit([&](auto& m) { Handle(m); }, message);
}

void Client::Handle(WelcomeMsg& m) {
    if (m.ProtocolVersion != kProtocolVersion)
        return EndConnection(DisconnectCause::ProtocolError,
                             "the server speaks protocol " + std::to_string(m.ProtocolVersion) +
                                 ", this client " + std::to_string(kProtocolVersion));
    serverName_ = m.ServerName;
    // Set before the branches below, so a listener told of a failed join can start another from
    // its callback.
    state_ = State::Master;
    // After a redirect this welcome belongs to the room's server, so the join is repeated and
    // OnConnectedToMaster is not called.
    if (follow_.Request) return RepeatFollowedRequest();
    if (follow_.FailOnWelcome) {
        follow_.FailOnWelcome = false;
        listener_->OnJoinRoomFailed(static_cast<std::int16_t>(ErrorCode::ServerUnavailable),
                                    "the server of the room cannot be reached");
        return;
    }
    listener_->OnConnectedToMaster();
}

void Client::Handle(JoinedLobbyMsg&) {
    inLobby_ = true;
    listener_->OnJoinedLobby();
}

void Client::Handle(LeftLobbyMsg&) {
    inLobby_ = false;
    listener_->OnLeftLobby();
}

void Client::Handle(RoomListMsg& m) {
    listener_->OnRoomListUpdate(m.Rooms, m.Full);
}

void Client::Handle(JoinedRoomMsg& m) {
    follow_.Request.reset();
    follow_.Hops = 0;
    OnJoined(m);
}

void Client::Handle(JoinRoomFailedMsg& m) {
    if (state_ == State::Joining) state_ = State::Master;
    follow_.Request.reset();
    follow_.Hops = 0;
    listener_->OnJoinRoomFailed(m.Code, m.Message);
}

void Client::Handle(LeftRoomMsg&) {
    ClearRoom();
    // A room left deliberately leaves no rejoin data behind.
    lastRoom_ = {};
    state_ = State::Master;
    listener_->OnLeftRoom();
    // A room reached through a redirect: back to the player's own server for the lobby. Its
    // welcome brings the player back to the matchmaking stage.
    if (away_) return OpenTransport(home_.Host, home_.Port, false);
    listener_->OnConnectedToMaster();  // back at the matchmaking stage
}

void Client::Handle(PlayerEnteredMsg& m) {
    players_.push_back(m.Player);
    listener_->OnPlayerEnteredRoom(m.Player);
}

void Client::Handle(PlayerLeftMsg& m) {
    auto it = std::find_if(players_.begin(), players_.end(),
                           [&](const PlayerInfo& p) { return p.ActorNumber == m.ActorNumber; });
    // Copied before the erase so the listener still gets the nickname; an unknown actor is
    // reported with an empty one.
    PlayerInfo left = it != players_.end() ? *it : PlayerInfo{m.ActorNumber, ""};
    if (it != players_.end()) players_.erase(it);
    inactive_.erase(m.ActorNumber);
    listener_->OnPlayerLeftRoom(left);
}

void Client::Handle(PlayerInactiveMsg& m) {
    // An inactive player stays in players_ until PlayerLeftMsg removes it, so it can return under
    // the same actor number.
    inactive_.insert(m.ActorNumber);
    const PlayerInfo* p = FindPlayer(m.ActorNumber);
    listener_->OnPlayerInactive(p ? *p : PlayerInfo{m.ActorNumber, ""});
}

void Client::Handle(PlayerReturnedMsg& m) {
    inactive_.erase(m.Player.ActorNumber);
    auto it = std::find_if(players_.begin(), players_.end(), [&](const PlayerInfo& p) {
        return p.ActorNumber == m.Player.ActorNumber;
    });
    // Replaced in place when still listed, which keeps one entry per actor.
    if (it != players_.end())
        *it = m.Player;
    else
        players_.push_back(m.Player);
    listener_->OnPlayerReturned(m.Player);
}

void Client::Handle(NickChangedMsg& m) {
    for (auto& p : players_)
        if (p.ActorNumber == m.ActorNumber) p.NickName = m.NickName;
    listener_->OnPlayerNickChanged({m.ActorNumber, m.NickName});
}

void Client::Handle(RoomPropertiesChangedMsg& m) {
    for (const auto& [key, value] : m.Props) {
        // A nil value deletes the key; keys not mentioned keep their values. The listener receives
        // just the changes, nils included.
        if (value.IsNil())
            roomProps_.erase(key);
        else
            roomProps_[key] = value;
    }
    listener_->OnRoomPropertiesChanged(m.Props);
}

void Client::Handle(RoomStateChangedMsg& m) {
    roomState_ = m;
    listener_->OnRoomStateChanged();
}

void Client::Handle(ObjectCreatedMsg& m) {
    // A rejoining player gets its own objects back: new ids must come after theirs.
    if (localActor_ != 0 && m.ViewId / kViewIdsPerActor == localActor_)
        nextViewNumber_ = std::max(nextViewNumber_, m.ViewId % kViewIdsPerActor + 1);
    // Assignment by id, so an object this client already entered in Instantiate is overwritten,
    // not duplicated.
    objects_[m.ViewId] = m;
    listener_->OnObjectCreated(m);
}

void Client::Handle(ObjectDestroyedMsg& m) {
    objects_.erase(m.ViewId);
    listener_->OnObjectDestroyed(m.ViewId);
}

void Client::Handle(RpcEventMsg& m) {
    listener_->OnRpc(m);
}
void Client::Handle(StreamMsg& m) {
    listener_->OnStream(m);
}
void Client::Handle(PongMsg& m) {
    listener_->OnPong(m.Token);
}

void Client::Handle(ErrorMsg& m) {
    engine::Log::Warning("net: the server refused a request: " + m.Message);
    listener_->OnServerError(m.Code, m.Message);
}

// The room lives on another server: connect there and send the request again. The player's
// listener hears nothing of it but the outcome.
void Client::Handle(RedirectMsg& m) {
    // A redirect makes sense only as the answer to a join; at other times it would pull the player
    // off a working connection.
    if (state_ != State::Joining || !lastRequest_) {
        engine::Log::Warning("net: ignored a redirect to " + m.Url + " without a join on its way");
        return;
    }
    std::string host;
    std::uint16_t port = 0;
    // Hops counts across servers until the join succeeds or fails, which stops servers that
    // redirect to each other endlessly. With a limit of 3, the fourth redirect fails the join.
    if (++follow_.Hops > kMaxRedirects || !ParseUrl(m.Url, host, port)) {
        engine::Log::Warning("net: redirect for room \"" + m.RoomName + "\" to \"" + m.Url +
                             "\" not followed");
        state_ = State::Master;
        follow_ = {};
        listener_->OnJoinRoomFailed(static_cast<std::int16_t>(ErrorCode::ServerUnavailable),
                                    "the server of the room cannot be reached");
        return;
    }
    engine::Log::Info("net: room \"" + m.RoomName + "\" is on " + m.Url + ": following");
    follow_.Request = *lastRequest_;
    // A redirect back to the home address does not count as away, so leaving that room needs no
    // reconnect.
    OpenTransport(host, port, !(host == home_.Host && port == home_.Port));
}

void Client::RepeatFollowedRequest() {
    ClientMessage request = std::move(*follow_.Request);
    // Cleared before sending, so a later welcome does not repeat the join. lastRequest_ still
    // holds a copy for a further redirect.
    follow_.Request.reset();
    state_ = State::Joining;
    SendMessage(request);
}

// Replaces the connection without telling the listener: the old one closes quietly.
void Client::OpenTransport(const std::string& host, std::uint16_t port, bool away) {
    if (transport_) {
        transport_->Close();
        retired_.push_back(std::move(transport_));
    }
    // Makes a Poll in progress stop handling events of the connection just replaced.
    ++generation_;
    away_ = away;
    inLobby_ = false;
    transport_ = std::make_unique<WsTransport>();
    // Must come before the nickname is sent, since SendMessage drops everything while the state is
    // Disconnected.
    state_ = State::Connecting;
    transport_->Open(host, port, "/");
    if (!nickName_.empty()) SendMessage(SetNickNameMsg{nickName_});
}

// A connection to a room's server that could not be made: back home, where the join fails.
bool Client::FallBackHome() {
    // Applies only while connecting to another server with a join waiting; a failure at home ends
    // the connection normally.
    if (!away_ || !follow_.Request || state_ != State::Connecting) return false;
    engine::Log::Warning("net: the server of room cannot be reached; back to " + home_.Host + ":" +
                         std::to_string(home_.Port));
    // Dropping the request keeps the home server's welcome from repeating the join and being
    // redirected again. FailOnWelcome makes that welcome report the failed join instead.
    follow_ = {};
    follow_.FailOnWelcome = true;
    OpenTransport(home_.Host, home_.Port, false);
    return true;
}

}  // namespace net
