// Lost players kept for a room's PlayerTtl, and coming back with their rejoin secret.
// Expiry runs on the room service with its clock injected; rejoining goes through a real server.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/protocol/codec.h"
#include "net/server/room_service.h"
#include "net_test_util.h"

namespace net::test {
namespace {

// The messages carry their codes as 16-bit integers, so the enum is converted before comparing.
std::int16_t Code(ErrorCode code) {
    return static_cast<std::int16_t>(code);
}

// Both times are in milliseconds, while the service tests move their clock in seconds: a playerTtl
// of 2000 runs out after Advance(1.5) and Advance(0.5).
RoomOptions KeepingOptions(std::int32_t playerTtl, std::int32_t emptyRoomTtl = 0,
                           std::uint8_t maxPlayers = 0) {
    RoomOptions options;
    options.PlayerTtl = playerTtl;
    options.EmptyRoomTtl = emptyRoomTtl;
    options.MaxPlayers = maxPlayers;
    return options;
}

TEST(PlayerTtlProtocolTest, NewMessagesRoundTripAndTheSecretTravelsInJoinedRoom) {
    std::string frame;
    Encode(frame, ClientMessage{RejoinRoomMsg{"R", 3, "00ff"}});
    std::vector<ClientMessage> client;
    std::string error;
    ASSERT_TRUE(DecodeClientFrame(frame, client, error)) << error;
    const auto& rejoin = std::get<RejoinRoomMsg>(client.at(0));
    EXPECT_EQ(rejoin.RoomName, "R");
    EXPECT_EQ(rejoin.ActorNumber, 3);
    EXPECT_EQ(rejoin.Secret, "00ff");
    // The byte at 0 is the array header and the type code follows it. The number is pinned because
    // both ends of the wire must agree on it.
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 17) << "type code";

    JoinedRoomMsg joined;
    joined.RoomName = "R";
    joined.RejoinSecret = "s3cr3t";
    // Encode appends, which is what puts the three messages below into one frame, so the earlier
    // one must be cleared first.
    frame.clear();
    for (const ServerMessage& m : {ServerMessage{joined}, ServerMessage{PlayerInactiveMsg{2}},
                                   ServerMessage{PlayerReturnedMsg{{2, "B"}}}})
        Encode(frame, m);
    std::vector<ServerMessage> server;
    ASSERT_TRUE(DecodeServerFrame(frame, server, error)) << error;
    ASSERT_EQ(server.size(), 3u);
    EXPECT_EQ(std::get<JoinedRoomMsg>(server[0]).RejoinSecret, "s3cr3t");
    EXPECT_EQ(std::get<PlayerInactiveMsg>(server[1]).ActorNumber, 2);
    EXPECT_EQ(std::get<PlayerReturnedMsg>(server[2]).Player, (PlayerInfo{2, "B"}));
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 104);
    // In MessagePack 0x90 + n heads an array of n elements, so 0x9C means 12: the type and eleven
    // fields. One more field in JoinedRoom would make it 0x9D.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x9C) << "JoinedRoom: type and eleven fields";
}

// ---- the room service alone, on a clock the test moves

// Decodes what the service delivers to one connection.
struct FakeLink : PeerLink {
    std::vector<ServerMessage> Got;
    // One delivery may hold several messages. Decoding here also checks that whatever the service
    // sends is a valid server frame; a failed ASSERT leaves this delivery out of Got.
    void Deliver(std::string_view bytes) override {
        std::vector<ServerMessage> decoded;
        std::string error;
        ASSERT_TRUE(DecodeServerFrame(bytes, decoded, error)) << error;
        for (auto& m : decoded) Got.push_back(std::move(m));
    }
    // A close by the service leaves no trace in Got.
    void Close(std::string_view) override {}

    template <class M>
    std::vector<M> All() const {
        std::vector<M> out;
        for (const auto& m : Got)
            if (const auto* p = std::get_if<M>(&m)) out.push_back(*p);
        return out;
    }
    template <class M>
    M Last() const {
        // With no such message the test is marked failed and gets a default M, since back() on an
        // empty vector would be undefined.
        const auto all = All<M>();
        EXPECT_FALSE(all.empty()) << "no " << ToString(TypeOf(ServerMessage{M{}}));
        return all.empty() ? M{} : all.back();
    }
    // Gives the kinds in order of arrival, so one comparison checks what was sent, its order and
    // that nothing else came.
    std::vector<MessageType> Types() const {
        std::vector<MessageType> types;
        for (const auto& m : Got) types.push_back(TypeOf(m));
        return types;
    }
};

// Everything runs on the test's thread with no sockets: the service is called directly and its
// answers are in the links when the call returns, so these tests check at once and wait for
// nothing but the clock they move themselves.
class TtlServiceTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetEcho(false); }

    // The service is given the address of Link, so a Conn must stay where it is; conns_ therefore
    // holds pointers.
    struct Conn {
        PeerId Id = 0;
        FakeLink Link;
    };

    Conn& Connect(const std::string& nick = "") {
        conns_.push_back(std::make_unique<Conn>());
        Conn& c = *conns_.back();
        c.Id = service_.Connect(&c.Link, "test");
        if (!nick.empty()) Send(c, SetNickNameMsg{nick});
        return c;
    }
    // The message is encoded first, so it takes the same path through the decoder as bytes from a
    // client.
    void Send(Conn& c, const ClientMessage& m) { service_.Receive(c.Id, EncodeOne(m)); }
    Conn& Join(const std::string& room, const std::string& nick, const RoomOptions& options) {
        Conn& c = Connect(nick);
        Send(c, JoinOrCreateRoomMsg{room, options, "", {}});
        EXPECT_FALSE(c.Link.All<JoinedRoomMsg>().empty()) << nick << " not joined";
        return c;
    }
    // Moves the clock and then lets the service act on it. A test that wants time to pass
    // unnoticed changes now_ directly.
    void Advance(double seconds) {
        now_ += seconds;
        service_.Tick();
    }

    // In seconds. Declared before service_, whose clock reads it.
    double now_ = 1000;
    RoomService service_{ServerConfig{}, [this] { return now_; }};
    std::vector<std::unique_ptr<Conn>> conns_;
};

TEST_F(TtlServiceTest, LostPlayerKeepsItsPlaceThenLeavesForGoodWhenItsTimeRunsOut) {
    const RoomOptions options = KeepingOptions(2000, 0, 2);
    Conn& a = Join("R", "A", options);
    Conn& b = Join("R", "B", options);
    // Actor numbers are needed for object ids: each actor has its own block of kViewIdsPerActor
    // ids, and the first one used here is the block's start plus 1.
    const std::int32_t actorA = a.Link.Last<JoinedRoomMsg>().ActorNumber;
    const std::int32_t actorB = b.Link.Last<JoinedRoomMsg>().ActorNumber;
    Send(a, InstantiateMsg{actorA * kViewIdsPerActor + 1, "Sparkler", {}, {}, 0, {}});
    Send(a, RpcMsg{actorA * kViewIdsPerActor + 1, RpcMode::AllBufferedViaServer, "K", {}});
    Conn& lobby = Connect();
    Send(lobby, JoinLobbyMsg{""});
    // Emptied so that the checks below see only what the lost connection causes.
    b.Link.Got.clear();
    lobby.Link.Got.clear();

    service_.Disconnect(a.Id, "lost: connection reset");
    // The room master's rights pass to B with A's connection.
    EXPECT_EQ(b.Link.Types(), (std::vector<MessageType>{MessageType::PlayerInactive,
                                                        MessageType::RoomStateChanged}));
    EXPECT_EQ(b.Link.Last<RoomStateChangedMsg>().MasterActor, actorB);
    EXPECT_TRUE(lobby.Link.Got.empty()) << "the room's count is unchanged";

    // Its place in the limit is held; a newcomer sees it and its object.
    Conn& c = Connect("C");
    // B and the inactive A together fill the limit of 2.
    Send(c, JoinOrCreateRoomMsg{"R", {}, "", {}});
    EXPECT_EQ(c.Link.Last<JoinRoomFailedMsg>().Code, Code(ErrorCode::RoomFull));

    Advance(1.5);
    EXPECT_EQ(b.Link.Got.size(), 2u) << "still inside its time";
    // Now exactly 2.0 seconds have passed, so the time runs out on reaching the limit, not only
    // beyond it. These steps are exact in binary floating point, which keeps the comparison from
    // depending on rounding.
    Advance(0.5);
    // The object goes before its owner. No second RoomStateChanged follows, because B took over as
    // master when the connection was lost.
    EXPECT_EQ(b.Link.Types(),
              (std::vector<MessageType>{MessageType::PlayerInactive, MessageType::RoomStateChanged,
                                        MessageType::ObjectDestroyed, MessageType::PlayerLeft}));
    EXPECT_EQ(b.Link.Last<PlayerLeftMsg>().ActorNumber, actorA);
    // The lobby hears of the change only now, when the place is really given up.
    EXPECT_EQ(lobby.Link.Last<RoomListMsg>().Rooms.at(0).PlayerCount, 1);

    // The same connection tries again: a refused join leaves it able to make another.
    Send(c, JoinOrCreateRoomMsg{"R", {}, "", {}});
    const auto joined = c.Link.Last<JoinedRoomMsg>();
    ASSERT_EQ(joined.Players.size(), 2u) << "the slot is free again";
    EXPECT_EQ(joined.Players[0].NickName, "B");
    EXPECT_TRUE(c.Link.All<ObjectCreatedMsg>().empty());
}

TEST_F(TtlServiceTest, NewcomerSeesInactivePlayersAfterTheObjects) {
    Conn& a = Join("R", "A", KeepingOptions(5000));
    Join("R", "B", KeepingOptions(5000));
    // A is the first in its room and so has actor number 1, which makes this the first id in its
    // block.
    Send(a, InstantiateMsg{kViewIdsPerActor + 1, "Sparkler", {}, {}, 0, {}});
    service_.Disconnect(a.Id, "closed");
    Conn& c = Join("R", "C", {});
    // A comes twice: in the player list of JoinedRoom like anyone else, then in a PlayerInactive
    // once the objects are there. A client that reads only the list would take A for active.
    EXPECT_EQ(c.Link.Types(),
              (std::vector<MessageType>{MessageType::Welcome, MessageType::JoinedRoom,
                                        MessageType::ObjectCreated, MessageType::PlayerInactive}));
    const auto joined = c.Link.Last<JoinedRoomMsg>();
    ASSERT_EQ(joined.Players.size(), 3u);
    EXPECT_EQ(joined.Players[0].NickName, "A") << "inactive players are listed in joining order";
    EXPECT_EQ(joined.Players[2].NickName, "C");
    EXPECT_EQ(c.Link.Last<PlayerInactiveMsg>().ActorNumber, 1);
}

TEST_F(TtlServiceTest, LeaveRoomAndZeroTtlLeaveAtOnce) {
    struct Case {
        const char* Name;
        std::int32_t PlayerTtl;
        bool SendsLeave;
    };
    for (const Case& k :
         {Case{"lost, ttl 0", 0, false}, Case{"leave message, ttl 5000", 5000, true}}) {
        SCOPED_TRACE(k.Name);
        // Named after the case, so the two runs use separate rooms in the one service.
        const std::string room = k.Name;
        Conn& a = Join(room, "A", KeepingOptions(k.PlayerTtl));
        Conn& b = Join(room, "B", KeepingOptions(k.PlayerTtl));
        // A secret is handed out only where a player can be kept.
        EXPECT_EQ(a.Link.Last<JoinedRoomMsg>().RejoinSecret.empty(), k.PlayerTtl == 0);
        const std::int32_t actorA = a.Link.Last<JoinedRoomMsg>().ActorNumber;
        Send(a, InstantiateMsg{actorA * kViewIdsPerActor + 1, "Sparkler", {}, {}, 0, {}});
        b.Link.Got.clear();
        if (k.SendsLeave)
            Send(a, LeaveRoomMsg{});
        else
            service_.Disconnect(a.Id, "closed");
        // Here the master's rights change last, after the player is gone, unlike for a kept
        // player, where they pass on at the loss.
        EXPECT_EQ(b.Link.Types(),
                  (std::vector<MessageType>{MessageType::ObjectDestroyed, MessageType::PlayerLeft,
                                            MessageType::RoomStateChanged}));
        // The last one out. With no empty-room time the room goes at once, which the count after
        // the loop confirms for both cases.
        Send(b, LeaveRoomMsg{});
    }
    EXPECT_EQ(service_.RoomCount(), 0u);
}

TEST_F(TtlServiceTest, RoomOfOnlyInactivePlayersStaysListedThenGoes) {
    // Counted from the loss, the player's time ends at 2 seconds. With 0 the room goes at that
    // moment; with 1000 it remains until 3 seconds.
    for (const std::int32_t emptyTtl : {0, 1000}) {
        SCOPED_TRACE(emptyTtl);
        Conn& lobby = Connect();
        Send(lobby, JoinLobbyMsg{""});
        Conn& a = Join("R", "A", KeepingOptions(2000, emptyTtl));
        lobby.Link.Got.clear();

        service_.Disconnect(a.Id, "lost");
        Advance(1.0);
        EXPECT_EQ(service_.RoomCount(), 1u);
        // Joins the lobby after the loss, so its list shows how the room is presented to someone
        // who saw nothing of the change.
        Conn& late = Connect();
        Send(late, JoinLobbyMsg{""});
        const auto list = late.Link.Last<RoomListMsg>();
        ASSERT_EQ(list.Rooms.size(), 1u) << "not empty for the lobby";
        EXPECT_EQ(list.Rooms[0].PlayerCount, 1);

        Advance(1.0);  // the player's time is over: the room is empty now
        ASSERT_FALSE(lobby.Link.All<RoomListMsg>().empty());
        // The lobby drops the room as soon as it is empty, even when the service still keeps it
        // for its empty-room time.
        EXPECT_TRUE(lobby.Link.Last<RoomListMsg>().Rooms.at(0).RemovedFromList);
        EXPECT_EQ(service_.RoomCount(), emptyTtl == 0 ? 0u : 1u);
        Advance(1.0);  // and its empty-room time counts from then
        EXPECT_EQ(service_.RoomCount(), 0u);
    }
}

TEST_F(TtlServiceTest, RejoinAfterTheTimeIsRefusedEvenBeforeTheTick) {
    const RoomOptions options = KeepingOptions(1000);
    Conn& a = Join("R", "A", options);
    Conn& b = Join("R", "B", options);
    // A copy, taken while the link still has the message; it holds the actor number and the secret
    // that a rejoin needs.
    const auto ticket = a.Link.Last<JoinedRoomMsg>();
    service_.Disconnect(a.Id, "lost");
    b.Link.Got.clear();

    // The clock moves without Tick, so the room still holds A's place. The refusal must come from
    // comparing the time during the rejoin.
    now_ += 1.0;  // over, but no tick has run yet
    Conn& back = Connect();
    Send(back, RejoinRoomMsg{"R", ticket.ActorNumber, ticket.RejoinSecret});
    EXPECT_EQ(back.Link.Last<JoinRoomFailedMsg>().Code, Code(ErrorCode::RejoinRefused));
    EXPECT_TRUE(b.Link.Got.empty());

    service_.Tick();
    EXPECT_EQ(b.Link.Last<PlayerLeftMsg>().ActorNumber, ticket.ActorNumber);
    // The place is gone now, and the answer has the same code as before the tick.
    Send(back, RejoinRoomMsg{"R", ticket.ActorNumber, ticket.RejoinSecret});
    EXPECT_EQ(back.Link.Last<JoinRoomFailedMsg>().Code, Code(ErrorCode::RejoinRefused));
}

TEST_F(TtlServiceTest, FullClosedRoomTakesItsReturningPlayerBack) {
    const RoomOptions options = KeepingOptions(5000, 0, 2);
    Conn& a = Join("R", "A", options);
    Conn& b = Join("R", "B", options);
    const auto ticket = a.Link.Last<JoinedRoomMsg>();
    service_.Disconnect(a.Id, "lost");
    // Closes the room. B may do this because the master's rights passed to it when A was lost.
    Send(b, SetRoomStateMsg{false, Value(), Value()});
    Conn& back = Connect();
    // Neither the limit of 2 nor the closed state stops this: the player takes its own held place,
    // so the count stays at 2.
    Send(back, RejoinRoomMsg{"R", ticket.ActorNumber, ticket.RejoinSecret});
    const auto joined = back.Link.Last<JoinedRoomMsg>();
    EXPECT_EQ(joined.ActorNumber, ticket.ActorNumber);
    EXPECT_FALSE(joined.IsOpen);
    EXPECT_EQ(joined.Players.size(), 2u);
}

TEST_F(TtlServiceTest, RejoinWhileTheOldConnectionStillLooksActiveTakesItOver) {
    const RoomOptions options = KeepingOptions(5000);
    Conn& a = Join("R", "A", options);
    Conn& b = Join("R", "B", options);
    const auto ticket = a.Link.Last<JoinedRoomMsg>();
    Send(a, InstantiateMsg{ticket.ActorNumber * kViewIdsPerActor + 1, "Sparkler", {}, {}, 0, {}});
    a.Link.Got.clear();
    b.Link.Got.clear();

    // A's connection has not been reported lost, as when a client comes back before the server
    // notices the break.
    Conn& fresh = Connect();
    Send(fresh, RejoinRoomMsg{"R", ticket.ActorNumber, ticket.RejoinSecret});
    // The old connection is only told that it left the room; it is not closed for the service.
    EXPECT_EQ(a.Link.Types(), std::vector<MessageType>{MessageType::LeftRoom});
    const auto joined = fresh.Link.Last<JoinedRoomMsg>();
    EXPECT_EQ(joined.ActorNumber, ticket.ActorNumber);
    // Each successful rejoin gives a new secret, so the one just used cannot serve again.
    EXPECT_NE(joined.RejoinSecret, ticket.RejoinSecret);
    EXPECT_EQ(fresh.Link.Last<ObjectCreatedMsg>().Owner, ticket.ActorNumber);
    // B sees a single return, with no inactive or leaving step before it, and A's object is not
    // destroyed.
    EXPECT_EQ(b.Link.Types(), std::vector<MessageType>{MessageType::PlayerReturned});
    EXPECT_EQ(b.Link.Last<PlayerReturnedMsg>().Player.NickName, "A");

    // The replaced connection is at the matchmaking stage; losing it now costs the room nothing.
    service_.Disconnect(a.Id, "closed");
    // Still just the PlayerReturned. The actor belongs to the new connection, so the end of the
    // old one must not make it inactive.
    EXPECT_EQ(b.Link.Got.size(), 1u);
}

// ---- rejoining through a real server

struct TtlRecorder : Recorder {
    // Written into the same Events as the inherited callbacks, so their order relative to the
    // others can be checked.
    void OnPlayerInactive(const PlayerInfo& p) override {
        Events.push_back("inactive " + std::to_string(p.ActorNumber));
    }
    void OnPlayerReturned(const PlayerInfo& p) override {
        Events.push_back("returned " + std::to_string(p.ActorNumber) + " " + p.NickName);
    }
};

// Separate from Player because the client must report to the recorder that knows these two
// callbacks. The member order matters here too: Net takes the address of Seen.
struct TtlPlayer {
    TtlRecorder Seen;
    Client Net{&Seen};
};

class PlayerTtlTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        StartServer();
    }
    void TearDown() override {
        // The base class knows nothing of these players, so they are dropped here, before it stops
        // the server.
        ttlPlayers_.clear();
        LoopbackTest::TearDown();
    }

    TtlPlayer& ConnectTtl(const std::string& nick) {
        ttlPlayers_.push_back(std::make_unique<TtlPlayer>());
        TtlPlayer& p = *ttlPlayers_.back();
        p.Net.SetNickName(nick);
        p.Net.Connect("127.0.0.1", port_);
        EXPECT_TRUE(Until([&] { return p.Seen.Connected; })) << "no welcome";
        return p;
    }
    TtlPlayer& JoinTtl(const std::string& room, const std::string& nick,
                       const RoomOptions& options) {
        TtlPlayer& p = ConnectTtl(nick);
        p.Net.JoinOrCreateRoom(room, options);
        EXPECT_TRUE(Until([&] { return p.Seen.Joined; })) << "not joined";
        return p;
    }
    // WaitFor polls only players_, so these clients are polled inside its condition. Calling
    // WaitFor directly would leave them standing still until the timeout.
    bool Until(const std::function<bool()>& done) {
        return WaitFor([&] {
            for (auto& p : ttlPlayers_) p->Net.Poll();
            return done();
        });
    }
    // Everything `sender` sent before has reached every player of `room`.
    void Settle(TtlPlayer& sender, const std::vector<TtlPlayer*>& room) {
        // Takes its number from the base fixture's counter, so it cannot repeat one used by
        // Barrier.
        const std::int64_t token = ++barrier_;
        sender.Net.SetRoomProperties({{"barrier", token}});
        ASSERT_TRUE(Until([&] {
            return std::all_of(room.begin(), room.end(), [&](TtlPlayer* p) {
                auto it = p->Net.RoomProperties().find("barrier");
                return it != p->Net.RoomProperties().end() && it->second.AsInt() == token;
            });
        }));
    }
    static long CountOf(const std::vector<std::string>& names, const std::string& name) {
        return std::count(names.begin(), names.end(), name);
    }

    std::vector<std::unique_ptr<TtlPlayer>> ttlPlayers_;
};

TEST_F(PlayerTtlTest, LostPlayerRejoinsWithItsSecretAndGetsItsObjectsBack) {
    // Created before anyone joins, so that it covers the moment the secrets are issued as well.
    engine::LogCapture log;
    // A minute, well beyond the five seconds a wait may take, so the time to live cannot run out
    // during the test.
    const RoomOptions options = KeepingOptions(60000);
    TtlPlayer& a = JoinTtl("R", "Owl#Blue/Ren", options);
    TtlPlayer& b = JoinTtl("R", "Fox#Red/Aki", options);
    const std::int32_t actorA = a.Net.LocalActor();
    const auto objA = a.Net.Instantiate("Sparkler", {1, 2, 3}, {});
    // A buffered call is kept by the room and given to those who come later, which is what the
    // replay checks below count.
    a.Net.SendRpc(objA, RpcMode::AllBufferedViaServer, "RPC_SetMaterialColor", {2, 5437});
    const auto objB = b.Net.Instantiate("Sparkler", {}, {});
    b.Net.SendRpc(objB, RpcMode::AllBufferedViaServer, "KeptByB", {});
    // Order holds per sender only, so one barrier from each is needed before both objects and both
    // calls are known to be everywhere.
    Settle(a, {&a, &b});
    Settle(b, {&a, &b});

    const Client::RoomTicket ticket = a.Net.LastRoom();
    EXPECT_EQ(ticket.RoomName, "R");
    EXPECT_EQ(ticket.Actor, actorA);
    ASSERT_EQ(ticket.Secret.size(), 32u) << "128 bits as hex";
    EXPECT_NE(ticket.Secret, b.Net.RejoinSecret());

    a.Net.Disconnect();  // the connection goes without a LeaveRoom
    ASSERT_TRUE(Until([&] { return b.Net.IsPlayerInactive(actorA); }));
    EXPECT_EQ(b.Seen.Events.back(), "inactive " + std::to_string(actorA));
    EXPECT_TRUE(b.Seen.Destroyed.empty());
    EXPECT_NE(b.Net.FindPlayer(actorA), nullptr) << "still in the room for the others";
    EXPECT_EQ(a.Net.LastRoom().Secret, ticket.Secret) << "kept for coming back";

    // A new client under another nickname, so that the old name seen below can only have come from
    // the server.
    TtlPlayer& back = ConnectTtl("Someone#Else/X");
    back.Net.RejoinRoom(ticket.RoomName, ticket.Actor, ticket.Secret);
    ASSERT_TRUE(Until([&] { return back.Seen.Joined; }));
    EXPECT_EQ(back.Net.LocalActor(), actorA);
    EXPECT_EQ(back.Net.NickName(), "Owl#Blue/Ren") << "the player's own nickname";
    ASSERT_TRUE(Until([&] {
        return b.Seen.Events.back() == "returned " + std::to_string(actorA) + " Owl#Blue/Ren";
    }));
    EXPECT_FALSE(b.Net.IsPlayerInactive(actorA));
    EXPECT_EQ(b.Net.Players().size(), 2u);
    // Awaited before counting: by then the replayed calls have arrived, and a second copy sent
    // before the barrier would have too.
    Settle(b, {&b, &back});
    EXPECT_EQ(back.Net.OwnerOf(objA), actorA) << "its object is still its own";
    EXPECT_EQ(back.Net.OwnerOf(objB), b.Net.LocalActor());
    EXPECT_EQ(CountOf(back.Seen.CallNames(), "RPC_SetMaterialColor"), 1)
        << "kept calls replayed once";
    EXPECT_EQ(CountOf(back.Seen.CallNames(), "KeptByB"), 1);
    EXPECT_TRUE(b.Seen.Errors.empty());

    // It writes its old object and makes new ones without clashing with the old ids.
    back.Net.SendStream(objA, 0, {4, 5, 6, 0, 0, 0, 1});
    const auto fresh = back.Net.Instantiate("Sparkler", {}, {});
    // Numbering goes on after the ids the actor used before it was lost; starting over would
    // collide with objA, which still exists.
    EXPECT_GT(fresh, objA);
    ASSERT_TRUE(Until([&] { return !b.Seen.Streams.empty() && b.Seen.Created.size() == 2; }));
    EXPECT_EQ(b.Seen.Streams[0].ViewId, objA);
    EXPECT_TRUE(back.Seen.Errors.empty());

    // The proof is spent: the old secret no longer works, the new one is different.
    EXPECT_NE(back.Net.RejoinSecret(), ticket.Secret);
    TtlPlayer& replay = ConnectTtl("Replay");
    replay.Net.RejoinRoom("R", actorA, ticket.Secret);
    ASSERT_TRUE(Until([&] { return !replay.Seen.JoinFailures.empty(); }));
    EXPECT_EQ(replay.Seen.JoinFailures[0].Code, Code(ErrorCode::RejoinRefused));

    EXPECT_FALSE(log.Contains(ticket.Secret)) << "secrets are never logged";
    EXPECT_FALSE(log.Contains(back.Net.RejoinSecret()));
}

TEST_F(PlayerTtlTest, RefusedRejoinsChangeNothing) {
    TtlPlayer& a = JoinTtl("R", "A", KeepingOptions(60000));
    TtlPlayer& b = JoinTtl("R", "B", KeepingOptions(60000));
    TtlPlayer& plain = JoinTtl("Plain", "P", {});
    EXPECT_TRUE(plain.Net.RejoinSecret().empty())
        << "a room without a player time to live gives no secret";
    const std::int32_t actorA = a.Net.LocalActor();
    const std::string secret = a.Net.RejoinSecret();
    a.Net.Disconnect();
    ASSERT_TRUE(Until([&] { return b.Net.IsPlayerInactive(actorA); }));
    // A copy to compare with at the end. It already holds A's loss, so any later difference comes
    // from the attempts.
    const auto eventsOfB = b.Seen.Events;

    std::string wrong = secret;
    // Changes one digit to a different one: a final 0 becomes 1 and anything else becomes 0.
    // Length and format stay right, so only the comparison of secrets can refuse it.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    struct Case {
        const char* Name;
        std::string Room;
        std::int32_t Actor;
        std::string Secret;
        ErrorCode Expected;
    };
    // A wrong secret and an unknown actor give the same code, so the code does not tell which part
    // was wrong. Only the unknown room is answered differently.
    const Case cases[] = {
        {"wrong secret", "R", actorA, wrong, ErrorCode::RejoinRefused},
        {"no secret", "R", actorA, "", ErrorCode::RejoinRefused},
        {"secret too long", "R", actorA, secret + "00", ErrorCode::RejoinRefused},
        {"another player's secret", "R", b.Net.LocalActor(), secret, ErrorCode::RejoinRefused},
        {"no such actor", "R", 99, secret, ErrorCode::RejoinRefused},
        {"unknown room", "Nowhere", actorA, secret, ErrorCode::RoomNotFound},
        {"room without a player time to live", "Plain", plain.Net.LocalActor(), secret,
         ErrorCode::RejoinRefused},
    };
    TtlPlayer& tryer = ConnectTtl("T");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // One client makes all the attempts, so each is recognised by the list of failures growing
        // by one.
        const std::size_t before = tryer.Seen.JoinFailures.size();
        tryer.Net.RejoinRoom(k.Room, k.Actor, k.Secret);
        ASSERT_TRUE(Until([&] { return tryer.Seen.JoinFailures.size() == before + 1; }));
        EXPECT_EQ(tryer.Seen.JoinFailures.back().Code, Code(k.Expected));
        EXPECT_FALSE(tryer.Seen.JoinFailures.back().Message.empty());
        // After a refusal the client is still connected and outside any room, which lets the next
        // attempt start from the same state.
        EXPECT_TRUE(tryer.Net.IsReady() && !tryer.Net.IsInRoom());
    }
    // The barrier is sent after the last refusal, so anything the room had been told before would
    // have reached B by now. The property change adds nothing to Events.
    Settle(b, {&b});
    EXPECT_EQ(b.Seen.Events, eventsOfB) << "the room saw none of it";
    EXPECT_TRUE(b.Net.IsPlayerInactive(actorA));

    // The failed attempts used up neither the secret nor the held place.
    tryer.Net.RejoinRoom("R", actorA, secret);  // the right one still works
    ASSERT_TRUE(Until([&] { return tryer.Seen.Joined; }));
    EXPECT_EQ(tryer.Net.LocalActor(), actorA);
}

}  // namespace
}  // namespace net::test
