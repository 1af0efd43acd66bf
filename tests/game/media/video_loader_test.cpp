// The weather background video: the clip chosen by the weather, fetched once, started at frame
// 1 once prepared; the numbered clip sequence; and the sky drawn behind the room.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/media/video_player.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "game/media/asset_bundle_manager.h"
#include "game/media/video_loader.h"
#include "game/services/game_instance.h"
#include "game/weather/lightning.h"
#include "game/weather/scroll_uv_clouds.h"
#include "game/weather/weather_background.h"
#include "tests/game/weather/weather_backend.h"

namespace game {
namespace {

using namespace weather_test;

// The tests run the loader, and the sky built around it, through real frames and check what was
// fetched, what the player plays and which pixels reach the screen. The WeatherID on the
// GameInstance selects a clip name, the AssetBundleManager turns that into a file in the data
// folder, and the VideoPlayer on the loader's own object plays it. ShowCount tells how often
// playback was started, which makes it the signal most tests wait for. NewWorld puts the platform,
// the manager and the GameInstance in place before a test adds a loader, and Hold on the backend
// freezes a download so that its progress can be examined.
const std::string RAINY = "movie_ingame_rainy/V_AppIngame_Rainy_1.mp4";

class VideoLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        NewWorld();
    }
    // The default of 2 is the rainy class, which is why tests that pass nothing expect the RAINY
    // clip.
    void NewWorld(int weatherID = 2) {
        // Closed before the world it was opened on is replaced.
        scope.reset();
        world = std::make_unique<engine::World>();
        scope = std::make_unique<engine::World::Scope>(*world);
        platform = &InstallPlatform(*world, folder.Path(), backend);
        world->CreateGameObject("AssetBundleManager")->AddComponent<AssetBundleManager>();
        engine::GameObject* go = world->CreateGameObject("GameInstance");
        go->tag = GameInstance::TAG;
        // Set before a frame has run and ahead of any loader a test adds, since the clip is chosen
        // from it.
        go->AddComponent<GameInstance>()->WeatherID = weatherID;
    }
    VideoLoader* InGameLoader() {
        auto* loader = world->CreateGameObject("Video")->AddComponent<VideoLoader>();
        // Setting the flag after AddComponent is early enough, because the loader acts on it in a
        // later frame. With it the weather picks the clip; the sequence test leaves it alone and
        // names its own.
        loader->bIsInGameMode = true;
        return loader;
    }
    // The player is there as soon as the loader is added, so tests may ask for it before the first
    // frame.
    engine::VideoPlayer* PlayerOf(VideoLoader* loader) {
        return loader->gameObject()->GetComponent<engine::VideoPlayer>();
    }

    TempFolder folder;
    Backend backend{folder.Path()};
    std::unique_ptr<engine::World> world;
    // Declared after the world so that it is destroyed first.
    std::unique_ptr<engine::World::Scope> scope;
    engine::PlatformServices* platform = nullptr;
};

TEST_F(VideoLoaderTest, TheWeatherClipIsFetchedOnceAndStartsAtFrameOne) {
    VideoLoader* loader = InGameLoader();
    engine::VideoPlayer* player = PlayerOf(loader);
    ASSERT_TRUE(player);
    // This one wait covers both the download and the preparation, as the count rises when playback
    // starts.
    ASSERT_TRUE(RunUntil(*world, [&] { return loader->ShowCount() > 0; }));
    EXPECT_EQ(loader->BaseVideoName_, RAINY);
    EXPECT_EQ(backend.Count("/Resources/" + RAINY), 1);
    // The player is given the kept local file and not the web address.
    EXPECT_EQ(player->url, platform->paths.DataFolder().string() + "/V_AppIngame_Rainy_1.mp4");
    EXPECT_TRUE(player->isLooping);
    EXPECT_TRUE(player->isPlaying());
    // Checked before another frame runs. The step after this may move the picture on, so the later
    // check allows 1 or more; what it rules out is a fall back to frame 0.
    EXPECT_EQ(player->frame(), 1);
    world->Frame(1.0f / 24);
    EXPECT_GE(player->frame(), 1);

    // A second preparation of the same player does not start playback again.
    player->Prepare();
    ASSERT_TRUE(RunUntil(*world, [&] { return player->isPrepared(); }));
    // About five frames at this rate, enough for a second start to show in the count.
    world->RunFor(0.2f, 1.0f / 24);
    EXPECT_EQ(loader->ShowCount(), 1);

    // The next run plays the kept file without a request.
    NewWorld();
    VideoLoader* next = InGameLoader();
    ASSERT_TRUE(RunUntil(*world, [&] { return next->ShowCount() > 0; }));
    // The backend outlives the world, so this total covers both runs.
    EXPECT_EQ(backend.Total(), 1);
    EXPECT_EQ(PlayerOf(next)->frame(), 1);
}

TEST_F(VideoLoaderTest, TheClipFollowsTheWeatherClass) {
    struct Case {
        int weatherID;
        const char* name;
    } cases[] = {{0, "movie_ingame_sunny/V_AppIngame_Sunny_1.mp4"},
                 {1, "movie_ingame_cloudy/V_AppIngame_Cloudy_1.mp4"},
                 {2, "movie_ingame_rainy/V_AppIngame_Rainy_1.mp4"},
                 {5, "scene/own.mp4"}};
    // IDs 0 to 2 have clips of their own; 5 has none and gives back the name passed as the second
    // argument.
    for (const auto& c : cases)
        EXPECT_EQ(VideoLoader::ClipForWeather(c.weatherID, "scene/own.mp4"), c.name);
}

TEST_F(VideoLoaderTest, TheNumberedSequenceWrapsAndEachPreparationPlaysOnce) {
    std::filesystem::path assets = folder.Path() / "assets";
    // Sequence files count from 1 and the shipped clips from 0, so seq_1.mp4 is a copy of
    // weather0.mp4.
    for (int i = 1; i <= 3; ++i)
        WriteAll(assets / ("seq_" + std::to_string(i) + ".mp4"),
                 ReadAll(std::string(YOMIBI_SOURCE_DIR) + "/assets/video/weather" +
                         std::to_string(i - 1) + ".mp4"));
    platform->paths.SetAssetsFolder(assets);
    auto* loader = world->CreateGameObject("Sequence")->AddComponent<VideoLoader>();
    loader->bIsLocalDownload_ = true;
    loader->BaseVideoName_ = "seq";
    // Starting on the last number makes the very next step wrap: from 3 with a maximum of 3 the
    // index goes to 1.
    loader->Index = 3;
    loader->MaxIndex = 3;
    engine::VideoPlayer* player = PlayerOf(loader);
    // Start() points the player at "seq" itself, which does not exist: nothing plays.
    world->RunFor(0.1f, 1.0f / 24);
    EXPECT_EQ(loader->ShowCount(), 0);
    // Called by hand because no clip is playing yet that could reach its end.
    loader->SeekCompleted(*player);  // as at the end of clip 3
    EXPECT_EQ(loader->Index, 1);
    // The address is built from the base name, an underscore and the new index.
    EXPECT_EQ(player->url, assets.string() + "/seq_1.mp4");
    ASSERT_TRUE(RunUntil(
        *world, [&] { return loader->ShowCount() == 1 && player->frame() >= 1; }, 1.0f / 24));
    // At the loop point the sequence moves on, once.
    ASSERT_TRUE(RunUntil(
        *world, [&] { return loader->Index == 2; }, 1.0f / 24));
    EXPECT_EQ(player->url, assets.string() + "/seq_2.mp4");
    ASSERT_TRUE(RunUntil(
        *world, [&] { return loader->ShowCount() == 2; }, 1.0f / 24));
    // Twelve more frames would reveal a clip started twice or an index that runs ahead.
    world->RunFor(0.5f, 1.0f / 24);
    EXPECT_EQ(loader->ShowCount(), 2);
    EXPECT_EQ(loader->Index, 2);
}

TEST_F(VideoLoaderTest, TheSkyIsDrawnBehindTheRoomWithProgressWhileDownloading) {
    auto& render = engine::RenderSystem::Install(*world);
    engine::GameObject* cam = world->CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->localPosition = {0, 0, -10};
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->backgroundColor = engine::Color(1, 0, 1, 1);  // magenta: anything else is the sky
    // Held before the sky is added, so the loader's request cannot be answered until Release and
    // the download stays in progress.
    backend.Hold("/Resources/" + RAINY);
    WeatherBackground* sky = AddWeatherBackground(*world, camera);
    ASSERT_TRUE(sky);
    EXPECT_TRUE(sky->Clouds->gameObject()->activeInHierarchy());
    EXPECT_TRUE(sky->Storm->gameObject()->activeInHierarchy());

    // The progress has a value only during the download; after the clip has started it is empty
    // again.
    ASSERT_TRUE(RunUntil(*world, [&] { return sky->DownloadProgress().has_value(); }));
    // One more frame draws the bar before its pixels are read.
    world->Frame(0.02f);
    auto screen = [&](int x, int y) {
        // Pixel rows count from the bottom, while the tests give y from the top: on a screen 960
        // high, y = 700 reads row 259.
        return render.Screen().GetPixel32(x, render.ScreenHeight() - 1 - y);
    };
    const engine::Color32 magenta(255, 0, 255, 255);
    // The shipped clip of the weather plays meanwhile; the progress bar over it: a dark box
    // with a light track.
    EXPECT_NE(screen(270, 700), magenta);
    // Row 485 lies on the track and row 455 on the box around it. Comparing channel sums checks
    // light against dark without fixing the exact colours.
    engine::Color32 track = screen(270, 485), box = screen(270, 455);
    EXPECT_NE(box, magenta);
    EXPECT_GT(track.r + track.g + track.b, box.r + box.g + box.b);

    backend.Release();
    auto* player = sky->Video->gameObject()->GetComponent<engine::VideoPlayer>();
    ASSERT_TRUE(RunUntil(*world, [&] { return sky->Video->ShowCount() > 0; }));
    world->Frame(0.02f);
    EXPECT_FALSE(sky->DownloadProgress());
    EXPECT_EQ(player->targetTexture, &sky->Target());
    // The video's own picture shows on the screen (scaled from 270x480 to the whole view).
    engine::Color32 fromVideo = sky->Target().GetPixel32(135, 40);
    // The same spot at twice the scale: column 135 becomes 270, and row 40 becomes about 80, which
    // is y = 880 from the top of a 960-high screen.
    engine::Color32 onScreen = screen(270, 880);
    // The margin of 24 leaves room for the blending of neighbouring pixels when the picture is
    // scaled.
    EXPECT_NEAR(onScreen.r, fromVideo.r, 24);
    EXPECT_NEAR(onScreen.g, fromVideo.g, 24);
    EXPECT_NEAR(onScreen.b, fromVideo.b, 24);
    EXPECT_EQ(backend.Count("/Resources/" + RAINY), 1);
}

TEST_F(VideoLoaderTest, FairWeatherHasNoCloudsOrLightning) {
    // Replaces the rainy world that SetUp has already made.
    NewWorld(0);
    engine::RenderSystem::Install(*world);
    auto* camera = world->CreateGameObject("Main Camera")->AddComponent<engine::Camera>();
    WeatherBackground* sky = AddWeatherBackground(*world, camera);
    // The clouds and the storm exist in fair weather too; they are merely inactive, so the
    // pointers can be followed.
    EXPECT_FALSE(sky->Clouds->gameObject()->activeInHierarchy());
    EXPECT_FALSE(sky->Storm->gameObject()->activeInHierarchy());
    EXPECT_EQ(sky->Video->bIsInGameMode, true);
}

TEST_F(VideoLoaderTest, WithoutAnyClipTheScenesOwnSkyStays) {
    // An assets folder without clips takes away the shipped clip that would otherwise play during
    // the download.
    platform->paths.SetAssetsFolder(folder.Path() / "no_assets");
    auto& render = engine::RenderSystem::Install(*world);
    auto* camera = world->CreateGameObject("Main Camera")->AddComponent<engine::Camera>();
    camera->transform()->localPosition = {0, 0, -10};
    camera->backgroundColor = engine::Color(1, 0, 1, 1);
    backend.Hold("/Resources/" + RAINY);
    WeatherBackground* sky = AddWeatherBackground(*world, camera);
    ASSERT_TRUE(RunUntil(*world, [&] { return sky->DownloadProgress().has_value(); }));
    world->Frame(0.02f);
    // With nothing to draw as sky, the camera's own magenta shows. Row 100 from the bottom is well
    // away from the progress bar.
    EXPECT_EQ(render.Screen().GetPixel32(270, 100), engine::Color32(255, 0, 255, 255));
    // Lets the request go so that it is not still held when the fixture is torn down.
    backend.Release();
}

}  // namespace
}  // namespace game
