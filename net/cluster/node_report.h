#pragma once
// What a node tells the others for their status pages, beside its room listings: its totals and
// the two figures a listing lacks, each room's rate of messages and its players away. The rooms
// themselves (name, city, players, fill) come from the listings every node holds already, so the
// report stays small: rooms with neither figure are left out of it.

#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/messages.h"
#include "net/server/status_board.h"

namespace net::cluster {

// This node's status page row as a byte string; unlisted rooms are counted, never named.
std::string EncodeNodeReport(const NodeStatus& local);

// Another node's row from its report and its listed rooms, the fullest first. A report that is
// missing or not understood leaves the totals to the listings and the name to `fallbackName`.
// `cityProperty`: the listed room property shown as the room's city.
NodeStatus NodeFromReport(std::string_view report, const std::string& fallbackName,
                          const std::vector<const RoomInfo*>& listed,
                          const std::string& cityProperty);

}  // namespace net::cluster
