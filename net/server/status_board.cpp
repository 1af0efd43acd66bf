#include "net/server/status_board.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

namespace net {
namespace {

nlohmann::json ToJson(const RoomSummary& r) {
    return {{"name", r.Name},
            {"city", r.City},
            {"players", r.Players},
            {"inactive", r.Inactive},
            {"max_players", r.MaxPlayers},
            {"open", r.Open},
            {"messages_in_per_second", r.MessagesInPerSecond}};
}

nlohmann::json ToJson(const NodeStatus& n, bool local) {
    nlohmann::json rooms = nlohmann::json::array();
    std::int64_t unlisted = n.UnlistedRooms;
    for (const auto& r : n.RoomList) {
        // A room kept out of the lobby is found by its name alone: the page does not give it away.
        if (r.Listed)
            rooms.push_back(ToJson(r));
        else
            ++unlisted;
    }
    return {{"name", n.Name},
            {"local", local},
            {"connections", n.Connections},
            {"rooms", n.Rooms},
            {"players", n.Players},
            {"lobby_members", n.LobbyMembers},
            {"messages_in_per_second", n.MessagesInPerSecond},
            {"messages_out_per_second", n.MessagesOutPerSecond},
            {"unlisted_rooms", unlisted},
            {"room_list", std::move(rooms)}};
}

}  // namespace

double StatusClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const NodeStatus& StatusBoard::Local(const RoomService& service, double now) {
    if (takenAt_ >= 0 && now - takenAt_ < kRefreshSeconds) return local_;
    const ServerMetrics& m = service.Metrics();
    const std::uint64_t in = m.MessagesIn.Value(), out = m.MessagesOut.Value();
    const double interval = takenAt_ >= 0 && now > takenAt_ ? now - takenAt_ : 0;
    if (interval > 0) {
        local_.MessagesInPerSecond = static_cast<double>(in - lastIn_) / interval;
        local_.MessagesOutPerSecond = static_cast<double>(out - lastOut_) / interval;
    }
    lastIn_ = in;
    lastOut_ = out;
    takenAt_ = now;
    local_.Name = localNode_;
    local_.Connections = m.WebSocketConnections.Value();
    local_.Rooms = static_cast<std::int64_t>(service.RoomCount());
    local_.LobbyMembers = m.LobbyMembers.Value();
    local_.RoomList = service.SummarizeRooms(kMaxRooms);
    // A room's rate against its count at the last look; a room new since then starts at 0.
    std::map<std::string, std::uint64_t> roomIn;
    for (auto& r : local_.RoomList) {
        auto last = lastRoomIn_.find(r.Name);
        if (interval > 0 && last != lastRoomIn_.end() && r.MessagesIn >= last->second)
            r.MessagesInPerSecond = static_cast<double>(r.MessagesIn - last->second) / interval;
        roomIn.emplace(r.Name, r.MessagesIn);
    }
    lastRoomIn_ = std::move(roomIn);
    local_.Players = 0;
    for (const auto& r : local_.RoomList) local_.Players += r.Players;
    // Past the listed rooms the tick's gauge holds the count.
    if (local_.RoomList.size() == kMaxRooms) local_.Players = m.Players.Value();
    return local_;
}

void StatusBoard::SetRemote(const std::string& key, NodeStatus status, double now) {
    if (key.empty()) return;
    remotes_[key] = Remote{std::move(status), now};
}

std::string StatusBoard::Json(const RoomService& service, double now) {
    nlohmann::json nodes = nlohmann::json::array();
    nodes.push_back(ToJson(Local(service, now), true));
    std::vector<const NodeStatus*> others;
    for (auto it = remotes_.begin(); it != remotes_.end();) {
        if (now - it->second.Seen > kNodeTimeoutSeconds) {
            it = remotes_.erase(it);
            continue;
        }
        others.push_back(&it->second.Status);
        ++it;
    }
    // By name, so the rows keep their places; a cluster's keys are random ids.
    std::stable_sort(others.begin(), others.end(),
                     [](const NodeStatus* a, const NodeStatus* b) { return a->Name < b->Name; });
    for (const NodeStatus* n : others) nodes.push_back(ToJson(*n, false));
    // Names are the clients' own text: anything that is not UTF-8 is replaced, never passed on.
    return nlohmann::json{{"nodes", std::move(nodes)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace net
