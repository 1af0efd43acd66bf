// A room's burst of relayed messages: once everyone heard in the burst before has sent again,
// the members' frames may go without the quiet wait.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "net/protocol/codec.h"
#include "net/server/room_service.h"
#include "net_test_util.h"

namespace net::test {
namespace {

// Stands in for a client's connection and counts FlushSoon, the service's signal that held
// messages may go now. What is delivered doesn't matter here and is dropped.
struct CountingLink : PeerLink {
    int Released = 0;
    void Deliver(std::string_view) override {}
    void Close(std::string_view) override {}
    void FlushSoon() override { ++Released; }
};

class BurstServiceTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetEcho(false); }

    // The service is handed the address of Link, so a Member must stay where it is. Holding each
    // by unique_ptr keeps it in place while the vector grows.
    struct Member {
        PeerId Id = 0;
        CountingLink Link;
        std::int32_t View = 0;
    };

    Member& Join(const std::string& room) {
        members_.push_back(std::make_unique<Member>());
        Member& m = *members_.back();
        m.Id = service_.Connect(&m.Link, "test");
        service_.Receive(m.Id, EncodeOne(JoinOrCreateRoomMsg{room, {}, "", {}}));
        // Based on the count over all rooms: the first member gets kViewIdsPerActor + 1, the
        // second twice that plus 1, so no two members of a test share an id.
        m.View = static_cast<std::int32_t>(members_.size()) * kViewIdsPerActor + 1;
        service_.Receive(m.Id, EncodeOne(InstantiateMsg{m.View, "Obj", {}, {}, 0, {}}));
        return m;
    }
    // Goes straight into the service with no network between, so Released can be checked on the
    // next line without waiting.
    void Stream(Member& m) {
        service_.Receive(m.Id, EncodeOne(ClientMessage{StreamMsg{m.View, 1, {1}}}));
    }
    // The service reads time only through now_, so a burst lasts until the test moves the clock.
    void NextTick() { now_ += 0.1; }
    // Counts are in order of joining, across all rooms.
    std::vector<int> Released() const {
        std::vector<int> counts;
        for (const auto& m : members_) counts.push_back(m->Link.Released);
        return counts;
    }

    // Declared before service_, so it has its value by the time the service can call the clock.
    double now_ = 50;
    RoomService service_{ServerConfig{}, [this] { return now_; }};
    std::vector<std::unique_ptr<Member>> members_;
};

TEST_F(BurstServiceTest, ReleasesOnceEveryoneHeardLastTimeHasSentAgain) {
    Member& a = Join("R");
    Member& b = Join("R");
    Member& c = Join("R");
    Stream(a), Stream(b), Stream(c);
    EXPECT_EQ(Released(), (std::vector<int>{0, 0, 0})) << "the first burst sets what to expect";

    NextTick();
    Stream(a), Stream(b);
    EXPECT_EQ(Released(), (std::vector<int>{0, 0, 0})) << "c not heard yet";
    Stream(a);
    EXPECT_EQ(Released(), (std::vector<int>{0, 0, 0})) << "a second message from a counts once";
    // c completes the set heard in the first burst, and all three links are released together,
    // once.
    Stream(c);
    EXPECT_EQ(Released(), (std::vector<int>{1, 1, 1}));
    Stream(b);
    EXPECT_EQ(Released(), (std::vector<int>{1, 1, 1})) << "late messages wait for quiet";

    // c goes quiet: this burst waits for quiet, and the next expects only a and b.
    NextTick();
    Stream(a), Stream(b);
    EXPECT_EQ(Released(), (std::vector<int>{1, 1, 1}));
    NextTick();
    // The burst before held only a and b, so b completes this one. c's link is released as well:
    // it sent nothing but still has messages to receive.
    Stream(a), Stream(b);
    EXPECT_EQ(Released(), (std::vector<int>{2, 2, 2}));
}

TEST_F(BurstServiceTest, ALonePlayerAndOtherRoomsAreNeverReleased) {
    Member& alone = Join("Solo");
    Member& a = Join("R");
    Member& b = Join("R");
    // The clock moves on after each pass, so these are three bursts in which each room hears a
    // single sender.
    for (int tick = 0; tick < 3; ++tick, NextTick()) Stream(alone), Stream(a);
    EXPECT_EQ(Released(), (std::vector<int>{0, 0, 0})) << "one sender is no burst to wait for";
    // The last burst in "R" held only a, so this one just sets the expectation of a and b. The
    // next one meets it, and "Solo" stays at 0.
    Stream(a), Stream(b);
    NextTick();
    Stream(a), Stream(b);
    EXPECT_EQ(Released(), (std::vector<int>{0, 1, 1}));
}

TEST_F(BurstServiceTest, AFewSendersOfABigRoomAreNoBurst) {
    // Six members out of step: a few of them come close together now and then.
    std::vector<Member*> room;
    for (int i = 0; i < 6; ++i) room.push_back(&Join("R"));
    // The same two send in every burst, so the expectation is met from the second one on; the size
    // of the room is what prevents a release.
    for (int tick = 0; tick < 4; ++tick, NextTick()) Stream(*room[0]), Stream(*room[1]);
    EXPECT_EQ(Released(), (std::vector<int>(6, 0))) << "two of six is no room in step";
    // Follows a burst of two, so it only raises the expectation to three senders. The release
    // comes with the next burst.
    Stream(*room[0]), Stream(*room[1]), Stream(*room[2]);
    NextTick();
    Stream(*room[0]), Stream(*room[1]), Stream(*room[2]);
    EXPECT_EQ(Released(), (std::vector<int>(6, 1))) << "half of the room is";
}

// Through a real server: with a hold far longer than the test waits, a complete burst still
// reaches everyone.
class BurstLoopbackTest : public LoopbackTest {};

TEST_F(BurstLoopbackTest, ACompleteBurstGoesOutWithoutWaitingForTheHold) {
    ServerConfig config;
    // Both holds are a full second, so anything that arrives much sooner must have been released
    // by the burst itself.
    config.FlushQuietMicros = 1'000'000;
    config.FlushIntervalMicros = 1'000'000;
    StartServer(config);
    std::vector<Player*> room;
    for (int i = 0; i < 3; ++i) {
        players_.push_back(std::make_unique<Player>());
        room.push_back(players_.back().get());
        room.back()->Net.Connect("127.0.0.1", port_);
    }
    ASSERT_TRUE(WaitFor([&] {
        return room[0]->Seen.Connected && room[1]->Seen.Connected && room[2]->Seen.Connected;
    }));
    // All three ask before any reply is awaited, so replies that are held are waited for together
    // and not one after another.
    for (Player* p : room) p->Net.JoinOrCreateRoom("R", {});
    ASSERT_TRUE(WaitFor(
        [&] { return room[0]->Seen.Joined && room[1]->Seen.Joined && room[2]->Seen.Joined; }));
    std::vector<std::int32_t> views;
    for (Player* p : room) views.push_back(p->Net.Instantiate("Obj", {}, {}));
    // Builds a condition for WaitFor. n is copied into it because the condition outlives this
    // call; room is only referred to.
    const auto streamsEach = [&](std::size_t n) {
        return [&room, n] {
            return room[0]->Seen.Streams.size() == n && room[1]->Seen.Streams.size() == n &&
                   room[2]->Seen.Streams.size() == n;
        };
    };
    // A stream goes to the other two players and not to its sender, so each round adds 2 to
    // everyone's count: 2 after the first, 2 * round later.
    for (std::size_t i = 0; i < room.size(); ++i) room[i]->Net.SendStream(views[i], 1, {1});
    ASSERT_TRUE(WaitFor(streamsEach(2))) << "the first burst goes after the hold";

    // A busy machine may split a round over two bursts; then it waits out the hold, and the
    // next round has its expectation again.
    bool early = false;
    for (std::size_t round = 2; round <= 4 && !early; ++round) {
        for (std::size_t i = 0; i < room.size(); ++i)
            room[i]->Net.SendStream(views[i], 1, {static_cast<int>(round)});
        // Half the hold: a round that arrives within it was not waiting for the hold to run out.
        early = WaitFor(streamsEach(2 * round), std::chrono::milliseconds(500));
        if (!early) {
            // Lets the slow round finish first. The counts are compared for equality, so leftovers
            // would spoil the next round.
            ASSERT_TRUE(WaitFor(streamsEach(2 * round)));
        }
    }
    EXPECT_TRUE(early) << "every round was held for the whole second";
}

}  // namespace
}  // namespace net::test
