// Every limit of the server holds on a real server over loopback: the one over it is refused
// with its code, and an honest pair in another room is served all along.
#include <gtest/gtest.h>

#include <utility>  // before Asio: its awaitable header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/client/ws_transport.h"
#include "net/protocol/codec.h"
#include "net/server/room.h"
#include "net_test_util.h"

namespace net::test {
namespace {

// Error messages carry their code as a 16-bit integer, so the enum is converted before the two are
// compared.
constexpr std::int16_t Code(ErrorCode c) {
    return static_cast<std::int16_t>(c);
}

// A client that sends whatever bytes it is given and keeps every decoded server message.
struct RawClient {
    // Got grows for the whole life of the client and is never cleared. A test that expects a new
    // message must therefore note the count before it acts and wait for more than that.
    WsTransport Ws;
    std::vector<ServerMessage> Got;
    std::string ClosedWhy;
    bool Closed = false;

    // Takes the events waiting in the transport and sorts them into the fields above. Nothing
    // reaches Got, Closed or ClosedWhy unless this runs, which is why waits on a raw client go
    // through PumpUntil.
    void Pump() {
        std::vector<TransportEvent> events;
        Ws.TakeEvents(events);
        for (auto& e : events) {
            // A closing event carries its reason in Data, where a frame event carries its bytes.
            if (e.EventKind == TransportEvent::Kind::Closed) Closed = true, ClosedWhy = e.Data;
            if (e.EventKind != TransportEvent::Kind::Frame) continue;
            std::vector<ServerMessage> decoded;
            std::string error;
            // One frame can hold several messages, so decoding fills a list. A frame that doesn't
            // decode fails the test but doesn't stop the pumping.
            EXPECT_TRUE(DecodeServerFrame(e.Data, decoded, error)) << error;
            for (auto& m : decoded) Got.push_back(std::move(m));
        }
    }
    void Send(const ClientMessage& m) { Ws.Send(EncodeOne(m)); }
    template <class M>
    std::vector<M> All() const {
        // Copies the messages of type M in order of arrival, so back() is the newest one and an
        // index taken earlier still points at the same message.
        std::vector<M> out;
        for (const auto& m : Got)
            if (const auto* p = std::get_if<M>(&m)) out.push_back(*p);
        return out;
    }
};

// Fixture for tests against a running server. Each of them starts the honest pair with its own
// limits, misbehaves from other connections and ends by checking the pair; only the shutdown and
// lobby tests differ in that last step.
class LimitsTest : public LoopbackTest {
protected:
    // The honest pair: two players in their own room, checked after each attack.
    void StartWithHonestPair(ServerConfig config) {
        StartServer(std::move(config));
        honestA_ = &Join("Honest", "HA");
        honestB_ = &Join("Honest", "HB");
        honestObject_ = honestA_->Net.Instantiate("Obj", {}, {});
        // The object must exist at the second player before a later call can be expected to arrive
        // there.
        ASSERT_TRUE(WaitFor([&] { return honestB_->Seen.Created.size() == 1; }));
    }
    // The first player sends a call through the server and the second must see it as its newest
    // one. Use a name not yet used in the test: if the newest call already had that name, the wait
    // would succeed without any new delivery.
    void ExpectHonestPairServed(const std::string& name) {
        honestA_->Net.SendRpc(honestObject_, RpcMode::AllViaServer, name, {});
        ASSERT_TRUE(WaitFor([&] {
            return !honestB_->Seen.Calls.empty() && honestB_->Seen.Calls.back().Name == name;
        })) << "the honest pair stopped being served";
        EXPECT_TRUE(honestA_->Net.IsConnected() && honestB_->Net.IsConnected());
    }

    // Opens a connection and returns once the server has either sent something or closed it. A
    // refused connection is returned like an accepted one, so the caller has to look at Closed or
    // at the messages.
    RawClient& Raw() {
        raws_.push_back(std::make_unique<RawClient>());
        RawClient& r = *raws_.back();
        r.Ws.Open("127.0.0.1", port_);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(PumpUntil(r, [&] { return !r.Got.empty() || r.Closed; }));
        return r;
    }
    // Pumps r before each check of done, so the condition sees the newest events. Other raw
    // clients are not pumped meanwhile and their fields stay as they were.
    bool PumpUntil(RawClient& r, const std::function<bool()>& done) {
        return WaitFor([&] {
            r.Pump();
            return done();
        });
    }
    // Returns the code of the first error after the given count, which must be taken before the
    // offending message is sent. With before = 2 it waits for a third error and reads index 2. On
    // a timeout it returns 0 and the test is already marked as failed.
    std::int16_t NextError(RawClient& r, std::size_t before) {
        EXPECT_TRUE(PumpUntil(r, [&] { return r.All<ErrorMsg>().size() > before; }))
            << "no error came back";
        const auto errors = r.All<ErrorMsg>();
        return errors.size() > before ? errors[before].Code : 0;
    }
    // Waits only until there is some error, so it suits a player's first one. If the player
    // already has an error this returns at once, and a later error has to be awaited by count, as
    // the tests with several errors do.
    std::int16_t LastError(Player& p) {
        EXPECT_TRUE(WaitFor([&] { return !p.Seen.Errors.empty(); })) << "no error came back";
        return p.Seen.Errors.empty() ? 0 : p.Seen.Errors.back().Code;
    }
    // The same wait for refused joins, with the same condition: it is meant for a player's first
    // failure, and gives 0 when none arrives.
    std::int16_t LastJoinFailure(Player& p) {
        EXPECT_TRUE(WaitFor([&] { return !p.Seen.JoinFailures.empty(); }))
            << "no join failure came back";
        return p.Seen.JoinFailures.empty() ? 0 : p.Seen.JoinFailures.back().Code;
    }

    Player *honestA_ = nullptr, *honestB_ = nullptr;
    std::int32_t honestObject_ = 0;
    // Held by pointer so that the references given out by Raw stay valid when the vector grows.
    std::vector<std::unique_ptr<RawClient>> raws_;
};

TEST_F(LimitsTest, ConnectionsPastThePerAddressLimitAreClosedWithTheLimitReason) {
    ServerConfig config;
    // With the pair holding two places, the third and fourth connection fill the limit and the
    // fifth is the one refused.
    config.MaxConnectionsPerAddress = 4;  // the honest pair holds two
    StartWithHonestPair(config);
    RawClient& third = Raw();
    RawClient& fourth = Raw();
    RawClient& refused = Raw();
    EXPECT_FALSE(third.All<WelcomeMsg>().empty());
    EXPECT_FALSE(fourth.All<WelcomeMsg>().empty());
    // Raw also returns on a first message, so the closing is awaited separately before the reason
    // is read.
    ASSERT_TRUE(PumpUntil(refused, [&] { return refused.Closed; }));
    EXPECT_TRUE(refused.All<WelcomeMsg>().empty());
    EXPECT_EQ(refused.ClosedWhy, "closed by the server: too many connections from your address");
    ExpectHonestPairServed("after refusal");
    // A closed connection frees its place.
    fourth.Ws.Close();
    ASSERT_TRUE(PumpUntil(fourth, [&] { return fourth.Closed; }));
    // The client knows of its closing before the server has necessarily counted it. Three is the
    // pair and the third connection; only then is there a free place for the next one.
    ASSERT_TRUE(WaitFor([&] { return server_->ConnectionCount() == 3; }));
    RawClient& again = Raw();
    EXPECT_FALSE(again.All<WelcomeMsg>().empty());
}

TEST_F(LimitsTest, RoomCreationIsBoundedPerClientAndInAll) {
    ServerConfig config;
    // X0, X1 and X2 use up the three creations and X3 is refused. The players that create rooms
    // further down are separate clients with one creation each, so they stay below this limit.
    config.RoomsCreatedPerMinute = 3;
    config.MaxRooms = 6;  // the honest room is one
    StartWithHonestPair(config);
    // Starts after the pair has joined, so the count at the end covers only what follows.
    engine::LogCapture log;
    Player& attacker = Connect("X");
    for (int i = 0; i < 4; ++i) {
        attacker.Net.JoinOrCreateRoom("X" + std::to_string(i), {});
        if (i < 3) {
            ASSERT_TRUE(WaitFor([&] { return attacker.Seen.Joined; })) << i;
            attacker.Net.LeaveRoom();
            // The next join is sent only when the client is out of the room and ready again;
            // otherwise a failure could come from the timing and not from the limit.
            ASSERT_TRUE(WaitFor([&] { return !attacker.Seen.Joined && attacker.Net.IsReady(); }));
        }
    }
    EXPECT_EQ(LastJoinFailure(attacker), Code(ErrorCode::RoomCreationLimit));
    EXPECT_EQ(attacker.Seen.JoinFailures.back().Message, "more than 3 rooms created per minute");
    // Rooms in all: empty rooms kept a while count too.
    RoomOptions kept;
    kept.EmptyRoomTtl = 60000;
    // The honest room and K0 to K4 make six, exactly MaxRooms. K4 fits only because the rooms X0
    // to X2 no longer count by then.
    for (int i = 0; i < 5; ++i) {
        Player& p = Join("K" + std::to_string(i), "", kept);
        if (i == 4) {
            EXPECT_TRUE(p.Seen.Joined);
        }
    }
    Player& late = Connect();
    late.Net.JoinOrCreateRoom("one too many", {});
    EXPECT_EQ(LastJoinFailure(late), Code(ErrorCode::RoomCreationLimit));
    late.Net.JoinOrCreateRoom("K0", {});  // joining an existing room is no creation
    EXPECT_TRUE(WaitFor([&] { return late.Seen.Joined; }));
    // The two lines are the refusal of X3 and that of the late player; its join of K0 succeeds and
    // adds none.
    EXPECT_EQ(log.Count("could not join"), 2) << "one line per client and kind";
    ExpectHonestPairServed("after the rooms");
}

TEST_F(LimitsTest, RoomPropertiesAreCappedAndLobbyShownOnesAreTheMastersAlone) {
    ServerConfig config;
    // CityName already takes one of the three places, so the first case below, with three new
    // keys, would make four. Its few bytes keep it clear of the byte limit, while the 300-byte
    // value of the second case is a single key and meets only that one.
    config.MaxRoomProperties = 3;
    config.MaxRoomPropertiesBytes = 200;
    config.MaxLobbyPropertiesBytes = 50;
    StartWithHonestPair(config);
    RoomOptions options;
    options.CustomRoomProperties = {{"CityName", std::string("Tokyo")}};
    options.CustomRoomPropertiesForLobby = {"CityName"};
    Player& master = Join("P", "M", options);
    Player& member = Join("P", "N");

    struct Case {
        const char* Name;
        Properties Props;
        ErrorCode Expected;
    };
    const Case cases[] = {
        {"too many", {{"a", 1}, {"b", 2}, {"c", 3}}, ErrorCode::RoomLimit},
        {"too many bytes", {{"big", std::string(300, 'x')}}, ErrorCode::RoomLimit},
        {"lobby-shown by a member", {{"CityName", std::string("Osaka")}}, ErrorCode::NotMaster},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // The member collects one error per case, so each round waits for the count to grow before
        // it reads the newest code.
        const auto before = member.Seen.Errors.size();
        member.Net.SetRoomProperties(k.Props);
        ASSERT_TRUE(WaitFor([&] { return member.Seen.Errors.size() > before; }));
        EXPECT_EQ(member.Seen.Errors.back().Code, Code(k.Expected));
    }
    const auto before = master.Seen.Errors.size();
    // Sent by the master, so the refusal can't be for lack of rights, and 60 characters are far
    // below the room's 200 bytes. Only the lobby limit of 50 is left to refuse it.
    master.Net.SetRoomProperties({{"CityName", std::string(60, 'y')}});  // past the lobby's bytes
    ASSERT_TRUE(WaitFor([&] { return master.Seen.Errors.size() > before; }));
    EXPECT_EQ(master.Seen.Errors.back().Code, Code(ErrorCode::RoomLimit));
    master.Net.SetRoomProperties({{"CityName", std::string("Osaka")}});
    member.Net.SetRoomProperties({{"note", std::string("hi")}});  // other keys are anyone's
    // The two changes come from different connections and may arrive in either order, so the wait
    // asks for both. CityName exists since the room was created, which makes at() usable here.
    ASSERT_TRUE(WaitFor([&] {
        const auto& props = master.Net.RoomProperties();
        return props.count("note") && props.at("CityName").AsString() == "Osaka";
    }));
    ExpectHonestPairServed("after the properties");
}

TEST_F(LimitsTest, OnlyTheRoomMasterChangesTheRoomStateAndItPassesOnWhenItLeaves) {
    StartWithHonestPair({});
    Player& master = Join("S", "M");
    Player& member = Join("S", "N");
    // The first value is the open flag, as the check of IsOpen below shows; the other two are left
    // empty.
    member.Net.SetRoomState(SetRoomStateMsg{Value(false), Value(), Value()});
    EXPECT_EQ(LastError(member), Code(ErrorCode::NotMaster));
    master.Net.LeaveRoom();
    // The request is repeated only when the member sees itself alone in the room. Sent earlier, it
    // could reach the server while the old master still holds the role.
    ASSERT_TRUE(WaitFor([&] { return member.Net.Players().size() == 1; }));
    member.Net.SetRoomState(SetRoomStateMsg{Value(false), Value(), Value()});
    Player& late = Connect();
    // The late player tries to join only after the closing has come back to the member, so its
    // refusal can't depend on which request was faster.
    ASSERT_TRUE(WaitFor([&] { return !member.Net.RoomState().IsOpen; }))
        << "the member became master and closed the room";
    late.Net.JoinOrCreateRoom("S", {});
    EXPECT_EQ(LastJoinFailure(late), Code(ErrorCode::RoomClosed));
    ExpectHonestPairServed("after the state");
}

TEST_F(LimitsTest, ObjectsAndKeptCallsAreBoundedPerMemberAndTheRoomStaysJoinable) {
    ServerConfig config;
    // The attacker's third object and its fourth kept call are each one over these limits.
    config.MaxObjectsPerMember = 2;
    config.MaxKeptCallsPerMember = 3;
    // With 40 KB held back, about 20 KB of the 60000 bytes are left to members, which the
    // 30000-character call exceeds. The member limit of 1 MiB is far above that, so the refusal
    // comes as RoomLimit and not as MemberLimit.
    config.MaxRoomStateBytes = 60000;  // 40 KB of it kept for the players still to come
    config.MaxMemberStateBytes = 1 << 20;
    StartWithHonestPair(config);
    Player& attacker = Join("O", "X");
    Player& other = Join("O", "Y");
    const std::int32_t first = attacker.Net.Instantiate("Obj", {}, {});
    attacker.Net.Instantiate("Obj", {}, {});
    attacker.Net.Instantiate("Obj", {}, {});
    EXPECT_EQ(LastError(attacker), Code(ErrorCode::MemberLimit));
    for (int i = 0; i < 4; ++i)
        attacker.Net.SendRpc(first, RpcMode::AllBufferedViaServer, "k", {i});
    // The first error was for the third object, so the second one has to be for the fourth kept
    // call.
    ASSERT_TRUE(WaitFor([&] { return attacker.Seen.Errors.size() == 2; }));
    EXPECT_EQ(attacker.Seen.Errors.back().Code, Code(ErrorCode::MemberLimit));
    // The other member's kept calls are its own share: still taken.
    other.Net.SendRpc(first, RpcMode::AllBufferedViaServer, "mine", {});
    // Past what a joiner may be sent, a kept call is refused and the room stays joinable.
    const std::int32_t own = other.Net.Instantiate("Obj", {}, {});
    other.Net.SendRpc(own, RpcMode::AllBufferedViaServer, "huge", {std::string(30000, 'z')});
    EXPECT_EQ(LastError(other), Code(ErrorCode::RoomLimit));
    Player& joiner = Join("O", "J");
    // Three objects are the attacker's two and the other member's one. Four calls are the three
    // accepted "k" calls and "mine"; neither the fourth "k" nor "huge" was kept. The calls are
    // replayed in the order they were kept, so "mine" is last.
    ASSERT_TRUE(
        WaitFor([&] { return joiner.Seen.Created.size() == 3 && joiner.Seen.Calls.size() == 4; }));
    EXPECT_EQ(joiner.Seen.Calls.back().Name, "mine");
    ExpectHonestPairServed("after the objects");
}

TEST_F(LimitsTest, InvalidUtf8AndNonFiniteNumbersAreRefusedNamingTheField) {
    StartWithHonestPair({});
    RawClient& raw = Raw();
    // The raw client enters the pair's own room, so that a bad call let through by the server
    // would show up at the honest players.
    raw.Send(JoinOrCreateRoomMsg{"Honest", {}, "", {}});
    ASSERT_TRUE(PumpUntil(raw, [&] { return !raw.All<JoinedRoomMsg>().empty(); }));
    const std::int32_t actor = raw.All<JoinedRoomMsg>().back().ActorNumber;
    // A raw client has to work out its object ids itself: each actor has a block of
    // kViewIdsPerActor ids, and this is the one after the block's start. The case with the
    // infinite position uses the next id, so it doesn't collide with this object.
    const std::int32_t view = actor * kViewIdsPerActor + 1;
    raw.Send(InstantiateMsg{view, "Obj", {}, {}, 0, {}});
    struct Case {
        const char* Name;
        ClientMessage Message;
        const char* Field;
    };
    // Each message has a single bad value, and the expected text names the message, the field and
    // its type. The field number is the member's place in the struct plus one: the name is the
    // third member of RpcMsg and is reported as field 4, the arguments as field 5.
    const Case cases[] = {
        {"overlong nul", SetNickNameMsg{std::string("\xC0\x80", 2)},
         "SetNickName field 2 (string): string is not valid UTF-8"},
        {"surrogate", RpcMsg{view, RpcMode::AllViaServer, "\xED\xA0\x80", {}},
         "Rpc field 4 (string): string is not valid UTF-8"},
        {"past U+10FFFF",
         RpcMsg{view, RpcMode::AllViaServer, "c", {std::string("\xF4\x90\x80\x80")}},
         "Rpc field 5 (array): string is not valid UTF-8"},
        {"NaN argument", RpcMsg{view, RpcMode::AllViaServer, "c", {std::nan("")}},
         "Rpc field 5 (array): not a finite number"},
        {"infinite position",
         InstantiateMsg{view + 1, "Obj", {std::numeric_limits<float>::infinity(), 0, 0}, {}, 0, {}},
         "Instantiate field 4 (array of numbers): not a finite number"},
        {"property value", SetRoomPropertiesMsg{{{"k", std::string("\xC1\xBF")}}},
         "SetRoomProperties field 2 (map): property \"k\": string is not valid UTF-8"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // All cases share one connection, so this also checks that a refused message doesn't end
        // it: the next case still gets its answer.
        const auto before = raw.All<ErrorMsg>().size();
        raw.Send(k.Message);
        EXPECT_EQ(NextError(raw, before), Code(ErrorCode::MalformedFrame));
        // Looks for the text as a part of the message, which may hold more around it.
        EXPECT_NE(raw.All<ErrorMsg>().back().Message.find(k.Field), std::string::npos)
            << raw.All<ErrorMsg>().back().Message;
    }
    ExpectHonestPairServed("after the strings");
    // The pair's own call was sent after the bad ones and has arrived, so a bad call passed on by
    // the server would already be in this list. The bad calls with a readable name are all called
    // "c".
    EXPECT_TRUE(honestB_->Seen.Errors.empty());
    for (const auto& call : honestB_->Seen.Calls) EXPECT_NE(call.Name, "c");
}

TEST_F(LimitsTest, OversizeFramesCountAgainstTheFloodAllowanceWhichOutlivesTheConnection) {
    ServerConfig config;
    // Each frame of about 20000 bytes is far over this limit, yet its bytes still have to count.
    // Three of them stay below the burst of 65536 and the fourth, at about 80000, goes past it;
    // the 1024 bytes regained per second hardly matter.
    config.MaxFrameBytes = 1024;
    config.FloodBurstBytes = 64 * 1024;
    config.FloodBytesPerSecond = 1024;
    StartWithHonestPair(config);
    RawClient& raw = Raw();
    const std::string big = EncodeOne(ClientMessage{SetNickNameMsg{std::string(20000, 'x')}});
    for (int i = 0; i < 10; ++i) raw.Ws.Send(big);
    ASSERT_TRUE(PumpUntil(raw, [&] { return raw.Closed; }));
    EXPECT_EQ(raw.ClosedWhy, "closed by the server: flood: more than 1024 bytes/s");
    // Coming back buys no fresh burst: the address starts from what its flooder left.
    RawClient& again = Raw();
    ASSERT_FALSE(again.Closed);
    // A fresh burst of 65536 bytes would have room for this one frame, so the closing shows that
    // the allowance was carried over from the first connection.
    again.Ws.Send(big);
    ASSERT_TRUE(PumpUntil(again, [&] { return again.Closed; }));
    EXPECT_EQ(again.ClosedWhy, "closed by the server: flood: more than 1024 bytes/s");
    ExpectHonestPairServed("after the flood");
}

TEST_F(LimitsTest, ShutdownTellsEveryClientTheServerIsGoingAway) {
    StartServer({});
    // Raw returns after the first message, so the client is known to the server when it stops.
    RawClient& raw = Raw();
    server_->Stop();
    ASSERT_TRUE(PumpUntil(raw, [&] { return raw.Closed; }));
    EXPECT_EQ(raw.ClosedWhy, "closed by the server: server stopping");
}

TEST_F(LimitsTest, TheLobbyGetsABoundedPageOfJoinableRoomsFirst) {
    ServerConfig config;
    // Five rooms exist when the lobby is joined, the honest one and four closed ones, so the page
    // of three must leave two out.
    config.LobbyPageRooms = 3;
    StartWithHonestPair(config);
    RoomOptions closed;
    closed.IsOpen = false;
    for (int i = 0; i < 4; ++i) Join("closed" + std::to_string(i), "", closed);
    Player& looker = Connect();
    looker.Net.JoinLobby();
    ASSERT_TRUE(WaitFor([&] { return !looker.Seen.RoomLists.empty(); }));
    const auto& page = looker.Seen.RoomLists.front();
    EXPECT_TRUE(page.Full);
    ASSERT_EQ(page.Rooms.size(), 3u);
    EXPECT_EQ(page.Rooms[0].Name, "Honest") << "joinable rooms come first";
    // Changes since still come one room at a time.
    Join("new");
    // The first list is the full page. Later lists are changes, so the newest one holds the room
    // just created.
    ASSERT_TRUE(WaitFor([&] { return looker.Seen.RoomLists.size() >= 2; }));
    EXPECT_FALSE(looker.Seen.RoomLists.back().Full);
    EXPECT_EQ(looker.Seen.RoomLists.back().Rooms.at(0).Name, "new");
}

// A client that joins a room and then never reads: its output piles up at the server.
struct NonReader {
    // Declared before the stream, which is built from it and must be destroyed first. All calls in
    // the constructor block and throw on failure.
    boost::asio::io_context Ioc;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> Ws{Ioc};
    NonReader(std::uint16_t port, const std::string& room) {
        Ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
        // A small receive window, so the server's output waits at the server, not in the kernel.
        Ws.next_layer().set_option(boost::asio::socket_base::receive_buffer_size(4096));
        Ws.handshake("127.0.0.1", "/");
        Ws.binary(true);
        // Returns when the request is written, not when the room is joined. The answer is never
        // read, so whoever uses this has to watch the player count from another client.
        Ws.write(
            boost::asio::buffer(EncodeOne(ClientMessage{JoinOrCreateRoomMsg{room, {}, "", {}}})));
    }
};

TEST_F(LimitsTest, OutputPastTheServersBudgetDropsTheClientWithTheMostWaiting) {
    ServerConfig config;
    // Both clients that don't read get the same bytes, so the total of 8 MiB is reached at about 4
    // MiB each, below the 6 MiB for one client. The flood limits are raised so that the sender
    // isn't stopped first.
    config.MaxOutgoingBytes = 6 << 20;
    config.MaxOutgoingBytesTotal = 8 << 20;
    config.FloodBurstBytes = 1 << 30;
    config.FloodBytesPerSecond = 1 << 30;
    config.FloodBurstMessages = 1e6;
    StartWithHonestPair(config);
    Player& sender = Join("Busy", "S");
    NonReader first(port_, "Busy"), second(port_, "Busy");
    // Both must be members before the sending starts, or their output wouldn't pile up together.
    ASSERT_TRUE(WaitFor([&] { return sender.Net.Players().size() == 3; }));
    engine::LogCapture log;
    const std::int32_t object = sender.Net.Instantiate("Obj", {}, {});
    // Everything the sender sends piles up for the two that never read: past 8 MiB for all
    // clients one goes, before either has its own 6 MiB waiting.
    // One call a round trip: calls sent together would share one frame, past the frame limit.
    for (int i = 0; i < 1000 && !log.Contains("output budget"); ++i) {
        sender.Net.SendRpc(object, RpcMode::AllLocalFirst, "fill", {std::string(50000, 'f')});
        Barrier(sender, {&sender});
    }
    // Two players are the sender and one of the two others: exactly one was dropped, and that was
    // enough.
    ASSERT_TRUE(WaitFor([&] { return sender.Net.Players().size() == 2; }))
        << "no non-reader was dropped";
    EXPECT_TRUE(log.Contains("too slow: the server's output budget of 8388608 bytes is used up"));
    EXPECT_TRUE(sender.Net.IsConnected());
    ExpectHonestPairServed("after the budget");
}

// ---- the room service alone, where thousands of joins take no time

struct NullLink : PeerLink {
    std::string Last;
    void Deliver(std::string_view bytes) override { Last.assign(bytes); }
    void Close(std::string_view) override {}
};

TEST(RoomLimitsServiceTest, ActorNumbersNeverRunOutWhileTheRoomLives) {
    engine::Log::SetEcho(false);
    ServerConfig config;
    // Thousands of messages arrive in one instant here, which a normal message allowance would
    // treat as a flood.
    config.FloodBurstMessages = 1e9;
    RoomService service{config};
    NullLink keeperLink, link;
    const PeerId keeper = service.Connect(&keeperLink, "127.0.0.1:1");
    // The keeper never leaves, so the room and the keeper's number stay in use through the whole
    // loop.
    service.Receive(keeper, EncodeOne(ClientMessage{JoinOrCreateRoomMsg{"POPULAR", {}, "", {}}}));
    const PeerId cycler = service.Connect(&link, "127.0.0.1:2");
    engine::LogCapture log;
    // Goes 100 joins past the highest number, so it can only succeed if numbers given back by a
    // leaving player are used again.
    for (int i = 0; i < kMaxActorNumber + 100; ++i) {
        service.Receive(cycler,
                        EncodeOne(ClientMessage{JoinOrCreateRoomMsg{"POPULAR", {}, "", {}}}));
        service.Receive(cycler, EncodeOne(ClientMessage{LeaveRoomMsg{}}));
    }
    service.Receive(cycler, EncodeOne(ClientMessage{JoinOrCreateRoomMsg{"POPULAR", {}, "", {}}}));
    std::vector<ServerMessage> got;
    std::string error;
    // Last holds the frame sent in answer to the final join, since Receive delivers before it
    // returns and nothing was sent after it.
    ASSERT_TRUE(DecodeServerFrame(link.Last, got, error)) << error;
    ASSERT_TRUE(std::holds_alternative<JoinedRoomMsg>(got.at(0)));
    const auto actor = std::get<JoinedRoomMsg>(got[0]).ActorNumber;
    EXPECT_GT(actor, 1) << "the keeper's number is not reused";
    EXPECT_LE(actor, kMaxActorNumber);
    // The loop is logged by its first lines and a count, not line by line.
    EXPECT_EQ(log.Count("joined room") + log.Count("left room"), 20);
    service.Disconnect(cycler, "closed");
    // The loop gives two entries per round and the final join one more. Twenty of these were
    // logged, and the leave caused by Disconnect adds the last one.
    EXPECT_TRUE(
        log.Contains("not logged: " + std::to_string(2 * (kMaxActorNumber + 100) + 1 - 20 + 1) +
                     " more room entries and leaves"));
}

TEST(RoomLimitsServiceTest, TimesToLiveAreCutToTheServersCaps) {
    engine::Log::SetEcho(false);
    ServerConfig config;
    config.MaxPlayerTtlMillis = 1000;
    config.MaxEmptyRoomTtlMillis = 2000;
    double now = 100;
    // The clock reads now by reference, so the test moves time by changing the variable. It counts
    // in seconds, while the limits are in milliseconds.
    RoomService service{config, [&] { return now; }};
    NullLink link;
    const PeerId p = service.Connect(&link, "127.0.0.1:1");
    RoomOptions options;
    // About 23 days in milliseconds, still within a 32-bit integer, so the cut comes from the caps
    // and not from an overflow.
    options.PlayerTtl = 2'000'000'000;
    options.EmptyRoomTtl = 2'000'000'000;
    service.Receive(p, EncodeOne(ClientMessage{JoinOrCreateRoomMsg{"T", options, "", {}}}));
    ASSERT_NE(service.FindRoom("T"), nullptr);
    EXPECT_EQ(service.FindRoom("T")->Options.PlayerTtl, 1000);
    EXPECT_EQ(service.FindRoom("T")->Options.EmptyRoomTtl, 2000);
    service.Disconnect(p, "lost");
    // The player is lost at 100. At 101 its 1000 ms are over and the room becomes empty; at 103
    // the room's 2000 ms are over too. The tick in between is needed, as the room's own time
    // starts only when the player is gone.
    now += 1.0;
    service.Tick();
    now += 2.0;
    service.Tick();
    EXPECT_EQ(service.RoomCount(), 0u) << "gone after both capped times";
}

}  // namespace
}  // namespace net::test
