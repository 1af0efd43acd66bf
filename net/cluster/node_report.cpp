/*
 * Carries a node's status to other nodes as a flat run of pieces: the name, seven numbers, then a
 * name, rate and inactive count for some listed rooms. EncodeNodeReport writes it; NodeFromReport
 * parses it and joins it by room name with the listings, which supply the remaining room details.
 * Encoder and Parse must agree on the order, since pieces carry no labels.
 */
#include "net/cluster/node_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "net/cluster/pieces.h"

namespace net::cluster {
namespace {

// Rates travel as whole hundredths of a message per second.
std::string Hundredths(double rate) {
    // 1.5 becomes "150" and 0.004 becomes "0"; negative rates count as 0.
    return std::to_string(static_cast<std::uint64_t>(std::llround(std::max(0.0, rate) * 100)));
}

bool TakeNumber(std::string_view& in, std::uint64_t& out) {
    std::string_view piece;
    return Take(in, piece) && ToNumber(piece, out);
}

// Caps before the cast, so a huge value cannot turn negative.
std::int64_t Count(std::uint64_t v) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX));
}

struct RoomExtra {
    double Rate = 0;
    std::uint32_t Inactive = 0;
};

struct Report {
    NodeStatus Totals;
    std::unordered_map<std::string, RoomExtra> Rooms;
};

// On false, out may be partly filled, so the caller has to discard it. Rooms past kMaxRooms are
// ignored without failing, and for a repeated room the last entry wins.
bool Parse(std::string_view in, Report& out) {
    std::string_view name;
    std::uint64_t n[7];
    if (!Take(in, name) || name.empty()) return false;
    for (auto& v : n)
        if (!TakeNumber(in, v)) return false;
    NodeStatus& t = out.Totals;
    t.Name = name;
    t.Connections = Count(n[0]);
    t.Rooms = Count(n[1]);
    t.Players = Count(n[2]);
    t.LobbyMembers = Count(n[3]);
    t.MessagesInPerSecond = static_cast<double>(n[4]) / 100;
    t.MessagesOutPerSecond = static_cast<double>(n[5]) / 100;
    t.UnlistedRooms = Count(n[6]);
    while (!in.empty() && out.Rooms.size() < StatusBoard::kMaxRooms) {
        std::string_view room;
        std::uint64_t rate = 0, inactive = 0;
        if (!Take(in, room) || !TakeNumber(in, rate) || !TakeNumber(in, inactive)) return false;
        out.Rooms[std::string(room)] = {
            static_cast<double>(rate) / 100,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(inactive, 0xFFFFFFFF))};
    }
    return true;
}

RoomSummary Summary(const RoomInfo& info, const RoomExtra& extra, const std::string& cityProperty) {
    RoomSummary s;
    s.Name = info.Name;
    if (auto it = info.CustomProperties.find(cityProperty);
        it != info.CustomProperties.end() && it->second.IsString())
        s.City = it->second.AsString();
    // A listing counts the players away among its players.
    const auto all = static_cast<std::uint32_t>(std::max(0, info.PlayerCount));
    // Report and listing may disagree, so the cap keeps the subtraction from wrapping: 5 listed
    // with 2 inactive gives 3 players, 1 listed with 2 inactive gives 0.
    s.Inactive = std::min(extra.Inactive, all);
    s.Players = all - s.Inactive;
    s.MaxPlayers = info.MaxPlayers;
    s.Open = info.IsOpen;
    s.MessagesInPerSecond = extra.Rate;
    return s;
}

}  // namespace

std::string EncodeNodeReport(const NodeStatus& local) {
    std::string out;
    Put(out, local.Name);
    std::int64_t unlisted = local.UnlistedRooms;
    // Unlisted rooms in the list are not sent by name, so they are added to the count.
    for (const auto& r : local.RoomList) unlisted += r.Listed ? 0 : 1;
    for (std::int64_t v : {local.Connections, local.Rooms, local.Players, local.LobbyMembers})
        Put(out, std::to_string(std::max<std::int64_t>(0, v)));
    Put(out, Hundredths(local.MessagesInPerSecond));
    Put(out, Hundredths(local.MessagesOutPerSecond));
    Put(out, std::to_string(unlisted));
    for (const auto& r : local.RoomList) {
        // A room missing from the report reads back as zeros, so one with nothing to tell is left
        // out. The rate is tested after rounding, as it would be sent.
        if (!r.Listed || (r.Inactive == 0 && Hundredths(r.MessagesInPerSecond) == "0")) continue;
        Put(out, r.Name);
        Put(out, Hundredths(r.MessagesInPerSecond));
        Put(out, std::to_string(r.Inactive));
    }
    return out;
}

NodeStatus NodeFromReport(std::string_view report, const std::string& fallbackName,
                          const std::vector<const RoomInfo*>& listed,
                          const std::string& cityProperty) {
    Report parsed;
    const bool understood = Parse(report, parsed);
    NodeStatus node = understood ? std::move(parsed.Totals) : NodeStatus{};
    if (!understood) {
        // Entries read before the failure are dropped, so a broken report contributes nothing.
        parsed.Rooms.clear();
        node.Name = fallbackName;
    }
    std::vector<const RoomInfo*> rooms;
    for (const RoomInfo* r : listed)
        if (!r->RemovedFromList) rooms.push_back(r);
    // Fullest first; the name breaks ties, so equal rooms keep the same order whatever order they
    // came in.
    const auto fuller = [](const RoomInfo* a, const RoomInfo* b) {
        if (a->PlayerCount != b->PlayerCount) return a->PlayerCount > b->PlayerCount;
        return a->Name < b->Name;
    };
    const std::size_t n = std::min(StatusBoard::kMaxRooms, rooms.size());
    // Sorts just the n rooms that are kept.
    std::partial_sort(rooms.begin(), rooms.begin() + static_cast<std::ptrdiff_t>(n), rooms.end(),
                      fuller);
    node.RoomList.reserve(n);
    std::int64_t players = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto extra = parsed.Rooms.find(rooms[i]->Name);
        node.RoomList.push_back(Summary(
            *rooms[i], extra == parsed.Rooms.end() ? RoomExtra{} : extra->second, cityProperty));
        players += node.RoomList.back().Players;
    }
    // Without a usable report the totals come from the listings: Rooms counts all that are still
    // listed, Players just those in the kept list.
    if (!understood) {
        node.Rooms = static_cast<std::int64_t>(rooms.size());
        node.Players = players;
    }
    return node;
}

}  // namespace net::cluster
