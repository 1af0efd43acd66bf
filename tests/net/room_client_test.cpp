// The room client as the game sees it: several worlds in one process, each with its own
// NetworkRoomClient, against a real server on loopback; and the offline client through the
// same interface.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "net/client/network_room_client.h"
#include "net/client/network_view.h"
#include "net/client/offline_room_client.h"
#include "net_test_util.h"

namespace net::test {
namespace {

using ::testing::ElementsAre;

// What the "Stick" prefab's calls did on one screen.
struct CallLog {
    // One line for each handled call, in the order the receivers ran: "look <material> <color>" or
    // "speed <value>".
    std::vector<std::string> Calls;
    // Counts runs of the prefab's factory, so a test can tell whether a copy was made even when no
    // call reached it.
    int Built = 0;
};

// Registers "Stick": a NetworkView whose receivers write into `seen`.
void RegisterStick(IRoomClient& client, CallLog& seen) {
    // The factory and both receivers hold `seen` by reference, so the log must be alive whenever
    // an object is built or a call is delivered.
    client.Prefabs().Register("Stick", [&seen](engine::World& world, const std::string& name) {
        engine::GameObject* go = world.CreateGameObject(name);
        auto* view = go->AddComponent<NetworkView>();
        // The lambda's parameter types are the signature that arguments are checked against: the
        // misfit test expects "(int, int)" in the log for this receiver.
        view->RegisterRpc("RPC_SetMaterialColor", [&seen](int material, int color) {
            seen.Calls.push_back("look " + std::to_string(material) + " " + std::to_string(color));
        });
        view->RegisterRpc("RPC_Speed", [&seen](float speed) {
            // std::to_string prints a float with six decimals, so 1.0f is logged as "speed
            // 1.000000" and the tests must compare against that form.
            seen.Calls.push_back("speed " + std::to_string(speed));
        });
        ++seen.Built;
        return go;
    });
}

// One player's game in miniature: a world, its client and a record of what reached it. Several of
// these share the test process, so state stays per screen.
struct Screen {
    explicit Screen(std::uint16_t port)
        : World(WorldOptions()),
          Client(
              std::make_shared<NetworkRoomClient>(World, RoomClientSettings{"127.0.0.1", port})) {
        InstallRoomClient(World, Client);
        RegisterStick(*Client, Seen);
    }
    // Static because the constructor's initializer list calls it before any member exists.
    static engine::WorldOptions WorldOptions() {
        engine::WorldOptions o;
        o.randomSeed = false;
        return o;
    }
    // The events live on the interface (the networked client's own listener hooks share their
    // names).
    IRoomClient& Room() { return *Client; }
    std::vector<NetworkView*> Views() const { return World.FindObjectsOfType<NetworkView>(); }
    // Returns null when this screen has no object with that id. Tests wait on that in both
    // directions: non-null means a copy has arrived, null means it has gone.
    NetworkView* View(std::int32_t id) const {
        for (NetworkView* v : Views())
            if (v->ViewID() == id) return v;
        return nullptr;
    }

    // Declared before Client because the client is built from this world. Members are destroyed in
    // reverse, so the client member goes before the world does.
    engine::World World;
    std::shared_ptr<NetworkRoomClient> Client;
    CallLog Seen;
    std::vector<std::string> Events;
    // Declared last and so destroyed first, while the client and the Events list that the handlers
    // write to still exist.
    std::vector<engine::Subscription> Subs;
};

class RoomClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        server_ = std::make_unique<Server>();
        port_ = server_->Start("127.0.0.1", 0);
        // Port 0 asks the system for a free port and Start returns the one in use. A result of 0
        // means the server did not start, and no test body runs.
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        // The screens go first, so the clients are torn down while their server is still running.
        screens_.clear();
        server_->Stop();
    }

    Screen& NewScreen(const std::string& nick) {
        screens_.push_back(std::make_unique<Screen>(port_));
        // The handlers below keep this reference. It stays good when more screens are added,
        // because the vector holds pointers and growing it moves those, not the Screen objects.
        Screen& s = *screens_.back();
        s.Client->SetNickName(nick);
        s.Subs.push_back(s.Room().OnJoinedRoom.Subscribe([&s] { s.Events.push_back("joined"); }));
        s.Subs.push_back(s.Room().OnJoinRoomFailed.Subscribe(
            [&s](std::int16_t code, const std::string& message) {
                s.Events.push_back("failed " + std::to_string(code) + " " + message);
            }));
        s.Subs.push_back(s.Room().OnPlayerEnteredRoom.Subscribe(
            [&s](const net::Player& p) { s.Events.push_back("entered " + p.NickName); }));
        s.Subs.push_back(s.Room().OnPlayerLeftRoom.Subscribe(
            [&s](const net::Player& p) { s.Events.push_back("left " + p.NickName); }));
        return s;
    }

    // Runs zero-length frames on every screen (network events only, no game time) until `done`.
    bool Pump(const std::function<bool()>& done) {
        // The limit is five seconds of real time, since the server answers in real time and
        // zero-length frames do not advance the game clock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // Each round gives a frame to all screens, not just the one being waited for, and
            // `done` is checked after it. At least one round normally runs even if `done` already
            // holds.
            for (auto& s : screens_) s->World.Frame(0);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    // Brings a new player into a room, one stage after another. It uses EXPECT rather than ASSERT
    // because a fatal assertion can't be used in a function that returns a value.
    Screen& Enter(const std::string& nick, const std::string& room = "R",
                  RoomOptions options = {}) {
        Screen& s = NewScreen(nick);
        s.Client->ConnectUsingSettings();
        EXPECT_TRUE(Pump([&] { return s.Client->IsConnectedAndReady(); }));
        // True means the request was accepted for sending, not that the room was entered. A
        // refusal arrives later as OnJoinRoomFailed, so the next line waits for the real outcome.
        EXPECT_TRUE(s.Client->JoinOrCreateRoom(room, options));
        EXPECT_TRUE(Pump([&] { return s.Client->IsInRoom(); }));
        return s;
    }

    std::unique_ptr<Server> server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<Screen>> screens_;
};

TEST_F(RoomClientTest, ObjectsReachEveryScreenAndLateJoinersReplayKeptCallsOnTheirCopy) {
    Screen& a = Enter("Fox#Red/Aki");
    Screen& b = Enter("Owl#Blue/Ren");
    // The owner's object is returned at once, without a frame in between. Other screens get theirs
    // later, under the same view id.
    engine::GameObject* mine = a.Client->Instantiate("Stick", {1, 2, -3}, {}, 0, {});
    ASSERT_NE(mine, nullptr);
    NetworkView* own = mine->GetComponent<NetworkView>();
    EXPECT_TRUE(own->IsMine());
    const std::int32_t id = own->ViewID();
    ASSERT_TRUE(Pump([&] { return b.View(id) != nullptr; }));
    NetworkView* copy = b.View(id);
    EXPECT_FALSE(copy->IsMine());
    EXPECT_EQ(copy->Owner().NickName, "Fox#Red/Aki");
    EXPECT_EQ(copy->transform()->position(), (engine::Vector3{1, 2, -3}));

    own->RPC("RPC_SetMaterialColor", RpcMode::AllBufferedViaServer, 2, 5437);  // kept
    own->RPC("RPC_Speed", RpcMode::AllViaServer, 1.0f);                        // not kept
    own->RPC("RPC_SetMaterialColor", RpcMode::AllBufferedViaServer, 1, -1);    // kept
    // The sender waits too: calls sent via the server run on its own screen when they come back,
    // not inside RPC.
    ASSERT_TRUE(Pump([&] { return b.Seen.Calls.size() == 3 && a.Seen.Calls.size() == 3; }));
    EXPECT_THAT(b.Seen.Calls, ElementsAre("look 2 5437", "speed 1.000000", "look 1 -1"));

    Screen& c = Enter("Cat#Gold/Mio");
    // Two, not three: the speed call was not kept, so a player joining now must not see it.
    ASSERT_TRUE(Pump([&] { return c.Seen.Calls.size() == 2; }));
    EXPECT_EQ(c.Seen.Built, 1);
    EXPECT_THAT(c.Seen.Calls, ElementsAre("look 2 5437", "look 1 -1"))
        << "kept calls, in order, on the new copy";
    ASSERT_NE(c.View(id), nullptr);
    EXPECT_FALSE(c.View(id)->IsMine());
    // The newcomer's replay can finish before the older screens hear of the arrival, so this is a
    // wait of its own. Calling back() is fine because each list already holds "joined".
    ASSERT_TRUE(Pump([&] {
        return a.Events.back() == "entered Cat#Gold/Mio" &&
               b.Events.back() == "entered Cat#Gold/Mio";
    }));
}

TEST_F(RoomClientTest, CopiesFollowTheOwnersTransformStreamSmoothly) {
    Screen& a = Enter("A");
    Screen& b = Enter("B");
    engine::GameObject* mine = a.Client->Instantiate("Stick", {}, {}, 0, {});
    const std::int32_t id = mine->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(Pump([&] { return b.View(id) != nullptr; }));
    engine::Transform* copy = b.View(id)->transform();

    mine->transform()->SetPosition({2, 0, 0});
    // A alone is advanced, by 1/10 s, so one interval's worth of movement is due for sending while
    // B's clock stands still.
    a.World.Frame(0.1f);  // one send interval at the default 10 per second
    // A condition that is true at once makes Pump run a single round of zero-length frames.
    ASSERT_TRUE(Pump([&] { return true; }));
    // The stream has arrived once b's copy starts moving; until then frames pass with no time.
    ASSERT_TRUE(Pump([&] {
        // B needs game time to move its copy, and Pump's own frames give none. The loop stops on
        // the first step that shows movement.
        b.World.Frame(0.02f);
        return copy->position().x > 0;
    }));
    const float first = copy->position().x;
    // One 0.02 s step is a fifth of the 0.1 s interval. An even glide to 2 would be near 0.4 here,
    // while a jump would already read 2.
    EXPECT_LT(first, 1.0f) << "a copy glides, it does not jump";
    for (int i = 0; i < 4; ++i) b.World.Frame(0.02f);
    EXPECT_GT(copy->position().x, first);
    // With the first step and the four above, this makes ten steps or 0.2 s, twice the interval.
    // The copy must have reached 2 and stayed there.
    for (int i = 0; i < 5; ++i) b.World.Frame(0.02f);
    EXPECT_NEAR(copy->position().x, 2.0f, 1e-4f) << "there after one send interval";
}

TEST_F(RoomClientTest, ATransformTickThatCannotBeAPlaceIsDropped) {
    Screen& a = Enter("A");
    Screen& b = Enter("B");
    const std::int32_t id =
        a.Client->Instantiate("Stick", {1, 2, 3}, {}, 0, {})->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(Pump([&] { return b.View(id) != nullptr; }));
    NetworkView* copy = b.View(id);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // A full tick has seven numbers: three for position, then four for rotation. The cases are a
    // NaN, a finite double too large for a float, an infinity in the rotation, a string among the
    // numbers, and a tick with three values.
    const Array bad[] = {
        {Value(nan), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(1.0)},
        {Value(1e300), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(1.0)},
        {Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(-inf)},
        {Value(0.0), Value(0.0), Value(0.0), Value(std::string("x")), Value(0.0), Value(0.0),
         Value(1.0)},
        {Value(0.0), Value(0.0), Value(0.0)},
    };
    engine::LogCapture log;
    // Handed straight to the copy, so the receiving check is tested without depending on what a
    // client or server would send.
    for (const Array& values : bad) copy->ReceiveStream(StreamMsg{id, 0, values});
    // Ten steps of 0.02 s are two send intervals, long enough for a wrongly accepted target to
    // show as movement.
    for (int i = 0; i < 10; ++i) b.World.Frame(0.02f);
    EXPECT_EQ(copy->transform()->position(), (engine::Vector3{1, 2, 3}))
        << "the copy stays where it was made";
    EXPECT_EQ(log.Count("dropped a transform stream for object " + std::to_string(id)), 5);
}

TEST_F(RoomClientTest, ALeavingPlayersObjectsGoOnEveryScreen) {
    Screen& a = Enter("A");
    Screen& b = Enter("B");
    Screen& c = Enter("C");
    const std::int32_t idA =
        a.Client->Instantiate("Stick", {}, {}, 0, {})->GetComponent<NetworkView>()->ViewID();
    const std::int32_t idB =
        b.Client->Instantiate("Stick", {}, {}, 0, {})->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(Pump([&] { return b.Views().size() == 2 && c.Views().size() == 2; }));
    // The Ref tests false once its object is destroyed, so it can be held across the frames in
    // which the copy goes.
    engine::Ref<NetworkView> copyOnC = c.View(idA);

    a.Client->LeaveRoom();
    ASSERT_TRUE(Pump([&] { return !copyOnC && b.View(idA) == nullptr && a.Views().empty(); }));
    // Only the leaver's objects go: B is still in the room, so its object must remain on C.
    EXPECT_NE(c.View(idB), nullptr);
    EXPECT_TRUE(a.Views().empty()) << "the leaver's screen drops every networked object";
    EXPECT_EQ(c.Events.back(), "left A");

    b.Client->Disconnect();  // a lost or ended connection cleans up the same way
    ASSERT_TRUE(Pump([&] { return c.View(idB) == nullptr; }));
    EXPECT_FALSE(b.Client->IsConnected());
}

TEST_F(RoomClientTest, AFullOrClosedRoomReportsItsCodeAndSpawnsNothing) {
    RoomOptions one;
    one.MaxPlayers = 1;
    Screen& a = Enter("A", "Small", one);
    a.Client->Instantiate("Stick", {}, {}, 0, {});
    Screen& b = NewScreen("B");
    b.Client->ConnectUsingSettings();
    ASSERT_TRUE(Pump([&] { return b.Client->IsConnectedAndReady(); }));
    EXPECT_TRUE(b.Client->JoinOrCreateRoom("Small", {}));
    // B has no events before this, since connecting records none here, so the first entry is the
    // answer to the join.
    ASSERT_TRUE(Pump([&] { return !b.Events.empty(); }));
    EXPECT_THAT(b.Events, ElementsAre("failed 1 room \"Small\" is full"));
    EXPECT_TRUE(b.Views().empty());
    EXPECT_FALSE(b.Client->IsInRoom());
    EXPECT_TRUE(b.Client->IsConnectedAndReady()) << "still at the matchmaking server";
    EXPECT_EQ(b.Client->Instantiate("Stick", {}, {}, 0, {}), nullptr);

    a.Client->Connection().SetRoomState({false, Value(), Value(2)});
    // B must not try again until the closing has taken effect. The first field set above is the
    // open flag, and the wait is for A's connection to show it false.
    ASSERT_TRUE(Pump([&] { return !a.Client->Connection().RoomState().IsOpen; }));
    EXPECT_TRUE(b.Client->JoinOrCreateRoom("Small", {}));
    ASSERT_TRUE(Pump([&] { return b.Events.size() == 2; }));
    EXPECT_EQ(b.Events[1], "failed 2 room \"Small\" is closed");
    // A's object exists in the room throughout, so a count of zero shows that neither refused join
    // built a copy of it on B.
    EXPECT_EQ(b.Seen.Built, 0);
}

TEST_F(RoomClientTest, CallsArriveTypedAndMisfitsAreLoggedAndDropped) {
    Screen& a = Enter("A");
    Screen& b = Enter("B");
    NetworkView* own = a.Client->Instantiate("Stick", {}, {}, 0, {})->GetComponent<NetworkView>();
    ASSERT_TRUE(Pump([&] { return b.View(own->ViewID()) != nullptr; }));
    engine::LogCapture log;
    own->RPC("RPC_Speed", RpcMode::AllLocalFirst,
             2);  // an integer where a float is declared: accepted
    EXPECT_THAT(a.Seen.Calls, ElementsAre("speed 2.000000")) << "local first runs inside the send";
    own->RPC("RPC_Speed", RpcMode::AllViaServer, "fast");             // wrong type
    own->RPC("RPC_SetMaterialColor", RpcMode::AllViaServer, 1);       // wrong count
    own->RPC("RPC_SetMaterialColor", RpcMode::AllViaServer, 1.5, 2);  // a fraction is no int
    own->RPC("RPC_Unknown", RpcMode::AllViaServer);
    // A valid call sent last marks the end. Calls via the server arrive in order, so once it has
    // been logged the four misfits before it have been dealt with.
    own->RPC("RPC_Speed", RpcMode::AllViaServer, 0.5);
    ASSERT_TRUE(Pump([&] { return b.Seen.Calls.size() == 2 && a.Seen.Calls.size() == 2; }));
    EXPECT_THAT(b.Seen.Calls, ElementsAre("speed 2.000000", "speed 0.500000"));
    EXPECT_EQ(log.Count("dropped call \"RPC_Speed\""), 2);  // once per screen
    // Two misfits on two screens make four. Both screens run in this process, so one capture
    // counts their lines together.
    EXPECT_EQ(log.Count("dropped call \"RPC_SetMaterialColor\""), 4);
    EXPECT_TRUE(log.Contains("expected (int, int), got (int)"));
    EXPECT_TRUE(log.Contains("expected (int, int), got (float, int)"));
    EXPECT_TRUE(log.Contains("dropped call \"RPC_Unknown\" on object " +
                             std::to_string(own->ViewID()) + ": no receiver registered"));
}

// The same script through IRoomClient, without a server.
TEST(OfflineRoomClientTest, OneLocalRoomBehindTheSameInterface) {
    engine::Log::SetEcho(false);
    engine::World world;
    auto offline = std::make_shared<OfflineRoomClient>(world);
    InstallRoomClient(world, offline);
    CallLog seen;
    IRoomClient* client = nullptr;
    {
        // CurrentRoomClient takes no argument and answers for the world in scope, so the scope
        // must be open around the call.
        engine::World::Scope scope(world);
        client = CurrentRoomClient();
    }
    ASSERT_EQ(client, offline.get());
    RegisterStick(*client, seen);
    std::vector<std::string> events;
    // The subscriptions are kept in locals so that they last until the end of the test.
    auto s1 = client->OnConnectedToMaster.Subscribe([&] { events.push_back("master"); });
    auto s2 = client->OnJoinedRoom.Subscribe([&] { events.push_back("joined"); });
    auto s3 = client->OnDisconnected.Subscribe(
        [&](DisconnectCause) { events.push_back("disconnected"); });

    EXPECT_TRUE(client->ConnectUsingSettings());
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(events.empty()) << "events wait for the next frame";
    world.Frame(0.02f);
    EXPECT_TRUE(client->JoinOrCreateRoom("DevRoom1", {}));
    world.Frame(0.02f);
    EXPECT_THAT(events, ElementsAre("master", "joined"));
    EXPECT_EQ(client->CurrentRoomName(), "DevRoom1");

    engine::GameObject* go = client->Instantiate("Stick", {0, 1, 0}, {}, 0, {});
    ASSERT_NE(go, nullptr);
    NetworkView* view = go->GetComponent<NetworkView>();
    EXPECT_TRUE(view->IsMine());
    view->RPC("RPC_Speed", RpcMode::AllViaServer, 1.0f);
    view->RPC("RPC_SetMaterialColor", RpcMode::AllLocalFirst, 0, 7);
    // The calls run in the opposite order to their sending. Even offline, AllViaServer waits for
    // the next frame, while AllLocalFirst runs inside RPC.
    EXPECT_THAT(seen.Calls, ElementsAre("look 0 7"));
    world.Frame(0.02f);
    EXPECT_THAT(seen.Calls, ElementsAre("look 0 7", "speed 1.000000"));

    // Taken before the disconnect, because the plain `view` pointer must not be used once the
    // object is destroyed.
    engine::Ref<NetworkView> ref = view;
    client->Disconnect();
    world.Frame(0.02f);
    EXPECT_FALSE(ref) << "networked objects go with the connection";
    EXPECT_EQ(events.back(), "disconnected");
    EXPECT_FALSE(client->IsConnected());
}

}  // namespace
}  // namespace net::test
