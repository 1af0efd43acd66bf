// Rooms, objects and calls between real clients through a real server on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/client/call_registry.h"
#include "net/protocol/send_clock.h"
#include "net_test_util.h"

namespace net::test {
namespace {

using ::testing::ElementsAre;

// Runs several real clients against one loopback server and checks what each of them is told. Join
// and Connect hand back a Player whose Net sends requests and whose Seen records what arrived, in
// order. Since replies come asynchronously, the tests wait with WaitFor until an expected count is
// reached, then compare contents, and use Barrier where one client's sends must be through before
// another acts. The send clock test is plain arithmetic and needs neither server nor fixture.
class RelayTest : public LoopbackTest {
protected:
    // gtest builds a new fixture for each test, so this runs before every one of them, and the
    // test bodies can connect at once.
    void SetUp() override {
        LoopbackTest::SetUp();
        StartServer();
    }
};

// AllLocalFirst runs at the sender inside the send, while the two via-server modes run there only
// once the server passes them back. The others see plain send order whatever the mode.
TEST_F(RelayTest, ThreeModesReachEveryoneInSendOrder) {
    Player& a = Join("R", "A");
    Player& b = Join("R", "B");
    const auto id = a.Net.Instantiate("Sparkler", {1, 2, 3}, {}, 0, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 1; }));
    EXPECT_EQ(b.Seen.Created[0].ViewId, id);
    EXPECT_EQ(b.Seen.Created[0].Owner, a.Net.LocalActor());
    EXPECT_EQ(b.Seen.Created[0].Position, (Vector3{1, 2, 3}));

    a.Net.SendRpc(id, RpcMode::AllLocalFirst, "L1", {1});
    // No wait stands between the send and this check, so the call can only have run synchronously.
    EXPECT_THAT(a.Seen.CallNames(), ElementsAre("L1")) << "local first runs inside the send";
    a.Net.SendRpc(id, RpcMode::AllViaServer, "S1", {});
    a.Net.SendRpc(id, RpcMode::AllBufferedViaServer, "K1", {});
    a.Net.SendRpc(id, RpcMode::AllLocalFirst, "L2", {});
    a.Net.SendRpc(id, RpcMode::AllViaServer, "S2", {});
    // Five calls on each side means the sender's local-first calls count once: they are not echoed
    // back to it.
    ASSERT_TRUE(WaitFor([&] { return a.Seen.Calls.size() == 5 && b.Seen.Calls.size() == 5; }));
    // L2 overtakes S1 and K1 at the sender because those two are still on their way through the
    // server when L2 runs locally. B, below, gets all five in the order they were sent.
    EXPECT_THAT(a.Seen.CallNames(), ElementsAre("L1", "L2", "S1", "K1", "S2"));
    EXPECT_THAT(b.Seen.CallNames(), ElementsAre("L1", "S1", "K1", "L2", "S2"));
    for (const auto& call : b.Seen.Calls) EXPECT_EQ(call.Sender, a.Net.LocalActor());
    EXPECT_EQ(b.Seen.Calls[0].Args, (Array{1}));
}

// How the two senders interleave is left open, but the server fixes one order and both clients
// must see that same one, the senders included.
TEST_F(RelayTest, ViaServerCallsFromTwoSendersArriveInOneOrderEverywhere) {
    Player& a = Join("R");
    Player& b = Join("R");
    const auto id = a.Net.Instantiate("Obj", {}, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 1; }));
    for (int i = 0; i < 50; ++i) {
        a.Net.SendRpc(id, RpcMode::AllViaServer, "a" + std::to_string(i), {});
        b.Net.SendRpc(id, RpcMode::AllViaServer, "b" + std::to_string(i), {});
    }
    ASSERT_TRUE(WaitFor([&] { return a.Seen.Calls.size() == 100 && b.Seen.Calls.size() == 100; }));
    EXPECT_EQ(a.Seen.CallNames(), b.Seen.CallNames());
    // Splits the merged sequence by first letter and counts each sender separately. For a0, b0, a1
    // the counters end at 2 and 1, whereas a1 before a0 would fail at once.
    int nextA = 0, nextB = 0;  // each sender's own order is kept
    for (const auto& name : a.Seen.CallNames()) {
        if (name[0] == 'a')
            EXPECT_EQ(name, "a" + std::to_string(nextA++));
        else
            EXPECT_EQ(name, "b" + std::to_string(nextB++));
    }
}

// A late joiner gets the room's state replayed object by object, not as a history in time order.
// Only AllBufferedViaServer calls are kept for this.
TEST_F(RelayTest, LaterJoinerGetsEachObjectThenItsKeptCallsInOrder) {
    Player& a = Join("R");
    const auto first = a.Net.Instantiate("One", {}, {}, 0, {"data", 7});
    a.Net.SendRpc(first, RpcMode::AllBufferedViaServer, "K1", {1});
    a.Net.SendRpc(first, RpcMode::AllBufferedViaServer, "K2", {2});
    a.Net.SendRpc(first, RpcMode::AllViaServer, "notKept", {});
    const auto second = a.Net.Instantiate("Two", {}, {});
    a.Net.SendRpc(second, RpcMode::AllBufferedViaServer, "K3", {});
    a.Net.SendRpc(first, RpcMode::AllBufferedViaServer, "K4", {});
    // C uses its own connection, so A's sends have to be through first. Otherwise C could get the
    // late ones live, with notKept among them.
    Barrier(a, {&a});

    Player& c = Join("R");
    ASSERT_TRUE(WaitFor([&] { return c.Seen.Calls.size() == 4; }));
    // K4 was sent after K3 but belongs to the first object, so it is replayed before the second
    // object is even created.
    const std::vector<std::string> expected = {
        "joined",  "created " + std::to_string(first),  "call K1", "call K2",
        "call K4", "created " + std::to_string(second), "call K3"};
    // The first recorded event comes before the room join and is skipped.
    EXPECT_EQ(std::vector<std::string>(c.Seen.Events.begin() + 1, c.Seen.Events.end()), expected);
    EXPECT_EQ(c.Seen.Created[0].Data, (Array{"data", 7}));
    EXPECT_EQ(c.Seen.Created[0].PrefabName, "One");
}

// When a player leaves, its objects go along with the calls kept on them, and so do the calls it
// made on other players' objects. Of byA, byB and onA only byB outlives A.
TEST_F(RelayTest, LeavingOwnerTakesItsObjectsAndKeptCallsAway) {
    Player& a = Join("R", "A");
    Player& b = Join("R", "B");
    const auto objA = a.Net.Instantiate("A", {}, {});
    const auto objB = b.Net.Instantiate("B", {}, {});
    ASSERT_TRUE(WaitFor([&] { return a.Seen.Created.size() == 1 && b.Seen.Created.size() == 1; }));
    a.Net.SendRpc(objB, RpcMode::AllBufferedViaServer, "byA", {});
    b.Net.SendRpc(objB, RpcMode::AllBufferedViaServer, "byB", {});
    b.Net.SendRpc(objA, RpcMode::AllBufferedViaServer, "onA", {});
    // A having seen all three calls proves the server has handled them, so the leave below can't
    // overtake the calls B sent.
    ASSERT_TRUE(WaitFor([&] { return a.Seen.Calls.size() == 3; }));

    const auto actorA = a.Net.LocalActor();
    a.Net.LeaveRoom();
    ASSERT_TRUE(WaitFor([&] { return !a.Seen.Joined && b.Seen.Destroyed.size() == 1; }));
    EXPECT_EQ(b.Seen.Destroyed[0], objA);
    EXPECT_TRUE(a.Net.IsReady()) << "back at the matchmaking stage";
    EXPECT_EQ(a.Seen.Events.back(), "master");
    ASSERT_TRUE(
        WaitFor([&] { return b.Seen.Events.back() == "playerleft " + std::to_string(actorA); }));

    // A newcomer is sent only what the room still keeps, which makes C the probe for what was
    // removed.
    Player& c = Join("R");
    // An exact count means little while the replay may still be running, so both clients are
    // synchronised before C's lists are read.
    Barrier(b, {&b, &c});
    ASSERT_EQ(c.Seen.Created.size(), 1u);
    EXPECT_EQ(c.Seen.Created[0].ViewId, objB);
    EXPECT_THAT(c.Seen.CallNames(), ElementsAre("byB"));

    // A lost connection cleans up the same way.
    const auto objC = c.Net.Instantiate("C", {}, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 2; }));
    // No LeaveRoom this time: the server has to notice the closed connection itself and take C's
    // object away from B.
    c.Net.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Destroyed.size() == 2; }));
    EXPECT_EQ(b.Seen.Destroyed[1], objC);
}

// Stream values are relayed to the other players but not returned to the owner, unlike via-server
// calls.
TEST_F(RelayTest, StreamsGoFromOwnerToTheOthers) {
    Player& a = Join("R");
    Player& b = Join("R");
    const auto id = a.Net.Instantiate("Obj", {}, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 1; }));
    for (int i = 0; i < 10; ++i) a.Net.SendStream(id, 1, {i, 1.5f, 3});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Streams.size() == 10; }));
    // Checked after B has all ten, so the server has already relayed every one and an echo would
    // have had its chance to show.
    EXPECT_TRUE(a.Seen.Streams.empty());
    // The last of ten is at index 9 and carries i = 9, so none was lost or moved behind it. 1.5 is
    // exact in binary, so float and double compare equal.
    EXPECT_EQ(b.Seen.Streams[9].Values, (Array{9, 1.5, 3}));
    EXPECT_EQ(b.Seen.Streams[9].Channel, 1);
}

// With send ticks on, stream values wait for the next tick, but a call must not overtake values
// sent before it and so takes them along.
TEST_F(RelayTest, HeldStreamsGoOutOnTheTickOrWithTheNextCallInSendOrder) {
    Player& a = Join("R");
    Player& b = Join("R");
    const auto id = a.Net.Instantiate("Obj", {}, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 1; }));
    // Ten ticks a second put the ticks 100 ms apart.
    a.Net.SetSendTicks(10);
    // Nothing else is sent after this value, so only the tick can bring it to B.
    a.Net.SendStream(id, 1, {1});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Streams.size() == 1; }))
        << "a held stream goes out on its tick";
    a.Net.SendStream(id, 1, {2});
    a.Net.SendRpc(id, RpcMode::AllViaServer, "after", {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Calls.size() == 1; }));
    // A plain check instead of a wait: once the call has arrived, the stream sent before it must
    // already be there.
    ASSERT_EQ(b.Seen.Streams.size(), 2u) << "the call carried the held stream out before it";
    EXPECT_EQ(b.Seen.Streams[1].Values, (Array{2}));
}

// Rooms get different phases within the tick period so that their bursts don't coincide. The phase
// is a fraction in kTickPhaseUnits, turned into nanoseconds for a given period and then used to
// find the next tick.
TEST(SendClockTest, RoomsTicksLieEvenlyApartAndFallOnTheirPhase) {
    const std::int64_t period = SendTickPeriodNanos(10);
    EXPECT_EQ(period, 100'000'000);
    // Zero ticks a second gives a period of 0 instead of a division by zero.
    EXPECT_EQ(SendTickPeriodNanos(0), 0);
    for (std::uint64_t rooms : {10u, 100u}) {
        std::vector<std::uint32_t> phases;
        for (std::uint64_t n = 0; n < rooms; ++n) phases.push_back(RoomTickPhase(n));
        std::sort(phases.begin(), phases.end());
        // Phases lie on a circle, so the gap from the last one over the end to the first counts
        // too. With 100 units and phases 10, 40 and 90 it is 100 - 90 + 10 = 20, smaller than the
        // inner gaps of 30 and 50.
        std::uint32_t smallest = kTickPhaseUnits - phases.back() + phases.front();
        for (std::size_t i = 1; i < phases.size(); ++i)
            smallest = std::min(smallest, phases[i] - phases[i - 1]);
        // Perfect spacing would be kTickPhaseUnits / rooms, and a third of that is tolerated. For
        // 10 rooms each gap must exceed about 1/30 of the period, roughly 3.3 ms out of 100 ms.
        EXPECT_GT(smallest, kTickPhaseUnits / rooms / 3)
            << rooms << " rooms: no two bursts close together";
    }
    EXPECT_EQ(TickPhaseNanos(kTickPhaseUnits / 4, period), 25'000'000);
    struct Case {
        std::int64_t wall, phase, next;
    };
    // The result is strictly later than the wall time: at exactly 100 ms the next tick is 200 ms,
    // not the present one. With a 30 ms phase, a time 40 ms into a period has missed its tick and
    // gets the one at 130 ms.
    for (const Case& c :
         {Case{0, 0, 100'000'000}, Case{99'999'999, 0, 100'000'000},
          Case{100'000'000, 0, 200'000'000}, Case{1'000'000'000'000, 30'000'000, 1'000'030'000'000},
          Case{1'000'040'000'000, 30'000'000, 1'000'130'000'000}})
        EXPECT_EQ(NextSendTickNanos(c.wall, period, c.phase), c.next) << c.wall << " " << c.phase;
}

// The player already present learns of a newcomer through an event, while the newcomer finds
// everyone in its player list on joining. A later name change reaches the others too.
TEST_F(RelayTest, PlayersEnterLeaveAndCarryNickNames) {
    Player& a = Join("R", "Fox#Red/Aki");
    Player& b = Join("R", "Owl#Blue/Ren");
    ASSERT_TRUE(WaitFor([&] { return a.Net.Players().size() == 2; }));
    EXPECT_EQ(a.Seen.Events.back(), "entered Owl#Blue/Ren");
    ASSERT_EQ(b.Net.Players().size(), 2u);
    EXPECT_EQ(b.Net.Players()[0].NickName, "Fox#Red/Aki");
    b.Net.SetNickName("Owl#Blue/Mio");
    // The player is looked up again on each poll, so the new name is read as soon as it arrives. B
    // is known to A since the first wait, so there is an entry to find.
    ASSERT_TRUE(
        WaitFor([&] { return a.Net.FindPlayer(b.Net.LocalActor())->NickName == "Owl#Blue/Mio"; }));
}

// The first list after JoinLobby is complete, and later ones hold only the room that changed. The
// fixed indices below rely on each join or leave giving one list.
TEST_F(RelayTest, LobbyListComesWholeThenAsChanges) {
    Player& lobby = Connect();
    lobby.Net.JoinLobby();
    ASSERT_TRUE(WaitFor([&] { return lobby.Seen.RoomLists.size() == 1; }));
    EXPECT_TRUE(lobby.Seen.RoomLists[0].Full);
    EXPECT_TRUE(lobby.Seen.RoomLists[0].Rooms.empty());

    RoomOptions city;
    city.MaxPlayers = 20;
    city.CustomRoomProperties = {{"CityName", "東京"}, {"Secret", 1}};
    city.CustomRoomPropertiesForLobby = {"CityName"};
    // This room must cause no update at all. If it did, a list with a different name would turn up
    // between the two for the visible room.
    RoomOptions hidden;
    hidden.IsVisible = false;
    Player& a = Join("バーチャル 東京", "", city);
    Join("DevRoom1", "", hidden);
    Player& b = Join("バーチャル 東京", "", city);
    ASSERT_TRUE(WaitFor([&] { return lobby.Seen.RoomLists.size() == 3; }));
    // The index doubles as the expected player count: list 1 follows the first join and list 2 the
    // second.
    for (std::size_t i = 1; i < 3; ++i) {
        const auto& update = lobby.Seen.RoomLists[i];
        EXPECT_FALSE(update.Full);
        ASSERT_EQ(update.Rooms.size(), 1u);
        EXPECT_EQ(update.Rooms[0].Name, "バーチャル 東京");
        EXPECT_EQ(update.Rooms[0].PlayerCount, static_cast<int>(i));
        EXPECT_EQ(update.Rooms[0].MaxPlayers, 20);
        EXPECT_EQ(update.Rooms[0].CustomProperties, (Properties{{"CityName", "東京"}}))
            << "only lobby-shown keys";
    }

    // Someone entering the lobby later gets the present state in a single full list, not the
    // changes that led to it.
    Player& late = Connect();
    late.Net.JoinLobby();
    ASSERT_TRUE(WaitFor([&] { return late.Seen.RoomLists.size() == 1; }));
    ASSERT_EQ(late.Seen.RoomLists[0].Rooms.size(), 1u) << "unlisted rooms stay out";
    EXPECT_EQ(late.Seen.RoomLists[0].Rooms[0].PlayerCount, 2);

    a.Net.LeaveRoom();
    b.Net.LeaveRoom();
    // The two leaves may reach the server in either order, but the count goes from 2 to 1 to 0
    // regardless. The last list marks the room as removed, which tells clients to drop their
    // entry.
    ASSERT_TRUE(WaitFor([&] { return lobby.Seen.RoomLists.size() == 5; }));
    EXPECT_EQ(lobby.Seen.RoomLists[3].Rooms[0].PlayerCount, 1);
    EXPECT_TRUE(lobby.Seen.RoomLists[4].Rooms[0].RemovedFromList);
    EXPECT_EQ(lobby.Seen.RoomLists[4].Rooms[0].PlayerCount, 0);
}

// A refused join reports a code and a message and leaves the connection usable, so B can go on
// trying on the same one.
TEST_F(RelayTest, JoiningAFullOrClosedRoomFailsWithItsCode) {
    RoomOptions one;
    one.MaxPlayers = 1;
    Player& a = Join("Small", "", one);
    Player& b = Connect();
    b.Net.JoinOrCreateRoom("Small", {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.JoinFailures.size() == 1; }));
    EXPECT_EQ(b.Seen.JoinFailures[0].Code, static_cast<std::int16_t>(ErrorCode::RoomFull));
    EXPECT_EQ(b.Seen.JoinFailures[0].Message, "room \"Small\" is full");
    EXPECT_TRUE(b.Net.IsConnected());

    a.Net.SetRoomState({false, Value(), Value()});
    // A and B have separate connections, so the closing has to reach the server before B asks
    // again, or B could still be told that the room is full.
    Barrier(a, {&a});
    b.Net.JoinOrCreateRoom("Small", {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.JoinFailures.size() == 2; }));
    EXPECT_EQ(b.Seen.JoinFailures[1].Code, static_cast<std::int16_t>(ErrorCode::RoomClosed));

    // The joining room's own options and properties win over the joiner's.
    b.Net.JoinOrCreateRoom("Other", {});
    // After two refusals the same client still gets in, here to a room that its own request
    // creates.
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Joined; }));
}

// Options matter only when the request creates the room. B asks for 5 players and another city,
// yet finds the creator's 20 and 東京.
TEST_F(RelayTest, JoinKeepsTheCreatorsOptions) {
    RoomOptions first;
    first.MaxPlayers = 20;
    first.CustomRoomProperties = {{"CityName", "東京"}};
    Join("R", "", first);
    RoomOptions second;
    second.MaxPlayers = 5;
    second.CustomRoomProperties = {{"CityName", "大阪"}};
    Player& b = Join("R", "", second);
    EXPECT_EQ(b.Net.RoomProperties().at("CityName"), Value("東京"));
    EXPECT_EQ(b.Net.RoomState().MaxPlayers, 20);
}

// The server relays arguments without knowing the receiver's signature, so all four calls arrive.
// The types are checked only when CallRegistry dispatches them.
TEST_F(RelayTest, TypedCallsDropArgumentsThatDoNotFit) {
    Player& a = Join("R");
    Player& b = Join("R");
    const auto id = a.Net.Instantiate("Sparkler", {}, {});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Created.size() == 1; }));
    CallRegistry calls;
    std::vector<std::string> ran;
    // The lambda's parameter types serve as the expected signature: int, three floats, int.
    calls.Register("RPC_SetSparklerInfo",
                   [&](int state, float anim, float cur, float old, int color) {
                       ran.push_back(std::to_string(state) + " " + std::to_string(anim) + " " +
                                     std::to_string(cur) + " " + std::to_string(old) + " " +
                                     std::to_string(color));
                   });
    a.Net.SendRpc(id, RpcMode::AllViaServer, "RPC_SetSparklerInfo",
                  {3, 2.0f, 0.5f, 1.0, -1});  // 2.0 travels as 2
    // Each of the next three calls breaks the signature in one way: text for an int, four
    // arguments instead of five, and a fraction where an int belongs. None is converted or padded.
    a.Net.SendRpc(id, RpcMode::AllViaServer, "RPC_SetSparklerInfo", {"3", 0, 0, 0, -1});
    a.Net.SendRpc(id, RpcMode::AllViaServer, "RPC_SetSparklerInfo", {3, 0, 0, 0});
    a.Net.SendRpc(id, RpcMode::AllViaServer, "RPC_SetSparklerInfo", {3, 0, 0, 0, 1.5});
    ASSERT_TRUE(WaitFor([&] { return b.Seen.Calls.size() == 4; }));
    // The first call must still run although its second argument is now an integer, so an integer
    // has to be accepted for a float parameter.
    EXPECT_TRUE(b.Seen.Calls[0].Args[1].IsInt()) << "a whole-number float arrives as an integer";
    // Created before the dispatch loop so that it catches the lines logged for dropped calls.
    engine::LogCapture log;
    for (const auto& call : b.Seen.Calls)
        calls.Dispatch(call.Name, call.Args, {call.ViewId, call.Sender});
    // One call ran and three were dropped. std::to_string prints floats with six decimals, hence
    // 2.000000.
    EXPECT_THAT(ran, ElementsAre("3 2.000000 0.500000 1.000000 -1"));
    EXPECT_EQ(log.Count("dropped call \"RPC_SetSparklerInfo\""), 3);
    EXPECT_TRUE(
        log.Contains("expected (int, float, float, float, int), got (string, int, int, int, int)"));
}

}  // namespace
}  // namespace net::test
