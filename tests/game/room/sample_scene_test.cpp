// The room scene's controller against a real server on loopback: which room it enters, the
// rain after spawning, leaving the service and a refused join.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/rooms/sample_scene.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/sparkler/sparkler_controller.h"
#include "net/client/network_room_client.h"
#include "net/server/server.h"
#include "scenes/room/room_scene.h"

namespace game::test {
namespace {

// Runs the room scene in world_ against a server in the same process. Tests put their choices into
// the GameInstance made by the lobby scene, load the room scene, then step frames with Pump until
// the server's answers have arrived.
class SampleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        // Port 0 lets the system pick a free port. The one returned goes into the client settings
        // below, so the server has to start first.
        port_ = server_.Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
        client_ = std::make_shared<net::NetworkRoomClient>(
            world_, net::RoomClientSettings{"127.0.0.1", port_, 0});
        net::InstallRoomClient(world_, client_);
        scenes::RegisterRoomScene(world_);
        world_.RegisterScene("Lobby", [](engine::World& w) {
            engine::GameObject* gi = w.CreateGameObject("GameInstance");
            gi->tag = GameInstance::TAG;
            gi->AddComponent<GameInstance>();
        });
        // The lobby is loaded and stepped once here so that a GameInstance exists before a test
        // writes its fields through Instance().
        world_.LoadScene("Lobby");
        world_.Frame(0);
        joined_ =
            static_cast<net::IRoomClient&>(*client_).OnJoinedRoom.Subscribe([this] { ++joins_; });
    }
    void TearDown() override {
        // The client leaves while the server is still running, and the server stops after it.
        client_->Disconnect();
        server_.Stop();
    }

    template <class F>
    bool Pump(F done, engine::World* other = nullptr) {
        // The limit is wall-clock time because replies come over a socket, however many frames are
        // stepped. A round moves game time by 0.02 s and sleeps at least 1 ms. A second client's
        // world has to be passed as other, or that client gets no frames while waiting.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            world_.Frame(0.02f);
            if (other) other->Frame(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look after the deadline, in case the condition came true during the final
        // sleep.
        return done();
    }
    SampleScene* Room() { return world_.FindObjectOfType<SampleScene>(); }
    SparklerController* Own() {
        // Gives null until the own sparkler has spawned, which is why the tests use it as a wait
        // condition.
        for (auto* s : world_.FindObjectsOfType<SparklerController>())
            if (s->IsMine()) return s;
        return nullptr;
    }
    std::string City() {
        auto& props = client_->CurrentRoomProperties();
        auto it = props.find(SampleScene::CITY_PROPERTY);
        // A room without the property gives an empty string, so a comparison with a city name
        // fails instead of dereferencing the end iterator.
        return it == props.end() ? "" : it->second.AsString();
    }
    GameInstance& Instance() { return *GameInstance::Instance(); }

    // A second player, connected at the matchmaking server.
    struct Other {
        engine::World world;
        std::shared_ptr<net::NetworkRoomClient> client;
    };
    std::unique_ptr<Other> ConnectOther() {
        // Held by pointer so that the world keeps its address when the result is returned; the
        // client is constructed with that world.
        auto other = std::make_unique<Other>();
        other->client = std::make_shared<net::NetworkRoomClient>(
            other->world, net::RoomClientSettings{"127.0.0.1", port_, 0});
        net::InstallRoomClient(other->world, other->client);
        other->client->ConnectUsingSettings();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return one.
        EXPECT_TRUE(Pump([&] { return other->client->IsConnectedAndReady(); }, &other->world));
        return other;
    }

    net::Server server_;
    uint16_t port_ = 0;
    engine::World world_{engine::WorldOptions{.seed = 3, .randomSeed = false}};
    // Declared after world_, so world_ is current for the whole test and stops being so before it
    // is destroyed. GameInstance::Instance() takes no world and relies on this.
    engine::World::Scope scope_{world_};
    std::shared_ptr<net::NetworkRoomClient> client_;
    engine::Subscription joined_;
    int joins_ = 0;
};

TEST_F(SampleSceneTest, WithoutAConnectionItEntersTheUnlistedDevelopmentRoom) {
    // Both choices are set although they must have no effect: the client is not connected when the
    // scene loads, so the development room and its own city are expected instead.
    Instance().JoinRoomName = "Hanabi";
    Instance().CreateRoomCityName = "大阪";
    world_.LoadScene(std::string(game::SceneNames::Room));
    ASSERT_TRUE(Pump([&] { return client_->IsInRoom() && Own(); }));
    EXPECT_EQ(client_->CurrentRoomName(), SampleScene::DEV_ROOM_NAME);
    EXPECT_EQ(City(), "東京");
    EXPECT_FALSE(client_->Connection().RoomState().IsVisible) << "not listed in the lobby";
    EXPECT_EQ(joins_, 1);
}

TEST_F(SampleSceneTest, FromTheTitleItSendsOneJoinForTheChosenRoomAndKeepsAnExistingRoomsCity) {
    auto other = ConnectOther();
    other->client->JoinOrCreateRoom("Hanabi", SampleScene::NormalRoomOptions(8, "札幌"));
    // The room must exist before the scene asks for it; otherwise the scene's own request would
    // create it with 大阪 and a limit of 3.
    ASSERT_TRUE(Pump([&] { return other->client->IsInRoom(); }, &other->world));

    client_->ConnectUsingSettings();
    ASSERT_TRUE(Pump([&] { return client_->IsConnectedAndReady(); }, &other->world));
    Instance().JoinRoomName = "Hanabi";
    Instance().CreateRoomCityName = "大阪";
    // Differs from the creator's 8, so the limit checked at the end shows whose options the room
    // kept.
    Instance().MaxRoomPlayerNum = 3;
    world_.LoadScene(std::string(game::SceneNames::Room));
    ASSERT_TRUE(Pump([&] { return client_->IsInRoom() && Own(); }, &other->world));
    // Another 0.4 s of game time after the join, so that a second request would have a chance to
    // raise joins_ above 1.
    for (int i = 0; i < 20; ++i) world_.Frame(0.02f);
    EXPECT_EQ(client_->CurrentRoomName(), "Hanabi");
    EXPECT_EQ(joins_, 1) << "no second request for the development room";
    EXPECT_EQ(City(), "札幌") << "the creator's city stays";
    EXPECT_EQ(client_->Connection().RoomState().MaxPlayers, 8) << "and so does its player limit";
}

TEST_F(SampleSceneTest, RainStartsOnceTheOwnSparklerIsThereAndOnlyInWetWeather) {
    for (int weather : {0, 1, 2}) {
        // From the second round on, the client is still in the previous round's room. Leaving it
        // makes every round start unconnected.
        if (client_->IsConnected()) client_->Disconnect();
        Instance().WeatherID = weather;
        world_.LoadScene(std::string(game::SceneNames::Room));
        // Set inside the wait condition, which runs after every frame, so rain is noticed even if
        // it plays for a single frame before the spawn.
        bool rainBeforeSpawn = false;
        ASSERT_TRUE(Pump([&] {
            SampleScene* room = Room();
            if (room && room->RainSound_ && room->RainSound_->isPlaying() && !Own())
                rainBeforeSpawn = true;
            return Own() != nullptr;
        }));
        // One more frame after the spawn, so the scene can react to the sparkler before the sound
        // is checked. Weather 2 must play it; 0 and 1 must stay silent.
        world_.Frame(0.02f);
        EXPECT_FALSE(rainBeforeSpawn) << weather;
        EXPECT_EQ(Room()->RainSound_->isPlaying(), weather == 2) << weather;
    }
}

TEST_F(SampleSceneTest, ExitConnetLeavesAndThePanelFollowsTheConnection) {
    world_.LoadScene(std::string(game::SceneNames::Room));
    ASSERT_TRUE(Pump([&] { return client_->IsInRoom() && Own(); }));
    SampleScene* room = Room();
    ASSERT_TRUE(room->GoHomeUI);
    EXPECT_FALSE(room->GoHomeUI->activeSelf());
    room->ExitConnet(false);
    // Checked with no frame in between: the call itself has to drop the connection.
    EXPECT_FALSE(client_->IsConnected());
    EXPECT_FALSE(room->GoHomeUI->activeSelf()) << "false shows no panel itself";
    world_.Frame(0.02f);
    EXPECT_TRUE(room->GoHomeUI->activeSelf()) << "the next frame sees no connection";
    // Again while disconnected: nothing to leave, and true shows the panel at once.
    room->GoHomeUI->SetActive(false);
    room->ExitConnet(true);
    EXPECT_TRUE(room->GoHomeUI->activeSelf());
}

TEST_F(SampleSceneTest, ARefusedJoinIsLoggedAndSpawnsNothing) {
    auto other = ConnectOther();
    // A limit of 1 with the creator inside leaves no place, so the next join is refused.
    other->client->JoinOrCreateRoom("Full", SampleScene::NormalRoomOptions(1, "札幌"));
    ASSERT_TRUE(Pump([&] { return other->client->IsInRoom(); }, &other->world));
    client_->ConnectUsingSettings();
    // The client must be ready before the scene loads, or the scene would go for the development
    // room and never ask for this one.
    ASSERT_TRUE(Pump([&] { return client_->IsConnectedAndReady(); }, &other->world));
    Instance().JoinRoomName = "Full";
    // Created before the scene loads so that the failure message is captured.
    engine::LogCapture log;
    world_.LoadScene(std::string(game::SceneNames::Room));
    ASSERT_TRUE(Pump([&] { return log.Contains("ルーム参加に失敗しました: "); }, &other->world));
    // Extra frames after the refusal, in which a late spawn or a fallback join would show up.
    for (int i = 0; i < 20; ++i) world_.Frame(0.02f);
    EXPECT_FALSE(client_->IsInRoom());
    EXPECT_EQ(Own(), nullptr);
    EXPECT_TRUE(client_->IsConnected());
    EXPECT_FALSE(Room()->GoHomeUI->activeSelf()) << "still connected: no panel";
}

}  // namespace
}  // namespace game::test
