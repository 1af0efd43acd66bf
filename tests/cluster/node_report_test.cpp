// A node's report for the others' status pages, read back beside its listings.
#include <gtest/gtest.h>

#include "net/cluster/node_report.h"

namespace net::cluster {
namespace {

// Without a city the property is left out altogether, which is how a room with no city reaches
// NodeFromReport.
RoomInfo Listing(std::string name, std::int32_t players, std::string city = "") {
    RoomInfo info;
    info.Name = std::move(name);
    info.PlayerCount = players;
    info.MaxPlayers = 8;
    if (!city.empty()) info.CustomProperties["CityName"] = city;
    return info;
}

TEST(NodeReportTest, TotalsAndRoomFiguresComeBackBesideTheListings) {
    NodeStatus local;
    local.Name = "node-b";
    local.Connections = 9;
    local.Rooms = 3;
    local.Players = 6;
    local.LobbyMembers = 2;
    // Comes back as 12.35 below: rates travel with two decimals.
    local.MessagesInPerSecond = 12.345;
    local.MessagesOutPerSecond = 40;
    local.RoomList = {{"Quay", "Kobe", 3, 1, 8, true, true, 0, 4.5},
                      {"Den", "Nara", 2, 0, 2, true, false, 0, 9},
                      {"Field", "", 1, 0, 8, true, true, 0, 0}};
    const std::string report = EncodeNodeReport(local);
    EXPECT_EQ(report.find("Den"), std::string::npos) << "an unlisted room is counted, not named";
    EXPECT_EQ(report.find("Field"), std::string::npos) << "a quiet room adds nothing";

    // Quay's listing says 4 while the report has 1 inactive, so the result must show 4 - 1 = 3
    // players.
    RoomInfo quay = Listing("Quay", 4, "Kobe"), field = Listing("Field", 1),
             gone = Listing("Old", 0);
    // The node's own status above has Field open. The closed flag expected below shows that this
    // detail is taken from the listing, not the report.
    field.IsOpen = false;
    gone.RemovedFromList = true;
    // Quay is passed last yet expected first, so the result does not follow the order of the
    // listings.
    const NodeStatus node = NodeFromReport(report, "id", {&field, &gone, &quay}, "CityName");
    EXPECT_EQ(node.Name, "node-b");
    EXPECT_EQ(node.Connections, 9);
    EXPECT_EQ(node.Rooms, 3);
    EXPECT_EQ(node.Players, 6);
    EXPECT_EQ(node.LobbyMembers, 2);
    EXPECT_DOUBLE_EQ(node.MessagesInPerSecond, 12.35);
    EXPECT_DOUBLE_EQ(node.MessagesOutPerSecond, 40);
    // Den is the one room of three not visible. It reaches the reader only through this count,
    // while Rooms still says 3.
    EXPECT_EQ(node.UnlistedRooms, 1);
    ASSERT_EQ(node.RoomList.size(), 2u) << "a removed listing is not a room";
    const RoomSummary& q = node.RoomList[0];
    EXPECT_EQ(q.Name, "Quay");
    EXPECT_EQ(q.City, "Kobe");
    EXPECT_EQ(q.Players, 3u) << "the listing counts the player away among its four";
    EXPECT_EQ(q.Inactive, 1u);
    EXPECT_EQ(q.MaxPlayers, 8u);
    EXPECT_DOUBLE_EQ(q.MessagesInPerSecond, 4.5);
    EXPECT_EQ(node.RoomList[1].Name, "Field");
    EXPECT_FALSE(node.RoomList[1].Open);
    EXPECT_EQ(node.RoomList[1].City, "");
}

// With no usable report the id stands in for the name, and the totals are summed from the
// listings: 2 rooms and 4 + 2 = 6 players.
TEST(NodeReportTest, AReportNotUnderstoodLeavesTheListingsToSpeak) {
    RoomInfo quay = Listing("Quay", 4, "Kobe");
    RoomInfo numbered = Listing("Pier", 2);
    numbered.CustomProperties["CityName"] = std::int64_t{7};  // not text: no city
    // The last two inputs start with a plausible name, node-b, yet the expected name is still
    // ab12: a report that breaks off or goes wrong partway is dropped whole, not used up to that
    // point.
    for (const std::string& report :
         {std::string(), std::string("garbage"), std::string("6:node-b1:9"),
          std::string("6:node-b1:91:31:61:21:01:01:0999999999:Quay1:11:1")}) {
        const NodeStatus node = NodeFromReport(report, "ab12", {&quay, &numbered}, "CityName");
        EXPECT_EQ(node.Name, "ab12") << report;
        EXPECT_EQ(node.Rooms, 2) << report;
        EXPECT_EQ(node.Players, 6) << report;
        ASSERT_EQ(node.RoomList.size(), 2u) << report;
        // No inactive figure is available to subtract, so the listing's 4 stands.
        EXPECT_EQ(node.RoomList[0].Players, 4u);
        EXPECT_EQ(node.RoomList[1].City, "");
    }
}

}  // namespace
}  // namespace net::cluster
