// A whole visit with every log line captured: start scene (version gate), title, a weather
// fetch with the key set, then the room for a few seconds. The weather key appears in no line,
// and neither does the request address that carries it.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/platform/secrets.h"
#include "engine/render/camera.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/weather/weather_background.h"
#include "game/weather/weather_hud.h"
#include "game/weather/weather_setup.h"
#include "net/client/offline_room_client.h"
#include "net/client/room_client.h"
#include "scenes/all/all_scenes.h"
#include "scenes/start/start_scene.h"
#include "tests/game/weather/weather_backend.h"

namespace game {
namespace {

using namespace weather_test;

// everyScene: the build's own scenes; otherwise the start scene with plain stand-ins for the
// title and a room that shows the weather sky, display and debug board.
void Visit(bool everyScene) {
    engine::Log::SetEcho(false);
    engine::Secrets::Clear();
    TempFolder folder;
    Backend backend(folder.Path(), {{"Key", "Version"}, {"AppVersion", YOMIBI_VERSION}});
    backend.AnswerWeather(401, R"({"cod":401, "message": "Invalid API key."})");
    engine::LogCapture log;
    {
        engine::World world;
        engine::World::Scope scope(world);
        InstallPlatform(world, folder.Path(), backend);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        if (everyScene) scenes::RegisterAllScenes(world);
        if (!world.HasScene(std::string(game::SceneNames::Start)))
            scenes::RegisterStartScene(world);
        if (!world.HasScene("10_Title_App"))
            world.RegisterScene("10_Title_App",
                                [](engine::World& w) { w.CreateGameObject("Stand-in"); });
        if (!world.HasScene("20_Room"))
            world.RegisterScene("20_Room", [](engine::World& w) {
                engine::GameObject* cam = w.CreateGameObject("Main Camera");
                cam->tag = "MainCamera";
                cam->transform()->localPosition = {0, 0, -10};
                WeatherBackground* sky =
                    AddWeatherBackground(w, cam->AddComponent<engine::Camera>());
                AddDebugBoard(w, nullptr, AddWeatherDisplay(w), sky->Video.get());
            });

        world.LoadScene(std::string(game::SceneNames::Start));
        ASSERT_TRUE(RunUntil(
            world, [&] { return world.ActiveSceneName() == "10_Title_App"; }, 1.0f / 30));
        world.RunFor(1, 1.0f / 30);

        // The player picks a room in 東京: the weather fetch starts.
        GameInstance* gi = world.FindObjectOfType<GameInstance>();
        if (!gi) {
            engine::GameObject* go = world.CreateGameObject("GameInstance");
            go->tag = GameInstance::TAG;
            gi = go->AddComponent<GameInstance>();
        }
        if (!gi->CityIDMaps.GetTable().count("東京")) {
            gi->CityIDMaps.list.emplace_back("東京", 1850147);
            gi->CityIDMaps.table.reset();
        }
        SetUpWeather(*gi);
        gi->JoinRoomName = "バーチャル 東京";
        gi->CreateRoomCityName = "東京";
        gi->UpdateWeatherInfo("東京");
        ASSERT_TRUE(RunUntil(
            world,
            [&] { return backend.Count("/data/2.5/weather/") == 1 && !gi->Temperature.empty(); },
            1.0f / 30));
        world.LoadScene("20_Room");
        world.RunFor(3, 0.1f);  // coarse frames: every one is rendered
        EXPECT_EQ(world.ActiveSceneName(), "20_Room");
        if (!everyScene) {
            // The room's sky fetched and plays the rainy or fair clip of the default weather.
            EXPECT_EQ(backend.Total(), 3);
        }
    }
    // The key went out with the request...
    auto seen = backend.Requests();
    bool sent = false;
    for (const auto& s : seen)
        sent = sent || s.Query.find(std::string("appid=") + KEY) != std::string::npos;
    EXPECT_TRUE(sent);
    // ...the fallback ran...
    EXPECT_TRUE(log.Contains("Error GetWeather"));
    // ...and no line holds the key, even masked, nor the address that carries it.
    auto lines = log.Lines();
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) {
        // The loopback backend stands in for the weather service here; its own access log
        // (which the service keeps, not the game) is not part of the visit.
        if (line.text.rfind("net: http GET /data/2.5/weather/", 0) == 0) continue;
        EXPECT_EQ(line.text.find(KEY), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("appid="), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("***"), std::string::npos) << line.text;
    }
}

TEST(VisitTest, TheWeatherKeyIsInNoLogLineWithTheseScenes) {
    Visit(false);
}
TEST(VisitTest, TheWeatherKeyIsInNoLogLineThroughEveryScene) {
    Visit(true);
}

}  // namespace
}  // namespace game
