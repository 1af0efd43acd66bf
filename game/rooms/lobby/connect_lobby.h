#pragma once
// ConnectLobby: connects the title scene to the room service, enters the default lobby and
// keeps the listed rooms. The lobby sends the full list first and then only changes, so this
// cache, not the last update, is what the room list shows.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "net/protocol/messages.h"

namespace game {

class RoomSelectManager;

// Room name to the service's room record, in the order rooms were first listed.
class RoomCache {
public:
    using Entry = std::pair<std::string, net::RoomInfo>;
    void Set(const std::string& name, const net::RoomInfo& room);
    void Erase(const std::string& name);
    const net::RoomInfo* Find(const std::string& name) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

class ConnectLobby : public engine::Component {
public:
    RoomCache cachedRoomList;
    engine::Ref<RoomSelectManager> RoomSelectManager_;

    void Start() override;

    // The lobby's changed rooms: a room with players is stored (added or replaced), one with
    // none is dropped and reported for deletion. Only the player count decides.
    void OnRoomListUpdate(const std::vector<net::RoomInfo>& roomList);
    void OnConnectedToMaster();
};

}  // namespace game
