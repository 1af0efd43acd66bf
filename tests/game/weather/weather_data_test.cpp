// The weather fetch against a real backend on loopback: the service's answer, its refusals,
// the seasonal default table and the four values on the game instance.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/game_object.h"
#include "engine/ui/sprite.h"
#include "game/media/video_loader.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_loader.h"
#include "game/weather/lightning.h"
#include "game/weather/scroll_uv_clouds.h"
#include "game/weather/weather_background.h"
#include "game/weather/weather_hud.h"
#include "game/weather/weather_renderer.h"
#include "game/weather/weather_setup.h"
#include "tests/game/weather/weather_backend.h"
#include "tests/support/frame_driver.h"

namespace game {
namespace {

using namespace weather_test;

// The service's documented example answer, in metric units ("cod" as a number here).
constexpr const char* EXAMPLE_ANSWER = R"({
  "coord": {"lon": 139.6917, "lat": 35.6895},
  "weather": [{"id": 800, "main": "Clear", "description": "clear sky", "icon": "01d"}],
  "base": "stations",
  "main": {"temp": 25.6, "feels_like": 26.1, "temp_min": 24.4, "temp_max": 27.2,
           "pressure": 1013, "humidity": 60, "sea_level": 1013, "grnd_level": 1011},
  "visibility": 10000,
  "wind": {"speed": 4.1, "deg": 180, "gust": 6.3},
  "clouds": {"all": 0},
  "dt": 1786262400,
  "sys": {"type": 2, "id": 268395, "country": "JP", "sunrise": 1786222800, "sunset": 1786272000},
  "timezone": 32400,
  "id": 1850147,
  "name": "Tokyo",
  "cod": 200
})";

// Runs the weather fetch from the game instance through the loader to a server on loopback, then
// checks the temperature, humidity, weather class and icon that come back. Network tests script
// the backend first, start an update and step frames until the routine ends, because the server
// answers in real time. If the service gives nothing usable, the loader draws a line of the
// default table for the current month, so the fixture pins the date and the random seed. Other
// tests hand records or icon codes straight to the game instance and need no server.
class WeatherFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        // Comes before the weather setup, so that the backend's address and the key are in the
        // settings by the time the loader is set up.
        InstallPlatform(world, folder.Path(), backend);
        // The middle of August at local noon, so the month is 8 in whatever time zone the test
        // runs.
        world.time().SetWallClock([] { return AugustNoon(); });
        world.random().InitState(7);
        engine::GameObject* go = world.CreateGameObject("GameInstance");
        go->tag = GameInstance::TAG;
        gi = go->AddComponent<GameInstance>();
        gi->CityIDMaps.list.emplace_back("東京", 1850147);
        SetUpWeather(*gi);
    }

    // Runs an update to its end: the values change, or the loader's routine ended.
    void Update(const std::string& city) {
        // Counts routines of the whole world, so a test that leaves another routine running would
        // wait here until the time limit. If the update starts none, as for an unknown city, the
        // wait has nothing to wait for. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        gi->UpdateWeatherInfo(city);
        ASSERT_TRUE(RunUntil(world, [&] { return world.RoutineCount() == 0; }));
    }

    TempFolder folder;
    // The order of these members matters: the backend needs the folder's path, and in reverse
    // order the scope and the world go before the server that answers them.
    Backend backend{folder.Path()};
    engine::World world;
    engine::World::Scope scope{world};
    GameInstance* gi = nullptr;
};

TEST_F(WeatherFetchTest, TheServiceAnswerSetsTheFourValues) {
    backend.AnswerWeather(200, EXAMPLE_ANSWER);
    // Capturing must begin before the update, or the lines it writes would be missed.
    engine::LogCapture log;
    Update("東京");
    // An assertion that stops the test, because back() on the next line needs at least one
    // request.
    ASSERT_EQ(backend.Count("/data/2.5/weather/"), 1);
    std::string query = backend.Requests().back().Query;
    EXPECT_EQ(query, std::string("id=1850147&units=metric&appid=") + KEY);
    EXPECT_EQ(gi->Temperature, "26℃");
    EXPECT_EQ(gi->Humidity, "60%");
    EXPECT_EQ(gi->WeatherID, 0);
    EXPECT_EQ(gi->WeatherIcon, gi->WeatherIcons[0]);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info, "\"name\": \"Tokyo\""));  // the answer is logged
    EXPECT_FALSE(log.Contains("Error GetWeather"));
}

TEST_F(WeatherFetchTest, AnswersAreReadByFieldName) {
    // Extra and missing keys, "cod" as a string, numbers as strings.
    backend.AnswerWeather(200, R"({"weather":[{"icon":"10n","main":"Rain"},{"icon":"01d"}],
        "main":{"temp":"-3.4","humidity":88.5},"cod":"200","extra":{"x":[1,2]}})");
    Update("東京");
    EXPECT_EQ(gi->Temperature, "-3℃");
    EXPECT_EQ(gi->Humidity, "88.5%");
    // The first condition decides: 10n is rain, class 2, and the 01d after it has no effect.
    EXPECT_EQ(gi->WeatherID, 2);
    EXPECT_EQ(gi->WeatherIcon, gi->WeatherIcons[2]);

    WeatherEntity entity;
    ASSERT_TRUE(engine::json::FromText(EXAMPLE_ANSWER, entity));
    EXPECT_FLOAT_EQ(entity.coord.lat, 35.6895f);
    EXPECT_FLOAT_EQ(entity.wind.deg, 180);
    EXPECT_EQ(entity.name, "Tokyo");
    EXPECT_EQ(entity.id, 1850147);
    EXPECT_EQ(entity.weather.at(0).main, "Clear");
}

TEST_F(WeatherFetchTest, RefusalsFallBackOnTheDefaultTableOfTheMonth) {
    struct Case {
        int status;
        const char* body;
    } cases[] = {
        {401,
         R"({"cod":401, "message": "Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."})"},
        {404, R"({"cod":"404","message":"city not found"})"},
        {200, "<html>busy</html>"},  // an answer that is no JSON object
        // An error object with a success status: no "main", so no weather.
        {200, R"({"cod":401,"message":"Invalid API key."})"},
        {200, R"({"cod":"200","weather":[{"icon":"01d"}]})"},
        // Numbers no weather has: past float range (infinite), humidity over 100 or below 0.
        {200, R"({"weather":[{"icon":"01d"}],"main":{"temp":1e39,"humidity":60}})"},
        {200, R"({"weather":[{"icon":"01d"}],"main":{"temp":20,"humidity":1e300}})"},
        {200, R"({"weather":[{"icon":"01d"}],"main":{"temp":20,"humidity":-5}})"},
        {200, R"({"weather":[{"icon":"01d"}],"main":{"temp":-300,"humidity":50}})"},
    };
    // Collects the icons of the August lines, to make sure the shipped table can serve the pinned
    // month before any fallback is judged.
    std::set<std::string> august;
    for (const auto& r :
         WeatherLoader::ParseDefaultWeatherData(gi->Loader->DefaultWeatherData->text))
        if (r.id == 8) august.insert(r.weather[0].icon);
    ASSERT_FALSE(august.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        backend.AnswerWeather(c.status, c.body);
        // Emptied for each row, so a text found afterwards must come from this row's fallback and
        // not from the one before.
        gi->Temperature.clear();
        engine::LogCapture log;
        Update("東京");
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error GetWeather"));
        // Only refusals with an error status are checked for this; with status 200 the body counts
        // as an answer, and answers may be logged.
        if (c.status != 200) {
            EXPECT_FALSE(log.Contains(c.body));  // an error body is not the answer
        }
        ASSERT_FALSE(gi->Temperature.empty());
        // Every August line of the shipped table is fair or wet weather at 25-29 ℃.
        int degrees = std::stoi(gi->Temperature);
        EXPECT_GE(degrees, 25);
        EXPECT_LE(degrees, 29);
        EXPECT_TRUE(gi->Temperature.ends_with("℃"));
        EXPECT_TRUE(gi->Humidity.ends_with("%"));
        // A humidity of 1e300 does not fit a float; if it got through as infinity, the text would
        // contain "inf".
        EXPECT_EQ(gi->Humidity.find("inf"), std::string::npos);
    }
}

TEST_F(WeatherFetchTest, WithoutAKeyNothingIsAskedAndTheDefaultComesAtOnce) {
    backend.AnswerWeather(200, EXAMPLE_ANSWER);
    // The key is cleared on the loader itself, since the platform settings of the fixture do
    // contain one.
    gi->Loader->ApiKey.clear();
    int changes = 0;
    gi->WeatherChanged.Subscribe([&] { ++changes; }, gi);
    gi->UpdateWeatherInfo("東京");
    // Checked right after the call, with no frame in between, and exactly one notification must
    // have gone out.
    EXPECT_EQ(changes, 1) << "no frame passes before the default is there";
    const int degrees = std::stoi(gi->Temperature);
    EXPECT_GE(degrees, 25);
    EXPECT_LE(degrees, 29);
    // Lets anything still running finish and adds a frame, so that a request sent late would show
    // up in the count below.
    ASSERT_TRUE(RunUntil(world, [&] { return world.RoutineCount() == 0; }));
    world.Frame(0.02f);
    EXPECT_EQ(backend.Total(), 0) << "no request at all";
}

TEST_F(WeatherFetchTest, ALateRecordChangesTheSkyToItsWeather) {
    gi->WeatherID = 0;
    WeatherBackground* sky = AddWeatherBackground(world, nullptr);
    world.Frame(0.02f);
    EXPECT_FALSE(sky->Clouds->gameObject()->activeSelf());
    EXPECT_FALSE(sky->Storm->gameObject()->activeSelf());
    WeatherEntity rain;
    rain.weather.push_back({"Rain", "10n"});
    rain.main.temp = 21;
    rain.main.humidity = 90;
    // The record goes in directly, without the backend. No frame runs before the checks, so the
    // sky has to follow within this call.
    gi->GetWeatherInfo(rain);
    EXPECT_TRUE(sky->Clouds->gameObject()->activeSelf());
    EXPECT_TRUE(sky->Storm->gameObject()->activeSelf());
    EXPECT_EQ(sky->Video->BaseVideoName_, VideoLoader::RAINY);
}

TEST_F(WeatherFetchTest, ALateAnswerShowsOnTheRoomDisplay) {
    backend.AnswerWeather(200, EXAMPLE_ANSWER);
    // Held before the update starts, so the answer cannot slip through first.
    backend.Hold("/data/2.5/weather/");
    WeatherRenderer* display = AddWeatherDisplay(world, nullptr);
    gi->UpdateWeatherInfo("東京");
    // 150 steps of 0.02 make three seconds of game time, which may pass much faster in real time;
    // it is the hold that keeps the answer away.
    tests::RunFrames(world, 150, 0.02f);  // three seconds late
    EXPECT_EQ(display->TempText->text, "");
    EXPECT_FALSE(display->WeatherIcon->enabled());
    backend.Release();
    ASSERT_TRUE(RunUntil(world, [&] { return !gi->Temperature.empty(); }));
    // No extra frame is run once the temperature is there, so the display must already have taken
    // over the record.
    EXPECT_EQ(display->TempText->text, "26℃");
    EXPECT_EQ(display->HumidityText->text, "60%");
    EXPECT_TRUE(display->WeatherIcon->enabled());
    EXPECT_EQ(display->WeatherIcon->sprite, gi->WeatherIcons[0]);
}

TEST_F(WeatherFetchTest, ACityNotInTheTableIsLoggedAndChangesNothing) {
    // Starting values that the update must leave alone; class 1 also differs from the 0 that an
    // unknown icon code gives.
    gi->Temperature = "12℃", gi->Humidity = "40%", gi->WeatherID = 1;
    gi->WeatherIcon = gi->WeatherIcons[1];
    engine::LogCapture log;
    Update("ロンドン");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ロンドン"));
    // The city is looked up before anything is sent, so a miss costs no request.
    EXPECT_EQ(backend.Total(), 0);
    EXPECT_EQ(gi->Temperature, "12℃");
    EXPECT_EQ(gi->Humidity, "40%");
    EXPECT_EQ(gi->WeatherID, 1);
    EXPECT_EQ(gi->WeatherIcon, gi->WeatherIcons[1]);
}

TEST_F(WeatherFetchTest, ATableWithoutTheMonthDeliversNothing) {
    // Lines for January and July only. Together with the status 500 below, neither source has
    // weather for August, and the old values have to survive.
    gi->Loader->DefaultWeatherData =
        engine::TextAsset::FromString("t", "1,5,50,01n\n7,26,80,10n\n");
    backend.AnswerWeather(500, "{}");
    gi->Temperature = "12℃", gi->Humidity = "40%";
    engine::LogCapture log;
    Update("東京");
    EXPECT_TRUE(log.Contains("Error GetWeather"));
    EXPECT_TRUE(log.Contains("month 8"));
    EXPECT_EQ(gi->Temperature, "12℃");
    EXPECT_EQ(gi->Humidity, "40%");
}

TEST_F(WeatherFetchTest, WithoutTheServiceOnlyTheMonthsLinesComeUp) {
    // Covers what the reader has to cope with: a carriage return at a line end, an extra fifth
    // field, an empty line, a line that is no record, other months, and a last line without a line
    // break.
    gi->Loader->DefaultWeatherData =
        engine::TextAsset::FromString("t",
                                      "7,30,90,10n\r\n8,26.5,70,01n,ignored\n\nnot a "
                                      "line\n8,24,81,10d\n8,22,60,04n\n9,20,50,01n");
    std::set<std::string> seen;
    // Sixty draws for three lines give each ample chance to appear, and the fixture's seed makes
    // the sequence the same in every run.
    for (int i = 0; i < 60; ++i) {
        auto r = gi->Loader->ReadDefaultWeatherData();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->id, 8);
        ASSERT_EQ(r->weather.size(), 1u);
        // to_string writes six decimals, which is why 26.5 appears as 26.500000 in the expected
        // set.
        seen.insert(r->weather[0].icon + "/" + std::to_string(r->main.temp) + "/" +
                    std::to_string(r->main.humidity));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"01n/26.500000/70.000000", "10d/24.000000/81.000000",
                                           "04n/22.000000/60.000000"}));
}

TEST_F(WeatherFetchTest, IconCodesMapToTheirWeatherClass) {
    struct Case {
        const char* code;
        int weatherClass;
    } cases[] = {
        {"01n", 0}, {"02n", 0}, {"01d", 0}, {"02d", 0}, {"03n", 1},  {"04n", 1},
        {"50n", 1}, {"03d", 1}, {"04d", 1}, {"50d", 1}, {"09n", 2},  {"10n", 2},
        {"13n", 2}, {"11n", 2}, {"09d", 2}, {"10d", 2}, {"13d", 2},  {"11d", 2},
        {"ab", 0},  {"", 0},    {"10N", 0}, {"50", 0},  {" 10n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // 9 is none of the classes, so a lookup that left the ID untouched would fail. The call
        // below does two things: it sets WeatherID and returns the matching icon.
        gi->WeatherID = 9;
        auto sprite = gi->GetSpriteByWeatherID(c.code);
        EXPECT_EQ(gi->WeatherID, c.weatherClass);
        // Codes are matched exactly: a capital N, a missing day or night letter or a leading space
        // all end in class 0, the same as an empty code.
        EXPECT_EQ(sprite, gi->WeatherIcons[c.weatherClass]);
        ASSERT_TRUE(sprite && sprite->IsValid());
    }
}

TEST_F(WeatherFetchTest, TextsAreWholeDegreesAndShortestHumidity) {
    struct Case {
        float temp, humidity;
        const char* temperature;
        const char* humidityText;
    } cases[] = {
        {25.6f, 60, "26℃", "60%"},   {25.4f, 60.5f, "25℃", "60.5%"}, {-0.4f, 0, "0℃", "0%"},
        {-2.6f, 100, "-3℃", "100%"}, {0.5f, 7.25f, "1℃", "7.25%"},
    };
    // Two rows pin the rounding: -0.4 must give 0 without a minus sign, and 0.5 goes up to 1,
    // where rounding halves to even would give 0.
    for (const auto& c : cases) {
        WeatherEntity r;
        r.main.temp = c.temp;
        r.main.humidity = c.humidity;
        r.weather.push_back({"", "13d"});
        gi->GetWeatherInfo(r);
        EXPECT_EQ(gi->Temperature, c.temperature);
        EXPECT_EQ(gi->Humidity, c.humidityText);
        EXPECT_EQ(gi->WeatherID, 2);
    }
    // A record without conditions shows fair weather rather than failing.
    gi->GetWeatherInfo(WeatherEntity{});
    // The loop above left class 2 behind, so 0 here shows that an empty record resets the class.
    EXPECT_EQ(gi->WeatherID, 0);
    EXPECT_EQ(gi->Temperature, "0℃");
}

TEST_F(WeatherFetchTest, ALoaderThatGoesWithItsSceneStillDeliversTheAnswer) {
    backend.AnswerWeather(200, EXAMPLE_ANSWER);
    backend.Hold("/data/2.5/weather/");
    engine::GameObject* scene = world.CreateGameObject("SceneLoader");
    auto* loader = scene->AddComponent<WeatherLoader>();
    // Replaces the fixture's loader with one whose object the test can destroy on its own.
    gi->Loader = loader;
    gi->UpdateWeatherInfo("東京");
    // The request must have reached the server before the loader goes, otherwise the test would
    // not cover an answer still under way.
    ASSERT_TRUE(RunUntil(world, [&] { return backend.Total() == 1; }));
    world.Destroy(scene);
    world.Frame(0.02f);
    // The reference to the destroyed loader tests as empty after the frame, rather than pointing
    // at a dead component.
    EXPECT_FALSE(gi->Loader);
    backend.Release();
    // The routine outlives the loader's object: it still runs to its end and passes the answer on
    // to the game instance.
    ASSERT_TRUE(RunUntil(world, [&] { return world.RoutineCount() == 0; }));
    EXPECT_EQ(gi->Temperature, "26℃");
}

TEST_F(WeatherFetchTest, ANeverAnsweringHostFallsBackToo) {
    gi->Loader->BaseUrl = "http://127.0.0.1:1/data/2.5/weather/";  // nothing listens there
    engine::LogCapture log;
    Update("東京");
    EXPECT_TRUE(log.Contains("Error GetWeather"));
    EXPECT_TRUE(gi->Temperature.ends_with("℃"));
    // The failure is logged, and the request address carries the key, so each captured line is
    // searched for it.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find(KEY), std::string::npos) << line.text;
}

}  // namespace
}  // namespace game
