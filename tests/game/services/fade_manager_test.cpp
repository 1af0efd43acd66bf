/*
 * Checks FadeManager's scene transitions by counting fixed 0.01 s frames. A transition covers the
 * screen, pauses, loads the next scene and uncovers, with bIsShifting true from the request to the
 * end. The disconnect variant also leaves the network service once the screen is covered, before
 * its longer pause. Since frame length is fixed, each phase has an expected number of frames, and
 * FramesUntil measures them one after another. The fader has to outlive the scene it was created
 * in, because it finishes its work in the next one.
 */
#include "game/services/fade_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "net/client/network_room_client.h"
#include "net/client/offline_room_client.h"
#include "net/server/server.h"

namespace game {
namespace {

using engine::GameObject;
using engine::World;

constexpr float kDt = 0.01f;

// A start scene holding the persistent objects: the fader with its panel and loading label,
// and the game instance with its to-title sound.
class FadeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        world.RegisterScene("10_Title_App", [this](World& w) {
            GameObject* fader = w.CreateGameObject("Fade");
            fader->tag = FadeManager::TAG;
            fade = fader->AddComponent<FadeManager>();
            group = fader->AddComponent<engine::ui::CanvasGroup>();
            // Starts uncovered, with the label hidden and the panel letting touches through, so
            // that the tests see the fader change all three.
            group->alpha = 0;
            loading = w.CreateGameObject("Loading", fader->transform());
            loading->SetActive(false);
            image = fader->AddComponent<engine::ui::Image>();
            image->raycastTarget = false;
            fade->BaseCanvasGroup_ = group;
            fade->FadeImage_ = image;
            fade->LoadingText_ = loading;

            GameObject* gameInstance = w.CreateGameObject("GameInstance");
            gameInstance->tag = GameInstance::TAG;
            auto* gi = gameInstance->AddComponent<GameInstance>();
            toTitle = gameInstance->AddComponent<engine::AudioSource>();
            toTitle->clip = std::make_shared<engine::AudioClip>();
            toTitle->clip->frequency = 100;
            // 500 samples at 100 a second make 5 s of silence, long enough to be still playing
            // whenever a test asks.
            toTitle->clip->samples.assign(500, 0.0f);
            gi->SE_ToTitle = toTitle;
        });
        // These scenes bring no fader or game instance of their own, so a fader found after a load
        // is the one that came along from the start scene.
        for (const char* name : {"10_Title", "Room", "30_Result"})
            world.RegisterScene(name, [](World& w) { w.CreateGameObject("content"); });
        world.LoadScene("10_Title_App");
    }

    // Steps frames until `done` holds; the frame number it first held in, or -1.
    int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        // Counting starts at 1 and the condition is tested after the frame, so a result of 60
        // means 0.6 s of game time. The default limit is 20 s; the -1 after it matches no expected
        // count.
        for (int frame = 1; frame <= limit; ++frame) {
            world.Frame(kDt);
            if (done()) return frame;
        }
        return -1;
    }

    World world;
    FadeManager* fade = nullptr;
    engine::ui::CanvasGroup* group = nullptr;
    engine::ui::Image* image = nullptr;
    GameObject* loading = nullptr;
    engine::AudioSource* toTitle = nullptr;
};

TEST_F(FadeManagerTest, FadeLoadsAfterCoverAndPauseAndEndsAfterUncover) {
    fade->StartFadeIn("10_Title", 0.5f);
    EXPECT_TRUE(fade->bIsShifting);
    EXPECT_TRUE(toTitle->isPlaying());
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(image->raycastTarget);  // touches stop at the panel

    int loadFrame = FramesUntil([&] { return world.ActiveSceneName() == "10_Title"; });
    // 50 frames of cover and 10 of pause.
    EXPECT_EQ(loadFrame, 60);  // 0.5 s cover + 0.1 s pause
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(fade->bIsShifting);

    int endFrame = FramesUntil([&] { return !fade->bIsShifting; });
    // The second count starts at the load, so it should be 50 by itself: 60 + 50 = 110.
    EXPECT_EQ(loadFrame + endFrame, 110);  // and 0.5 s uncover
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_EQ(world.FindObjectsOfType<FadeManager>().size(), 1u);
}

TEST_F(FadeManagerTest, SecondRequestDuringATransitionIsIgnored) {
    fade->StartFadeIn("Room", 0.5f);
    // 30 frames in, the cover is still running, so both requests below arrive in the middle of a
    // transition.
    world.RunFor(0.3f, kDt);
    fade->StartFadeIn("30_Result", 0.1f);
    fade->StartFadeInDisconnect("30_Result");
    EXPECT_EQ(fade->NextSceneName, "Room");
    EXPECT_FLOAT_EQ(fade->FadeTime, 0.5f);
    int loadFrame = FramesUntil([&] { return world.ActiveSceneName() != "10_Title_App"; });
    EXPECT_EQ(world.ActiveSceneName(), "Room");
    // The 30 frames already run plus the remaining 30 give the usual 60: the ignored requests
    // neither restarted nor shortened the fade.
    EXPECT_EQ(30 + loadFrame, 60);
}

TEST_F(FadeManagerTest, NoTitleSoundOrLabelAwayFromTheTitle) {
    fade->StartFadeIn("Room", 0.2f);
    EXPECT_FALSE(toTitle->isPlaying());
    EXPECT_TRUE(loading->activeSelf());  // leaving a title scene shows the label
    // The first transition has to finish, because a request made during it would be ignored and
    // the label check would prove nothing.
    FramesUntil([&] { return !fade->bIsShifting; });
    fade->StartFadeIn("30_Result", 0.2f);  // from "Room": no label
    EXPECT_FALSE(loading->activeSelf());
}

TEST_F(FadeManagerTest, DisconnectVariantLeavesTheServiceAndPausesOneRealSecond) {
    auto client = std::make_shared<net::OfflineRoomClient>(world);
    net::InstallRoomClient(world, client);
    client->ConnectUsingSettings();
    // One frame for the offline client to process the connect request; the variant leaves the
    // service only if it finds a connection.
    world.Frame(kDt);
    ASSERT_TRUE(client->IsConnected());

    world.time().timeScale = 0.3f;  // slow play stretches the fades, not the pause
    fade->StartFadeInDisconnect("30_Result");
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_FALSE(toTitle->isPlaying());
    // Unlike StartFadeIn, this variant does not make the panel stop touches.
    EXPECT_FALSE(image->raycastTarget);

    int coverFrame = FramesUntil([&] { return !client->IsConnected(); });
    // One second of game time at scale 0.3 takes about 3.33 s of frames, so around 333 of them.
    // The connection is dropped at the end of the cover, while the old scene is still active.
    EXPECT_NEAR(coverFrame * kDt, 1.0f / 0.3f, 2 * kDt);  // FadeTime 1 of game time
    EXPECT_EQ(world.ActiveSceneName(), "10_Title_App");
    int pauseFrames = FramesUntil([&] { return world.ActiveSceneName() == "30_Result"; });
    // 100 frames of 0.01 s are one unscaled second. If the pause followed timeScale it would take
    // about 333.
    EXPECT_EQ(pauseFrames, 100);
    EXPECT_TRUE(fade->bIsShifting);
    FramesUntil([&] { return !fade->bIsShifting; });
    EXPECT_FLOAT_EQ(group->alpha, 0);
}

// The leaving fade against a real server: the other player in the room sees this one go.
TEST_F(FadeManagerTest, DisconnectVariantLeavesTheRoomOnTheServer) {
    net::Server server;
    const auto port = server.Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
    World otherWorld;
    auto other = std::make_shared<net::NetworkRoomClient>(
        otherWorld, net::RoomClientSettings{"127.0.0.1", port});
    net::InstallRoomClient(otherWorld, other);
    auto own =
        std::make_shared<net::NetworkRoomClient>(world, net::RoomClientSettings{"127.0.0.1", port});
    net::InstallRoomClient(world, own);
    std::vector<std::string> left;
    // Subscribed before anyone joins, so the leave event cannot be missed. The names are collected
    // and compared later.
    auto sub = static_cast<net::IRoomClient&>(*other).OnPlayerLeftRoom.Subscribe(
        [&](const net::Player& p) { left.push_back(p.NickName); });

    // Network events only (zero-length frames), bounded by the wall clock.
    auto pump = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // Zero-length frames let both clients handle messages without moving the fade, which
            // keeps the frame counts below exact.
            world.Frame(0);
            otherWorld.Frame(0);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    };
    own->SetNickName("騒がしい#祭人/はなこ");
    // One client after the other: the first creates the room and is inside before the second asks
    // for it.
    for (auto* client : {other.get(), own.get()}) {
        client->ConnectUsingSettings();
        ASSERT_TRUE(pump([&] { return client->IsConnectedAndReady(); }));
        client->JoinOrCreateRoom("花火の部屋", {});
        ASSERT_TRUE(pump([&] { return client->IsInRoom(); }));
    }
    // The other player must have seen this one arrive before the departure can be observed.
    ASSERT_TRUE(pump([&] { return other->PlayerList().size() == 2; }));

    fade->StartFadeInDisconnect("30_Result");
    int coverFrames = FramesUntil([&] { return !own->IsConnected(); });
    EXPECT_EQ(coverFrames, 100);  // FadeTime 1
    // FramesUntil steps just this world, so the other client gets to read the leave message here.
    ASSERT_TRUE(pump([&] { return !left.empty(); }));
    EXPECT_EQ(left[0], "騒がしい#祭人/はなこ");
    EXPECT_EQ(other->PlayerList().size(), 1u);
    // The pumping in between added no time, so the whole one-second pause is still ahead.
    EXPECT_EQ(FramesUntil([&] { return world.ActiveSceneName() == "30_Result"; }), 100);
    FramesUntil([&] { return !fade->bIsShifting; });
    EXPECT_FALSE(own->IsConnected());
    server.Stop();
}

TEST_F(FadeManagerTest, DisconnectVariantWithoutConnectionDoesNotDisconnect) {
    auto client = std::make_shared<net::OfflineRoomClient>(world);
    net::InstallRoomClient(world, client);
    // The client is installed but never connected. The transition must still run to its end and
    // load the scene.
    fade->StartFadeInDisconnect("30_Result");
    FramesUntil([&] { return !fade->bIsShifting; });
    EXPECT_EQ(world.ActiveSceneName(), "30_Result");
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(FadeManagerTest, TitleSoundIsThisWorldsWhicheverWorldIsCurrent) {
    World other;  // another screen in the same process, current while a handler runs here
    World::Scope scope(other);
    // Asking the current world would find no game instance and log this message, so its absence
    // shows that the fader looked in its own world.
    engine::LogCapture cap;
    fade->StartFadeIn("10_Title", 0.5f);
    EXPECT_TRUE(toTitle->isPlaying());
    EXPECT_FALSE(cap.Contains("Null GameInstance"));
}

TEST_F(FadeManagerTest, ImmediateChangeIgnoresARunningTransition) {
    fade->StartFadeIn("Room", 0.5f);
    // One frame gets the fade under way. The scene is then checked right after the immediate
    // change, with no further frame.
    world.Frame(kDt);
    fade->ImmediatelyChangeScene("30_Result");
    EXPECT_EQ(world.ActiveSceneName(), "30_Result");
}

TEST_F(FadeManagerTest, LookupAndKeepOne) {
    World::Scope scope(world);
    EXPECT_EQ(FadeManager::Instance(), fade);
    world.RegisterScene("WithOwnFader", [](World& w) {
        // A second fader with the same tag, as when a scene that contains one is loaded again.
        GameObject* go = w.CreateGameObject("Fade copy");
        go->tag = FadeManager::TAG;
        go->AddComponent<FadeManager>();
    });
    world.LoadScene("WithOwnFader");
    // The extra frame lets the surplus fader go; the first one must be the survivor.
    world.Frame(kDt);
    ASSERT_EQ(world.FindObjectsOfType<FadeManager>().size(), 1u);
    EXPECT_EQ(FadeManager::Instance(), fade);

    World empty;
    // Makes the empty world current, so the lookup finds no fader there and has to return null and
    // log it, although the first world still has one.
    World::Scope emptyScope(empty);
    engine::LogCapture cap;
    EXPECT_EQ(FadeManager::Instance(), nullptr);
    EXPECT_TRUE(cap.Contains("Null FadeManager"));
}

}  // namespace
}  // namespace game
