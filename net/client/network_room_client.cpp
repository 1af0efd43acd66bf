/*
 * Turns the game's requests into calls on client_ and the callbacks of client_ into events, with
 * checks and the handling of local objects around them. A new object first gets its view id from
 * client_ and is then built locally; a removed one goes through World().Destroy, and
 * OnOwnViewDestroyed passes the removal on. When the room or the connection ends, the views are
 * destroyed before the event is raised.
 */
#include "net/client/network_room_client.h"

#include <chrono>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace net {

NetworkRoomClient::NetworkRoomClient(engine::World& world, RoomClientSettings settings)
    : RoomClientBase(world), settings_(std::move(settings)), client_(this) {}

// client_ is a member and so outlives this body; clearing its listener first leaves it no pointer
// to a half-destroyed object.
NetworkRoomClient::~NetworkRoomClient() {
    client_.SetListener(nullptr);
}

bool NetworkRoomClient::ConnectUsingSettings() {
    return client_.Connect(settings_.Host, settings_.Port);
}

bool NetworkRoomClient::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                         const std::string& lobby,
                                         const std::vector<std::string>& expectedUsers) {
    // A true result means only that the request was handed over; the outcome comes later as
    // OnJoinedRoom or OnJoinRoomFailed.
    if (!client_.IsReady() || client_.IsInRoom()) {
        engine::Log::Warning("net: join-or-create \"" + roomName +
                             "\" ignored: not at the matchmaking server");
        return false;
    }
    client_.JoinOrCreateRoom(roomName, options, lobby, expectedUsers);
    return true;
}

void NetworkRoomClient::Disconnect() {
    if (!client_.IsConnected()) return;
    DestroyAllViews();
    client_.Disconnect();
}

engine::GameObject* NetworkRoomClient::Instantiate(const std::string& prefabName,
                                                   engine::Vector3 position,
                                                   engine::Quaternion rotation, std::uint8_t group,
                                                   const Array& data) {
    if (!client_.IsInRoom()) {
        engine::Log::Warning("net: cannot create \"" + prefabName + "\": not in a room");
        return nullptr;
    }
    // Checked before client_.Instantiate, so a name that cannot be built here never gets a view
    // id.
    if (!prefabs_.Has(prefabName)) {
        engine::Log::Error("net: cannot create \"" + prefabName +
                           "\": no networked object is registered under that name");
        return nullptr;
    }
    const Vector3 p{position.x, position.y, position.z};
    const Quaternion q{rotation.x, rotation.y, rotation.z, rotation.w};
    const std::int32_t viewId = client_.Instantiate(prefabName, p, q, group, data);
    if (viewId == 0) return nullptr;
    engine::GameObject* object =
        BuildObject({viewId, client_.LocalActor(), prefabName, p, q, group, data}, true);
    // The view id is already in use, so it is withdrawn when the local build fails; otherwise the
    // room would keep an object that its owner does not have.
    if (!object) client_.Destroy(viewId);
    return object;
}

void NetworkRoomClient::Destroy(engine::GameObject* object) {
    NetworkView* view = object ? object->GetComponent<NetworkView>() : nullptr;
    // A null object, one without a view and one owned by another player all end here with the same
    // warning.
    if (!view || !view->IsMine()) {
        engine::Log::Warning("net: only the owner removes a networked object; ignored");
        return;
    }
    World().Destroy(object);  // its OnDestroy tells the server
}

void NetworkRoomClient::OnOwnViewDestroyed(std::int32_t viewId) {
    if (client_.IsInRoom()) client_.Destroy(viewId);
}

Player NetworkRoomClient::LocalPlayer() const {
    return {client_.LocalActor(), client_.NickName(), true};
}

std::vector<Player> NetworkRoomClient::PlayerList() const {
    std::vector<Player> players;
    for (const auto& p : client_.Players()) players.push_back(ToPlayer(p));
    return players;
}

void NetworkRoomClient::SendRpc(NetworkView& view, RpcMode mode, const std::string& name,
                                const Array& args) {
    client_.SendRpc(view.ViewID(), mode, name, args);
}

void NetworkRoomClient::SendStream(NetworkView& view, std::uint8_t channel, const Array& values) {
    // Set again before each send because the answer can change while the game runs; 0 stands for
    // sending at once.
    client_.SetSendTicks(RunsInRealTime() ? settings_.SendTicksPerSecond : 0);
    client_.SendStream(view.ViewID(), channel, values);
}

// Frames stepped faster or slower than the clock (tests) send at once: the shared ticks
// are wall-clock instants and would hold their streams for many frames.
bool NetworkRoomClient::RunsInRealTime() {
    const double game = World().time().unscaledTime;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The ratio is taken over at least one second of wall time and its verdict kept until the next
    // sample. The first call has nothing to compare with, so it gets 0 and answers false. Later,
    // 1.5 s of game time over 1.25 s of wall time gives 1.2, which counts as real time, while 10 s
    // over 1.25 s gives 8 and does not.
    if (sampleWall_ == 0 || wall - sampleWall_ >= 1.0) {
        const double ratio = sampleWall_ == 0 ? 0 : (game - sampleGame_) / (wall - sampleWall_);
        realTime_ = ratio > 0.5 && ratio < 2;
        sampleWall_ = wall;
        sampleGame_ = game;
    }
    return realTime_;
}

void NetworkRoomClient::OnLeftRoom() {
    DestroyAllViews();
    IRoomClient::OnLeftRoom.Invoke();
}

// A view skips values equal to those it last sent, so without the resend an object at rest would
// send the newcomer nothing.
void NetworkRoomClient::OnPlayerEnteredRoom(const PlayerInfo& player) {
    ResendOwnStreams();  // the newcomer has none of our stream values yet
    IRoomClient::OnPlayerEnteredRoom.Invoke(ToPlayer(player));
}

void NetworkRoomClient::OnPlayerLeftRoom(const PlayerInfo& player) {
    IRoomClient::OnPlayerLeftRoom.Invoke(ToPlayer(player));
}

void NetworkRoomClient::OnDisconnected(DisconnectCause cause, const std::string&) {
    DestroyAllViews();
    IRoomClient::OnDisconnected.Invoke(cause);
}

}  // namespace net
