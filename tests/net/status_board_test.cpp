// The status page's data: this node first, other nodes as a cluster reports them, and nothing
// that is not the page's to show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_client.h"
#include "net/server/status_board.h"
#include "net_test_util.h"

namespace net::test {
namespace {

NodeStatus Remote(std::string name, std::vector<RoomSummary> rooms = {}) {
    NodeStatus n;
    n.Name = std::move(name);
    // Must come before the move on the next line, which would leave `rooms` empty and the count at
    // 0.
    n.Rooms = static_cast<std::int64_t>(rooms.size());
    n.RoomList = std::move(rooms);
    return n;
}

TEST(StatusBoardTest, OtherNodesJoinTheListAndDropOffWhenSilent) {
    RoomService service(ServerConfig{});
    StatusBoard board("node-a");
    // The last argument is the time of the report in seconds. In each room the fourth value is the
    // inactive count and the final flag says whether the room is listed.
    board.SetRemote("b",
                    Remote("node-b", {{"Quay", "Kobe", 3, 1, 10, true, true},
                                      {"Hidden", "Nara", 2, 0, 2, true, false}}),
                    100);
    board.SetRemote("c", Remote("node-c"), 100);
    board.DropRemote("c");  // gone from its cluster: off at once
    // One second after the reports, so node-b is still fresh and node-c is missing because of
    // DropRemote, not because of its age.
    auto json = nlohmann::json::parse(board.Json(service, 101));
    ASSERT_EQ(json["nodes"].size(), 2u);
    EXPECT_EQ(json["nodes"][0]["name"], "node-a");
    EXPECT_TRUE(json["nodes"][0]["local"]);
    const auto& b = json["nodes"][1];
    EXPECT_EQ(b["name"], "node-b");
    EXPECT_FALSE(b["local"]);
    ASSERT_EQ(b["room_list"].size(), 1u) << "an unlisted room is counted, not named";
    EXPECT_EQ(b["room_list"][0]["city"], "Kobe");
    EXPECT_EQ(b["room_list"][0]["inactive"], 1);
    EXPECT_EQ(b["unlisted_rooms"], 1);
    // Searches the raw text rather than one field, so the hidden name can't slip out anywhere in
    // the document.
    EXPECT_EQ(board.Json(service, 101).find("Hidden"), std::string::npos);

    // One second past the timeout, counted from the report at 100. The board's own node has no
    // such report and stays.
    json = nlohmann::json::parse(board.Json(service, 100 + StatusBoard::kNodeTimeoutSeconds + 1));
    EXPECT_EQ(json["nodes"].size(), 1u) << "a node that stopped reporting is taken off";
}

TEST(StatusBoardTest, NamesThatAreNotUtf8AreReplacedNotPassedOn) {
    RoomService service(ServerConfig{});
    StatusBoard board("node-a");
    // Three kinds of invalid UTF-8: an overlong encoding, a byte that can't occur at all, and an
    // encoded surrogate. They are spread over node name, room name and city, so each field is
    // covered.
    board.SetRemote("x", Remote("node-\xC0\x80", {{"R\xFF", "\xED\xA0\x80", 1, 0, 0, true, true}}),
                    0);
    const std::string text = board.Json(service, 0);
    EXPECT_TRUE(nlohmann::json::accept(text));
    // These three bytes are U+FFFD, the replacement character, so the bad bytes were substituted
    // and not just removed.
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
}

class StatusPageTest : public LoopbackTest {};

TEST_F(StatusPageTest, TheServerListsItsRoomsAndTheNodesReportedToIt) {
    ServerConfig config;
    config.NodeName = "node-a";
    StartServer(config);
    RoomOptions options;
    options.MaxPlayers = 4;
    // The city shown on the page comes from this custom room property; RoomOptions has no city set
    // elsewhere here.
    options.CustomRoomProperties["CityName"] = std::string("Sendai");
    Join("Star festival", "a", options);
    // The second join enters the existing room, hence one room and two players below.
    Join("Star festival", "b", options);
    server_->UpdateNode(Remote("node-b", {{"Quay", "Kobe", 3, 0, 10, true, true}}));
    server_->UpdateNode(Remote("node-a"));  // a report under this node's own name: not another

    const Reply page = Get(port_, "/status");
    EXPECT_EQ(page.Status, 200);
    EXPECT_TRUE(HasHeader(page, "Content-Type: text/html; charset=utf-8"));
    for (const char* asset : {"/status/status.css", "/status/status.js"})
        EXPECT_EQ(Get(port_, asset).Status, 200) << asset;

    const auto json = nlohmann::json::parse(Get(port_, "/status/nodes.json").Body);
    // Two nodes, although two reports were made: the one named node-a must neither add an entry
    // nor replace the live local data.
    ASSERT_EQ(json["nodes"].size(), 2u);
    const auto& local = json["nodes"][0];
    EXPECT_EQ(local["name"], "node-a");
    EXPECT_EQ(local["players"], 2);
    ASSERT_EQ(local["room_list"].size(), 1u);
    EXPECT_EQ(local["room_list"][0]["name"], "Star festival");
    EXPECT_EQ(local["room_list"][0]["city"], "Sendai");
    EXPECT_EQ(local["room_list"][0]["max_players"], 4);
    EXPECT_EQ(json["nodes"][1]["room_list"][0]["name"], "Quay");
    EXPECT_EQ(server_->LocalStatus().Players, 2);

    // The room's own rate of messages, between two looks at it.
    Player& talker = *players_[0];
    (void)server_->LocalStatus();
    for (int i = 0; i < 20; ++i) talker.Net.Ping(i);
    EXPECT_TRUE(WaitFor([&] {
        const NodeStatus status = server_->LocalStatus();
        // The empty check guards the index. Each retry is another look, so the rate has to show as
        // positive in one of them.
        return !status.RoomList.empty() && status.RoomList[0].MessagesInPerSecond > 0;
    })) << "the room's rate never rose";

    ServerConfig closed;
    closed.ServeStatus = false;
    // A second server on its own port, since the first is still running. The one switch turns off
    // the page, its data and /metrics alike.
    Server quiet(closed);
    const auto port = quiet.Start("127.0.0.1", 0);
    for (const char* path : {"/status", "/metrics", "/status/nodes.json"})
        EXPECT_EQ(Get(port, path).Status, 404) << path;
}

}  // namespace
}  // namespace net::test
