// Servers sharing rooms and lobby through Redis, as real processes on loopback.
#include "tests/cluster/cluster_fixture.h"

#include <nlohmann/json.hpp>

#include "tests/net/http_client.h"

namespace net::test {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Millis(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A call all via server on the sender's own new object; true once every `hearers` has it.
void Say(Player& from, const std::string& what) {
    const std::int32_t id = from.Net.Instantiate("Sparkler", {}, {});
    ASSERT_NE(id, 0);
    from.Net.SendRpc(id, RpcMode::AllViaServer, what, {});
}

bool Heard(const Player& p, const std::string& what) {
    const auto names = p.Seen.CallNames();
    return std::find(names.begin(), names.end(), what) != names.end();
}

// The node called `name` on the status page data the node on `port` serves; null if absent.
nlohmann::json NodeOnPage(std::uint16_t port, const std::string& name,
                          std::string* text = nullptr) {
    const Reply reply = Get(port, "/status/nodes.json");
    if (text) *text = reply.Body;
    const auto json = nlohmann::json::parse(reply.Body, nullptr, false);
    if (json.is_discarded()) return nullptr;
    for (const auto& node : json["nodes"])
        if (node["name"] == name) return node;
    return nullptr;
}

TEST_F(ClusterTest, OneLobbyAcrossNodesFullPageThenChanges) {
    for (int i = 0; i < 3; ++i) StartNode();
    Join(0, "Tokyo room", "A#B/Aoi", ListedRoom("東京"));
    Join(1, "Paris room", "A#B/Ban", ListedRoom("パリ"));
    Player& early = Lobby(2, "early");
    ASSERT_TRUE(
        WaitFor([&] { return Listed(early, "Tokyo room") && Listed(early, "Paris room"); }));

    // A late joiner gets every node's rooms in its first, full page.
    Player& late = Lobby(2, "late");
    ASSERT_TRUE(late.Seen.RoomLists.front().Full);
    const auto page = LobbyOf(late.Seen);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page.at("Tokyo room").PlayerCount, 1);
    EXPECT_EQ(page.at("Tokyo room").MaxPlayers, 20);
    EXPECT_EQ(page.at("Paris room").CustomProperties.at("CityName").AsString(), "パリ");

    // Changes on other nodes follow within a second: a new room, a second player, a room gone.
    const auto t0 = Clock::now();
    Player& second = Join(0, "Tokyo room", "A#B/Chi");
    Join(1, "Rome room", "A#B/Dai", ListedRoom("ローマ"));
    ASSERT_TRUE(WaitFor([&] {
        return Listed(late, "Rome room") && LobbyOf(late.Seen)["Tokyo room"].PlayerCount == 2;
    }));
    EXPECT_LT(Millis(Clock::now() - t0), 1000);
    second.Net.Disconnect();
    for (auto& p : players_)
        if (p->Net.RoomName() == "Paris room") p->Net.LeaveRoom();
    ASSERT_TRUE(WaitFor([&] {
        return !Listed(late, "Paris room") && LobbyOf(late.Seen)["Tokyo room"].PlayerCount == 1;
    })) << "Paris listed: "
        << Listed(late, "Paris room")
        << ", Tokyo players: " << LobbyOf(late.Seen)["Tokyo room"].PlayerCount;
    EXPECT_TRUE(Listed(early, "Rome room"));
}

TEST_F(ClusterTest, CreateRaceOnTwoNodesYieldsOneRoom) {
    StartNode();
    StartNode();
    std::vector<std::pair<Player*, Player*>> pairs;
    for (int i = 0; i < 10; ++i)
        pairs.emplace_back(&Connect(0, "one" + std::to_string(i)),
                           &Connect(1, "two" + std::to_string(i)));
    // Both requests for each name leave before either answer is read.
    for (int i = 0; i < 10; ++i) {
        pairs[i].first->Net.JoinOrCreateRoom("race " + std::to_string(i), ListedRoom("東京"));
        pairs[i].second->Net.JoinOrCreateRoom("race " + std::to_string(i), ListedRoom("東京"));
    }
    ASSERT_TRUE(WaitFor([&] {
        for (auto [a, b] : pairs)
            if (a->Net.Players().size() != 2 || b->Net.Players().size() != 2) return false;
        return true;
    })) << "some pair did not meet in one room";
    for (auto [a, b] : pairs) {
        EXPECT_EQ(a->Net.RoomName(), b->Net.RoomName());
        EXPECT_NE(a->Net.IsAway(), b->Net.IsAway())
            << "exactly one of the two was sent to the other's node";
    }
}

TEST_F(ClusterTest, PlayerOnAnotherNodeIsRedirectedTalksAndComesHome) {
    StartNode();
    StartNode();
    RoomOptions options = ListedRoom("東京");
    options.MaxPlayers = 2;
    Player& host = Join(0, "Meet", "A#B/Aoi", options);
    Player& guest = Join(1, "Meet", "A#B/Ban");
    EXPECT_TRUE(guest.Net.IsAway());
    ASSERT_EQ(guest.Net.Players().size(), 2u);
    EXPECT_EQ(guest.Net.Players()[0].NickName, "A#B/Aoi");
    // The guest's listener saw no second welcome: nothing but the join's outcome.
    EXPECT_EQ(std::count(guest.Seen.Events.begin(), guest.Seen.Events.end(), "master"), 1);

    Say(guest, "from guest");
    Say(host, "from host");
    ASSERT_TRUE(WaitFor([&] { return Heard(host, "from guest") && Heard(guest, "from host"); }));

    // The room's limit holds across nodes: a third player is refused as full.
    Player& third = Connect(1, "A#B/Chi");
    third.Net.JoinOrCreateRoom("Meet", ListedRoom("東京"));
    ASSERT_TRUE(WaitFor([&] { return !third.Seen.JoinFailures.empty(); }));
    EXPECT_EQ(third.Seen.JoinFailures[0].Code, static_cast<std::int16_t>(ErrorCode::RoomFull));
    EXPECT_TRUE(third.Net.IsAway()) << "refused by the room's own node";

    // Leaving brings the guest back to its own node, where the lobby shows the room.
    guest.Net.LeaveRoom();
    ASSERT_TRUE(WaitFor([&] {
        return std::count(guest.Seen.Events.begin(), guest.Seen.Events.end(), "master") == 2;
    }));
    EXPECT_FALSE(guest.Net.IsAway());
    guest.Net.JoinLobby();
    ASSERT_TRUE(WaitFor(
        [&] { return Listed(guest, "Meet") && LobbyOf(guest.Seen)["Meet"].PlayerCount == 1; }));
}

TEST_F(ClusterTest, RejoinThroughAnotherNodeWithTheRoomsSecret) {
    StartNode();
    StartNode();
    RoomOptions options = ListedRoom("東京");
    options.PlayerTtl = 10000;
    Player& host = Join(0, "Keeps", "A#B/Aoi", options);
    Player& guest = Join(1, "Keeps", "A#B/Ban", options);
    ASSERT_TRUE(guest.Net.IsAway());
    const Client::RoomTicket ticket = guest.Net.LastRoom();
    ASSERT_EQ(ticket.Secret.size(), 32u);
    guest.Net.Disconnect();  // its connection is gone; the room keeps its place
    ASSERT_TRUE(WaitFor([&] { return host.Net.IsPlayerInactive(ticket.Actor); }));

    Player& wrong = Connect(1, "");
    wrong.Net.RejoinRoom("Keeps", ticket.Actor, std::string(32, '0'));
    ASSERT_TRUE(WaitFor([&] { return !wrong.Seen.JoinFailures.empty(); }));
    EXPECT_EQ(wrong.Seen.JoinFailures[0].Code, static_cast<std::int16_t>(ErrorCode::RejoinRefused));

    Player& back = Connect(1, "");
    back.Net.RejoinRoom("Keeps", ticket.Actor, ticket.Secret);
    ASSERT_TRUE(
        WaitFor([&] { return back.Seen.Joined && !host.Net.IsPlayerInactive(ticket.Actor); }));
    EXPECT_TRUE(back.Net.IsAway());
    EXPECT_EQ(back.Net.LocalActor(), ticket.Actor);
    EXPECT_EQ(back.Net.NickName(), "A#B/Ban");
}

TEST_F(ClusterTest, UnreachableRoomServerFailsTheJoinBackHome) {
    StartNode("ws://127.0.0.1:" + std::to_string(FreePort()) + "/");  // nobody listens there
    StartNode();
    Join(0, "Behind a wall", "A#B/Aoi");
    Player& guest = Connect(1, "A#B/Ban");
    guest.Net.JoinOrCreateRoom("Behind a wall", ListedRoom("東京"));
    ASSERT_TRUE(WaitFor([&] { return !guest.Seen.JoinFailures.empty(); }));
    EXPECT_EQ(guest.Seen.JoinFailures[0].Code,
              static_cast<std::int16_t>(ErrorCode::ServerUnavailable));
    EXPECT_TRUE(guest.Net.IsReady());
    EXPECT_FALSE(guest.Net.IsAway());
    EXPECT_FALSE(guest.Seen.Disconnected);
    // Still at the matchmaking stage of its own node: another room works.
    guest.Net.JoinOrCreateRoom("Open field", ListedRoom("東京"));
    EXPECT_TRUE(WaitFor([&] { return guest.Seen.Joined; }));
}

TEST_F(ClusterTest, KilledNodesRoomsLeaveTheLobbyOnTime) {
    StartNode();
    StartNode();
    Player& doomed = Join(1, "Doomed", "A#B/Aoi");
    Player& watcher = Lobby(0);
    ASSERT_TRUE(WaitFor([&] { return Listed(watcher, "Doomed"); }));
    const auto t0 = Clock::now();
    KillNode(1, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Listed(watcher, "Doomed") && doomed.Seen.Disconnected; }));
    EXPECT_LE(Millis(Clock::now() - t0), 5000);
    // The name is free again, on the surviving node.
    Player& again = Join(0, "Doomed", "A#B/Ban");
    EXPECT_FALSE(again.Net.IsAway());
}

TEST_F(ClusterTest, RedisRestartedUnderLiveRoomsLosesNone) {
    StartNode();
    StartNode();
    Player& a1 = Join(0, "Left", "A#B/Aoi");
    Player& a2 = Join(1, "Left", "A#B/Ban");  // redirected to node 0
    Player& b1 = Join(1, "Right", "A#B/Chi");
    Player& watcher = Lobby(0);
    ASSERT_TRUE(WaitFor([&] { return Listed(watcher, "Left") && Listed(watcher, "Right"); }));

    StopRedis(SIGKILL);
    // Rooms carry on without Redis, and the lobby keeps what it knew.
    Say(a2, "while away");
    ASSERT_TRUE(WaitFor([&] { return Heard(a1, "while away"); }));
    EXPECT_TRUE(Listed(watcher, "Right"));
    Player& alone = Join(0, "Made offline", "A#B/Dai");
    EXPECT_FALSE(alone.Net.IsAway());

    StartRedis();  // empty: everything is written again by the nodes
    Player& fresh = Lobby(1, "fresh");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Listed(fresh, "Left") && Listed(fresh, "Right") && Listed(fresh, "Made offline");
        },
        std::chrono::seconds(8)));
    // The claims are back too: a join on the other node is sent to the room's own.
    Player& late = Join(1, "Left", "A#B/Eri");
    EXPECT_TRUE(late.Net.IsAway());
    EXPECT_EQ(late.Net.Players().size(), 3u);
    Say(b1, "after");
    Say(late, "late hello");
    ASSERT_TRUE(WaitFor([&] { return Heard(a1, "late hello") && Heard(b1, "after"); }));
}

TEST_F(ClusterTest, FrozenRedisHoldsNoJoinForLong) {
    StartNode();
    StartNode();
    Join(1, "Known", "A#B/Aoi");
    Player& watcher = Lobby(0);
    ASSERT_TRUE(WaitFor([&] { return Listed(watcher, "Known"); }));
    redis_.Signal(SIGSTOP);  // the connection stays open and nothing answers
    const auto t0 = Clock::now();
    Player& fresh = Join(0, "Frozen", "A#B/Ban");
    Player& guest = Join(0, "Known", "A#B/Chi");  // sent on from what node 0 knows
    EXPECT_TRUE(fresh.Seen.Joined && guest.Seen.Joined);
    EXPECT_TRUE(guest.Net.IsAway());
    EXPECT_LT(Millis(Clock::now() - t0), 3500);
    redis_.Signal(SIGCONT);
}

TEST_F(ClusterTest, SigtermDrainsTheNode) {
    StartNode();
    StartNode();
    Player& player = Join(1, "Draining", "A#B/Aoi");
    Player& watcher = Lobby(0);
    ASSERT_TRUE(WaitFor([&] { return Listed(watcher, "Draining"); }));
    const auto t0 = Clock::now();
    EXPECT_EQ(KillNode(1, SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return !Listed(watcher, "Draining") && player.Seen.Disconnected; },
                        std::chrono::seconds(2)));
    // Withdrawn at once, not left to expire.
    EXPECT_LT(Millis(Clock::now() - t0), kTtlMillis);
}

TEST_F(ClusterTest, StatusPagesShowEveryLiveNodeAndNothingSecret) {
    StartNode();
    StartNode();
    RoomOptions options = ListedRoom("神戸");
    options.PlayerTtl = 10000;
    Player& host = Join(1, "Quay", "A#B/Aoi", options);
    Player& away = Join(1, "Quay", "A#B/Ban", options);
    const std::string secret = away.Net.LastRoom().Secret;
    ASSERT_EQ(secret.size(), 32u);
    away.Net.Disconnect();  // the room keeps its place
    RoomOptions hidden = ListedRoom("奈良");
    hidden.IsVisible = false;
    Join(1, "Hidden den", "A#B/Chie", hidden);

    // Node 0 shows node 1 with its listed room, the player away apart, and the room's rate
    // while its host talks.
    nlohmann::json seen;
    std::string text;
    auto nextLook = Clock::now();
    std::int64_t pings = 0;
    const auto page = [&](const std::function<bool(const nlohmann::json&)>& done) {
        if (Clock::now() < nextLook) return false;
        nextLook = Clock::now() + std::chrono::milliseconds(50);
        host.Net.Ping(pings++);
        seen = NodeOnPage(nodePorts_[0], "node1", &text);
        return !seen.is_null() && done(seen);
    };
    ASSERT_TRUE(WaitFor([&] {
        return page([](const nlohmann::json& n) {
            return n["room_list"].size() == 1 && n["room_list"][0]["inactive"] == 1 &&
                   n["room_list"][0]["messages_in_per_second"] > 0;
        });
    })) << seen.dump();
    EXPECT_FALSE(seen["local"]);
    EXPECT_EQ(seen["rooms"], 2);
    EXPECT_EQ(seen["players"], 2) << "Aoi and Chie; Ban is away";
    EXPECT_EQ(seen["unlisted_rooms"], 1);
    const auto& quay = seen["room_list"][0];
    EXPECT_EQ(quay["name"], "Quay");
    EXPECT_EQ(quay["city"], "神戸");
    EXPECT_EQ(quay["players"], 1);
    EXPECT_EQ(quay["max_players"], 20);
    EXPECT_FALSE(NodeOnPage(nodePorts_[1], "node0").is_null()) << "and node 1 shows node 0";

    // Nothing secret on either node's pages: no rejoin secret, no address, no hidden room.
    for (const std::uint16_t port : nodePorts_)
        for (const char* path : {"/status/nodes.json", "/metrics", "/status"}) {
            const std::string body = Get(port, path).Body;
            EXPECT_EQ(body.find(secret), std::string::npos) << port << path;
            EXPECT_EQ(body.find("127.0.0.1"), std::string::npos) << port << path;
            EXPECT_EQ(body.find("Hidden den"), std::string::npos) << port << path;
        }

    // A player joins on node 1: node 0 follows.
    Join(1, "Quay", "A#B/Dai", options);
    EXPECT_TRUE(WaitFor([&] {
        return page([](const nlohmann::json& n) {
            return !n["room_list"].empty() && n["room_list"][0]["players"] == 2;
        });
    })) << seen.dump();

    // Node 1 dies: it leaves node 0's page with its listings.
    const auto t0 = Clock::now();
    KillNode(1, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return NodeOnPage(nodePorts_[0], "node1").is_null(); }));
    EXPECT_LE(Millis(Clock::now() - t0), 5000);
}

}  // namespace
}  // namespace net::test
