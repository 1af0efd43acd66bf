/*
 * Turns the room service's lobby events into a cache of occupied rooms and passes each change on
 * to the room list. Reaching the master server leads to joining the lobby, whose updates then feed
 * OnRoomListUpdate. RoomCache is a vector searched by name, trading linear lookups for a stable
 * order.
 */
#include "game/rooms/lobby/connect_lobby.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/rooms/lobby/room_select_manager.h"
#include "net/client/room_client.h"

namespace game {

void RoomCache::Set(const std::string& name, const net::RoomInfo& room) {
    for (auto& [key, value] : entries_)
        if (key == name) {
            // Overwriting in place keeps the room's position; only a new name goes to the end.
            value = room;
            return;
        }
    entries_.emplace_back(name, room);
}

void RoomCache::Erase(const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first == name; });
}

// The pointer refers into the vector, so use it before the next Set or Erase.
const net::RoomInfo* RoomCache::Find(const std::string& name) const {
    for (auto& [key, value] : entries_)
        if (key == name) return &value;
    return nullptr;
}

void ConnectLobby::Start() {
    net::IRoomClient* client = net::CurrentRoomClient();
    if (!client) {
        engine::Log::Warning("ConnectLobby: no room client; the room list stays as designed");
        return;
    }
    client->OnConnectedToMaster.Subscribe([this] { OnConnectedToMaster(); }, this);
    client->OnRoomListUpdate.Subscribe(
        [this](const std::vector<net::RoomInfo>& rooms) { OnRoomListUpdate(rooms); }, this);
    // Connecting comes after both subscriptions so that no early event is lost.
    if (!client->IsConnected()) client->ConnectUsingSettings();
}

void ConnectLobby::OnConnectedToMaster() {
    if (auto* client = net::CurrentRoomClient()) client->JoinLobby();
}

void ConnectLobby::OnRoomListUpdate(const std::vector<net::RoomInfo>& roomList) {
    std::vector<std::string> deleteList;
    for (const net::RoomInfo& room : roomList) {
        if (room.PlayerCount >= 1) {
            cachedRoomList.Set(room.Name, room);
        } else {
            // RoomListUpdate removes rows only by this list, so a name erased from the cache must
            // also be reported here.
            deleteList.push_back(room.Name);
            cachedRoomList.Erase(room.Name);
        }
    }
    if (auto* manager = RoomSelectManager_.get())
        manager->RoomListUpdate(cachedRoomList, deleteList);
}

}  // namespace game
