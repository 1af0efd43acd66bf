#include "net/server/room.h"

#include <algorithm>

namespace net {

bool TokenBucket::Take(double amount, double now) {
    tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    last_ = now;
    tokens_ -= amount;
    return tokens_ >= 0;
}

NetObject* Room::FindObject(std::int32_t viewId) {
    auto it = byViewId_.find(viewId);
    return it == byViewId_.end() ? nullptr : &it->second->second;
}

void Room::AddObject(NetObject object) {
    const std::int32_t viewId = object.Created.ViewId;
    byViewId_[viewId] = objects_.emplace(nextSequence_++, std::move(object)).first;
}

void Room::RemoveObject(std::int32_t viewId) {
    auto it = byViewId_.find(viewId);
    if (it == byViewId_.end()) return;
    KeptCount -= it->second->second.Kept.size();
    objects_.erase(it->second);
    byViewId_.erase(it);
}

RoomInfo Room::Info(bool removed) const {
    RoomInfo info;
    info.Name = Name;
    info.PlayerCount = removed ? 0 : static_cast<std::int32_t>(PlayerCount());
    info.MaxPlayers = Options.MaxPlayers;
    info.IsOpen = Options.IsOpen;
    info.IsVisible = Options.IsVisible;
    info.RemovedFromList = removed;
    for (const auto& key : Options.CustomRoomPropertiesForLobby) {
        auto it = Options.CustomRoomProperties.find(key);
        if (it != Options.CustomRoomProperties.end()) info.CustomProperties[key] = it->second;
    }
    return info;
}

std::vector<PlayerInfo> Room::Players() const {
    std::vector<PlayerInfo> players;
    players.reserve(PlayerCount());
    for (const Peer* p : Members) players.push_back({p->Actor, p->NickName});
    for (const auto& [actor, p] : Inactive) players.push_back({actor, p.NickName});
    // Actor numbers are handed out in joining order and never reused.
    std::sort(players.begin(), players.end(), [](const PlayerInfo& a, const PlayerInfo& b) { return a.ActorNumber < b.ActorNumber; });
    return players;
}

}  // namespace net
