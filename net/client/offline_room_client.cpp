/*
 * Plays the part of the server for a single local player. Requests change the connection, lobby
 * and room state at once, while their events go through Later and are raised from Poll, so callers
 * see the same request-then-event order as on a network. Instantiate numbers and builds objects
 * directly, and calls are routed back to the local views. The steps must run in order: connect,
 * optionally join the lobby, then join a room.
 */
#include "net/client/offline_room_client.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace net {

bool OfflineRoomClient::ConnectUsingSettings() {
    if (connected_) return false;
    connected_ = true;
    Later([this] { OnConnectedToMaster.Invoke(); });
    return true;
}

void OfflineRoomClient::JoinLobby() {
    if (!connected_ || inRoom_) return;
    inLobby_ = true;
    Later([this] {
        OnJoinedLobby.Invoke();
        OnRoomListUpdate.Invoke({});  // the offline room is nobody else's to list
    });
}

bool OfflineRoomClient::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                         const std::string&, const std::vector<std::string>&) {
    if (!connected_ || inRoom_) {
        engine::Log::Warning("net: join-or-create \"" + roomName +
                             "\" ignored: not at the matchmaking stage");
        return false;
    }
    // Set before the event is queued, so a second join is refused even if Poll has not yet run.
    inRoom_ = true;
    inLobby_ = false;
    roomName_ = roomName;
    roomProps_ = options.CustomRoomProperties;
    // Numbering restarts with each room; LeaveRoom and Disconnect have destroyed the previous
    // room's views by then.
    nextViewNumber_ = 1;
    Later([this] { OnJoinedRoom.Invoke(); });
    return true;
}

void OfflineRoomClient::LeaveRoom() {
    if (!inRoom_) return;
    inRoom_ = false;
    roomName_.clear();
    roomProps_.clear();
    DestroyAllViews();
    // Leaving leads back to the matchmaking stage, so the connected event follows the left-room
    // event in the same Poll.
    Later([this] {
        OnLeftRoom.Invoke();
        OnConnectedToMaster.Invoke();
    });
}

void OfflineRoomClient::Disconnect() {
    if (!connected_) return;
    connected_ = inRoom_ = inLobby_ = false;
    roomName_.clear();
    roomProps_.clear();
    DestroyAllViews();
    // Undelivered events belong to the ended connection and are dropped. The new generation also
    // stops a Poll that is running now, whose batch is no longer in queue_. OnDisconnected is
    // queued last, or the clear would remove it too.
    queue_.clear();
    ++generation_;
    Later([this] { OnDisconnected.Invoke(DisconnectCause::ClientRequest); });
}

engine::GameObject* OfflineRoomClient::Instantiate(const std::string& prefabName,
                                                   engine::Vector3 position,
                                                   engine::Quaternion rotation, std::uint8_t group,
                                                   const Array& data) {
    if (!inRoom_) {
        engine::Log::Warning("net: cannot create \"" + prefabName + "\": not in a room");
        return nullptr;
    }
    // The first object in a room gets kLocalActor * kViewIdsPerActor + 1, the second + 2, and so
    // on.
    const std::int32_t viewId = kLocalActor * kViewIdsPerActor + nextViewNumber_++;
    return BuildObject({viewId,
                        kLocalActor,
                        prefabName,
                        {position.x, position.y, position.z},
                        {rotation.x, rotation.y, rotation.z, rotation.w},
                        group,
                        data},
                       true);
}

void OfflineRoomClient::Destroy(engine::GameObject* object) {
    // No ownership test is needed, since the local player creates all objects here; null or an
    // object without a view is ignored silently.
    if (object && object->GetComponent<NetworkView>()) World().Destroy(object);
}

std::vector<Player> OfflineRoomClient::PlayerList() const {
    if (!inRoom_) return {};
    return {LocalPlayer()};
}

void OfflineRoomClient::SetRoomProperties(const Properties& props) {
    if (!IsInRoom()) return;
    // props is copied because the caller's reference may be gone when Poll runs this. Until then
    // roomProps_ keeps its old values. A nil value removes its key, yet handlers still see it in
    // props.
    Later([this, props] {
        for (const auto& [key, value] : props) {
            if (value.IsNil())
                roomProps_.erase(key);
            else
                roomProps_[key] = value;
        }
        OnRoomPropertiesChanged.Invoke(props);
    });
}

void OfflineRoomClient::SendRpc(NetworkView& view, RpcMode mode, const std::string& name,
                                const Array& args) {
    RpcEventMsg call{view.ViewID(), kLocalActor, name, args};
    // In this mode the handlers run before SendRpc returns; in the others they wait for a Poll.
    if (mode == RpcMode::AllLocalFirst) return RouteRpc(call);
    Later([this, call = std::move(call)] { RouteRpc(call); });
}

void OfflineRoomClient::Poll() {
    const std::uint64_t generation = generation_;
    // Events queued while these run wait for the next Poll, as they would on the network.
    auto events = std::move(queue_);
    // A moved-from container has no guaranteed content, so it is emptied explicitly before events
    // add to it.
    queue_.clear();
    for (auto& event : events) {
        event();
        // If the second of five events calls Disconnect, the last three are skipped and
        // OnDisconnected comes with the next Poll.
        if (generation != generation_) break;
    }
}

}  // namespace net
