// What the room service shows an operator: the gauges of its metrics and the rooms of the
// status page. Both walk every room, so they run on the service's tick or on request, never per
// message.
#include <algorithm>

#include "net/server/room.h"
#include "net/server/room_service.h"

namespace net {

// Counts from scratch and uses Set, so a gauge can't drift from the rooms the way a running tally
// could. Active and inactive players go to separate gauges.
void RoomService::PublishGauges() {
    std::int64_t players = 0, inactive = 0, lobbyMembers = 0;
    for (const auto& [name, room] : rooms_) {
        players += static_cast<std::int64_t>(room->Members.size());
        inactive += static_cast<std::int64_t>(room->Inactive.size());
    }
    for (const auto& [name, members] : lobbies_)
        lobbyMembers += static_cast<std::int64_t>(members.size());
    metrics_.Rooms.Set(static_cast<std::int64_t>(rooms_.size()));
    metrics_.Players.Set(players);
    metrics_.InactivePlayers.Set(inactive);
    metrics_.LobbyMembers.Set(lobbyMembers);
}

// Sorts pointers and fills summaries for the first n rooms alone, so strings are copied just for
// rooms that are returned. MessagesInPerSecond stays 0 here.
std::vector<RoomSummary> RoomService::SummarizeRooms(std::size_t max) const {
    std::vector<const Room*> rooms;
    rooms.reserve(rooms_.size());
    for (const auto& [name, room] : rooms_) rooms.push_back(room.get());
    // Equal counts go by name, as the hash map's own order is arbitrary and may change. Rooms c
    // with 4 players, b with 9 and a with 9, asked for at most 2, give a, then b.
    const auto fuller = [](const Room* a, const Room* b) {
        if (a->PlayerCount() != b->PlayerCount()) return a->PlayerCount() > b->PlayerCount();
        return a->Name < b->Name;
    };
    // partial_sort's middle must not pass the end: a max of 10 with 3 rooms gives 3, and a max of
    // 0 gives an empty list.
    const std::size_t n = std::min(max, rooms.size());
    std::partial_sort(rooms.begin(), rooms.begin() + static_cast<std::ptrdiff_t>(n), rooms.end(),
                      fuller);
    std::vector<RoomSummary> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Room& room = *rooms[i];
        RoomSummary s;
        s.Name = room.Name;
        const auto& props = room.Options.CustomRoomProperties;
        // City stays empty when the room lacks the property or holds something other than a string
        // there.
        if (auto it = props.find(config_.StatusCityProperty);
            it != props.end() && it->second.IsString())
            s.City = it->second.AsString();
        s.Players = static_cast<std::uint32_t>(room.Members.size());
        s.Inactive = static_cast<std::uint32_t>(room.Inactive.size());
        s.MaxPlayers = room.Options.MaxPlayers;
        s.Open = room.Options.IsOpen;
        s.Listed = room.Options.IsVisible;
        s.MessagesIn = room.MessagesIn;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace net
