// libFuzzer target for what a cluster node reads from Redis about the others: a status report
// and the length-prefixed pieces every stored value is made of. Another node's bytes may be
// damaged, cut short or written by a different version; reading them must neither crash nor
// make a row that breaks the status page's limits. Built and run by scripts/fuzz.sh with clang.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "net/cluster/node_report.h"
#include "net/cluster/pieces.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The pieces: each take moves forward, and a number reads back as it was written.
    std::string_view in = bytes, piece;
    while (net::cluster::Take(in, piece)) {
        if (piece.data() < bytes.data() || piece.data() + piece.size() > bytes.data() + size)
            Fail("a piece reaches outside the input");
        std::uint64_t number = 0;
        if (net::cluster::ToNumber(piece, number) && piece.front() != '0' &&
            std::to_string(number) != piece)
            Fail("a number does not read back as written");
    }

    // A report with a room listed beside it, as a node shows another on its status page.
    net::RoomInfo listed;
    listed.Name = "room";
    listed.PlayerCount = 3;
    listed.MaxPlayers = 20;
    const std::vector<const net::RoomInfo*> rooms{&listed};
    const net::NodeStatus node = net::cluster::NodeFromReport(bytes, "fallback", rooms, "city");
    if (node.RoomList.size() > net::StatusBoard::kMaxRooms) Fail("more rooms than a row holds");
    for (const auto& room : node.RoomList)
        if (room.Players + room.Inactive > 3) Fail("a room shows more players than it lists");
    if (node.Connections < 0 || node.Rooms < 0 || node.Players < 0 || node.LobbyMembers < 0)
        Fail("a negative total");
    // What this node would tell the others about that row reads again without trouble.
    net::cluster::NodeFromReport(net::cluster::EncodeNodeReport(node), "fallback", rooms, "city");
    return 0;
}
