// The server refuses what a client may not do, and the other players carry on unaffected.
#include <gtest/gtest.h>

#include "net/client/ws_transport.h"
#include "net/protocol/codec.h"
#include "net_test_util.h"

namespace net::test {
namespace {

using ::testing::ElementsAre;

// Owner A with one object, B and C in the same room.
class AuthorityTest : public LoopbackTest {
protected:
    // Starts the server with the given limits, seats A, B and C in that order, and returns only
    // once B and C have both seen A's object. Tests can then send calls for object_ straight away.
    // The config must be complete before this call, since the server starts here.
    void Begin(ServerConfig config = {}) {
        StartServer(config);
        a_ = &Join("R", "A");
        b_ = &Join("R", "B");
        c_ = &Join("R", "C");
        object_ = a_->Net.Instantiate("Obj", {}, {});
        ASSERT_TRUE(
            WaitFor([&] { return b_->Seen.Created.size() == 1 && c_->Seen.Created.size() == 1; }));
    }

    // A's call still reaches everyone after the refusal.
    void ExpectRoomStillWorks(const std::string& name) {
        // AllViaServer comes back to the sender too, so A waits for its own call as well as for
        // C's copy. Only the newest call is compared, so use a name that was not the last one
        // already.
        a_->Net.SendRpc(object_, RpcMode::AllViaServer, name, {});
        ASSERT_TRUE(WaitFor([&] {
            return !a_->Seen.Calls.empty() && a_->Seen.Calls.back().Name == name &&
                   !c_->Seen.Calls.empty() && c_->Seen.Calls.back().Name == name;
        }));
    }

    // Waits for a first error, then gives the newest. If the player already has one, it returns at
    // once, so a second refusal in the same test can't be awaited this way. With no error it fails
    // the test and returns 0.
    std::int16_t LastError(Player& p) {
        EXPECT_TRUE(WaitFor([&] { return !p.Seen.Errors.empty(); })) << "no error came back";
        return p.Seen.Errors.empty() ? 0 : p.Seen.Errors.back().Code;
    }

    // Null until Begin has run.
    Player *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
    std::int32_t object_ = 0;
};

// Recorded errors carry a plain 16-bit number, so the enum is converted before comparing.
constexpr std::int16_t Code(ErrorCode c) {
    return static_cast<std::int16_t>(c);
}

TEST_F(AuthorityTest, StreamWriteFromANonOwnerIsRefused) {
    Begin();
    b_->Net.SendStream(object_, 0, {1, 2, 3});
    EXPECT_EQ(LastError(*b_), Code(ErrorCode::NotOwner));
    // Sent only after B's refusal has come back. Had B's {1, 2, 3} been relayed, it would sit in
    // Streams[0] where {4} is expected.
    a_->Net.SendStream(object_, 0, {4});
    ASSERT_TRUE(WaitFor([&] { return c_->Seen.Streams.size() == 1; }));
    EXPECT_EQ(c_->Seen.Streams[0].Values, (Array{4})) << "only the owner's write got through";
}

TEST_F(AuthorityTest, RemovalFromANonOwnerIsRefused) {
    Begin();
    b_->Net.Destroy(object_);
    EXPECT_EQ(LastError(*b_), Code(ErrorCode::NotOwner));
    EXPECT_TRUE(c_->Seen.Destroyed.empty());
    ExpectRoomStillWorks("after");
    // A newcomer is told of the objects the room still holds, so this looks at the server's own
    // record and not just at what C was sent.
    Player& late = Join("R");
    Barrier(*a_, {&late});
    EXPECT_EQ(late.Seen.Created.size(), 1u) << "the object is still in the room";
}

TEST_F(AuthorityTest, CallForAnObjectNotInTheRoomIsRefused) {
    Begin();
    Player& elsewhere = Join("Other");
    // The first object here could carry the same number as A's object in "R", and a call for it
    // would then be valid there. The second one's number is the one used.
    elsewhere.Net.Instantiate("X", {}, {});
    const auto foreign =
        elsewhere.Net.Instantiate("Y", {}, {});  // ids are per room: this one is not in "R"
    Barrier(elsewhere, {&elsewhere});
    b_->Net.SendRpc(foreign, RpcMode::AllViaServer, "RPC_X", {});
    EXPECT_EQ(LastError(*b_), Code(ErrorCode::UnknownObject));
    // A mode that also keeps calls gets the same check, with an id nobody here created. LastError
    // is not asked again, as it would return the earlier error at once.
    b_->Net.SendRpc(999, RpcMode::AllBufferedViaServer, "RPC_X", {});
    ExpectRoomStillWorks("after");
    EXPECT_THAT(c_->Seen.CallNames(), ElementsAre("after"));
    EXPECT_TRUE(elsewhere.Seen.Calls.empty());
}

TEST_F(AuthorityTest, OversizeFrameIsDroppedAndTheClientStays) {
    ServerConfig config;
    config.MaxFrameBytes = 1024;
    Begin(config);
    engine::LogCapture log;
    // 200,000 characters are nearly 200 times the limit of 1024, while the joins and the creation
    // in Begin fit below it.
    b_->Net.SendRpc(object_, RpcMode::AllViaServer, "big", {std::string(200000, 'x')});
    EXPECT_EQ(LastError(*b_), Code(ErrorCode::FrameTooLarge));
    // Sent after the error has arrived, so it can't share a frame with the big call and be dropped
    // along with it.
    b_->Net.SendRpc(object_, RpcMode::AllViaServer, "small", {});
    ASSERT_TRUE(WaitFor([&] { return c_->Seen.Calls.size() == 1; }));
    EXPECT_THAT(c_->Seen.CallNames(), ElementsAre("small"));
    EXPECT_TRUE(b_->Net.IsConnected());
    EXPECT_TRUE(log.Contains("over the limit of 1024"));
}

TEST_F(AuthorityTest, MalformedFramesAreRefusedWholeAndLoggedOncePerClient) {
    Begin();
    WsTransport raw;
    raw.Open("127.0.0.1", port_);
    std::vector<TransportEvent> events;
    std::vector<ServerMessage> received;
    // Polls the raw transport, decodes each frame and appends its messages to received until
    // done() holds. The list grows over the whole test, so conditions count from the welcome at
    // index 0.
    auto pump = [&](auto done) {
        return WaitFor([&] {
            raw.TakeEvents(events);
            for (auto& e : events) {
                std::vector<ServerMessage> decoded;
                std::string error;
                if (e.EventKind == TransportEvent::Kind::Frame &&
                    DecodeServerFrame(e.Data, decoded, error))
                    for (auto& m : decoded) received.push_back(std::move(m));
            }
            events.clear();
            return done();
        });
    };
    ASSERT_TRUE(pump([&] { return received.size() == 1; }));  // the welcome

    engine::LogCapture log;
    std::string valid = EncodeOne(ClientMessage{JoinOrCreateRoomMsg{"R", {}, "", {}}});
    // One at a time: sends that meet in the transport would share a frame.
    const std::string bad[] = {
        std::string("\xc1\xff\x00garbage", 10),   // 0xc1 is never valid MessagePack
        valid + "\x92\x0a",                       // a good message, then a truncated one
        std::string("\xdd\xff\xff\xff\xff", 5)};  // an array claiming 4 billion elements
    for (std::size_t i = 0; i < 3; ++i) {
        raw.Send(bad[i]);
        // The welcome is already there, so bad frame i brings the count to i + 2: 2, 3, then 4.
        ASSERT_TRUE(pump([&] { return received.size() == i + 2; }));
    }
    // Index 2 answers the frame that starts with a valid join. An error there, and not a join
    // reply, shows that the good half was not acted on.
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(std::holds_alternative<ErrorMsg>(received[i]));
        EXPECT_EQ(std::get<ErrorMsg>(received[i]).Code, Code(ErrorCode::MalformedFrame));
    }
    // Three refusals, one log line.
    EXPECT_EQ(log.Count("refused from client"), 1);

    raw.Send(valid);  // still connected, and the truncated frame's join never happened
    // The join reply is the fifth message, index 4; others may follow it, hence "at least".
    ASSERT_TRUE(pump([&] { return received.size() >= 5; }));
    EXPECT_TRUE(std::holds_alternative<JoinedRoomMsg>(received[4]));
    ASSERT_TRUE(WaitFor([&] { return a_->Net.Players().size() == 4; }));
    ExpectRoomStillWorks("after");
}

TEST_F(AuthorityTest, FloodDisconnectsOnlyTheFlooder) {
    ServerConfig config;
    config.FloodBurstMessages = 100;
    config.FloodMessagesPerSecond = 10;
    Begin(config);
    engine::LogCapture log;
    // Three times the burst of 100. At 10 a second the other 200 would need 20 seconds, far longer
    // than this loop takes.
    for (int i = 0; i < 300; ++i) b_->Net.SendRpc(object_, RpcMode::AllViaServer, "spam", {i});
    ASSERT_TRUE(WaitFor([&] { return b_->Seen.Disconnected; }));
    EXPECT_FALSE(b_->Net.IsConnected());
    EXPECT_LT(c_->Seen.Calls.size(), 300u);
    EXPECT_TRUE(log.Contains("flood: more than 10 messages/s"));
    // What of the flood the server relayed may still be on its way to c; all of it comes
    // before a's calls, and none after.
    ExpectRoomStillWorks("after");
    // A second call shows the flood has ended: a late "spam" would land between the two and push
    // "after" out of the last place but one.
    ExpectRoomStillWorks("again");
    const auto names = c_->Seen.CallNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "after");
    // 300 calls of the flood plus A's two make 302, so fewer means that part of the flood was
    // never relayed.
    EXPECT_LT(names.size(), 302u);
    ASSERT_TRUE(WaitFor([&] { return a_->Net.Players().size() == 2; }))
        << "the flooder left the room";
}

TEST_F(AuthorityTest, KeptCallsPastTheCapAreRefusedAndTheRoomStaysOpen) {
    ServerConfig config;
    config.MaxKeptCallsPerRoom = 5;
    Begin(config);
    // kept0 to kept4 fill the cap of 5 exactly, so the next kept call is the first one refused.
    for (int i = 0; i < 5; ++i)
        a_->Net.SendRpc(object_, RpcMode::AllBufferedViaServer, "kept" + std::to_string(i), {});
    a_->Net.SendRpc(object_, RpcMode::AllBufferedViaServer, "overCap", {});
    EXPECT_EQ(LastError(*a_), Code(ErrorCode::KeptCallCapReached));
    EXPECT_EQ(a_->Seen.Errors.back().Message,
              "kept call \"overCap\" refused: the room keeps at most 5 calls");
    // A plain AllViaServer call is not kept, so it passes although the store is full.
    ExpectRoomStillWorks("notKept");
    Player& late = Join("R");
    Barrier(*a_, {&late});
    // The replay to a newcomer holds the five kept calls, without "overCap" or "notKept", and ends
    // with the last one accepted.
    EXPECT_EQ(late.Seen.Calls.size(), 5u);
    EXPECT_EQ(late.Seen.Calls.back().Name, "kept4");
}

}  // namespace
}  // namespace net::test
