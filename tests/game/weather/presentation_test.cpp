// The weather displays: Celsius/Fahrenheit alternation, lightning and thunder timing, cloud
// drift, the debug board and the icon and text snapshot.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "game/media/video_loader.h"
#include "game/rooms/sample_scene.h"
#include "game/services/game_instance.h"
#include "game/weather/debug_manager.h"
#include "game/weather/lightning.h"
#include "game/weather/scroll_uv_clouds.h"
#include "game/weather/weather_celsius.h"
#include "game/weather/weather_hud.h"
#include "game/weather/weather_renderer.h"
#include "game/weather/weather_setup.h"

namespace game {
namespace {

using engine::GameObject;
using engine::World;

// Steps the weather components through fixed frames in a World and checks what they leave in
// labels, sprites, texture offsets and audio sources. The fixture tests share one pattern: SetUp
// builds a GameInstance, the test adds components that read its weather strings and icons, and
// frames or direct calls move them on. Time is read from the world and advances by the frame step,
// so timing checks allow about a frame of slack. RunStorm builds a separate world from a given
// seed, so that two storms can be compared.
class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        GameObject* go = world.CreateGameObject("GameInstance");
        go->tag = GameInstance::TAG;
        gi = go->AddComponent<GameInstance>();
        // No test below fills WeatherIcons itself, so the icons they index must exist once this
        // setup has run.
        SetUpWeather(*gi);
    }
    // The sample count comes from the clip's own frequency, so the length holds at whatever rate
    // the clip defaults to; a fraction of a sample is cut off.
    std::shared_ptr<engine::AudioClip> Clip(float seconds) {
        auto clip = std::make_shared<engine::AudioClip>();
        clip->samples.assign(static_cast<size_t>(seconds * clip->frequency), 0.1f);
        return clip;
    }

    World world{engine::WorldOptions{.seed = 1234, .randomSeed = false}};
    // Declared after world because it is built from it; members are destroyed in reverse, so the
    // scope also ends before its world does.
    World::Scope scope{world};
    GameInstance* gi = nullptr;
};

TEST_F(PresentationTest, TheTemperatureAlternatesWithFahrenheitEveryTenSeconds) {
    gi->Temperature = "26℃";
    GameObject* label = world.CreateGameObject("TempText");
    auto* text = label->AddComponent<engine::ui::Text>();
    text->text = "26℃";
    auto* celsius = label->AddComponent<WeatherCelsius>();
    // The argument is an absolute world time, not a duration, so calls must go forward in time; a
    // moment already reached returns the current text without a frame. The 1e-4 margin keeps
    // rounding in the summed 0.1 steps from adding an extra frame.
    auto at = [&](float seconds) {
        while (world.time().time < seconds - 1e-4) world.Frame(0.1f);
        return text->text;
    };
    EXPECT_EQ(at(9.8f), "26℃");
    // The two readings sit about two frames either side of the ten-second switch. 26 * 9 / 5 + 32
    // gives 78.8.
    EXPECT_EQ(at(10.2f), "78.8℉");
    EXPECT_FALSE(celsius->bIsCelsius);
    EXPECT_EQ(at(19.8f), "78.8℉");
    gi->Temperature = "-3℃";  // a new update shows at the next switch to Celsius
    EXPECT_EQ(at(20.2f), "-3℃");
    // The Fahrenheit text follows the new value: -3 * 9 / 5 + 32 = 26.6.
    EXPECT_EQ(at(30.2f), "26.6℉");

    // A temperature that is no number ends the alternation; the label keeps its text.
    gi->Temperature = "abc℃";
    EXPECT_EQ(at(40.2f), "abc℃");  // the switch to Celsius shows the text as it is
    EXPECT_EQ(at(50.2f), "abc℃");
    gi->Temperature = "20℃";
    // The failed conversion at 50 seconds ended the alternation for good: the switches due at 60,
    // 70 and 80 seconds would have shown the valid 20℃.
    EXPECT_EQ(at(80.2f), "abc℃");
}

TEST_F(PresentationTest, FahrenheitTexts) {
    struct Case {
        const char* celsius;
        const char* fahrenheit;
    } cases[] = {
        {"26℃", "78.8℉"}, {"-3℃", "26.6℉"}, {"0℃", "32℉"}, {"100℃", "212℉"}, {"1℃", "33.8℉"}};
    // An empty result becomes "none", which matches no expected text, so a failed conversion shows
    // as an ordinary mismatch. Whole results carry no decimal part: 0 gives 32, not 32.0.
    for (const auto& c : cases)
        EXPECT_EQ(WeatherCelsius::ToFahrenheit(c.celsius).value_or("none"), c.fahrenheit);
    // The unit must be the single character ℃; a degree sign followed by the letter C is refused,
    // as are a missing number and a space between digits.
    for (const char* bad : {"abc℃", "", "℃", "26°C", "2 6℃"})
        EXPECT_FALSE(WeatherCelsius::ToFahrenheit(bad)) << bad;
}

TEST_F(PresentationTest, ALabelLessObjectDoesNothing) {
    auto* celsius = world.CreateGameObject("NoLabel")->AddComponent<WeatherCelsius>();
    // Eleven seconds go past the first switch at ten, so an alternation that ran without a label
    // would have flipped the flag.
    world.RunFor(11, 0.1f);
    EXPECT_TRUE(celsius->bIsCelsius);
}

// What was observed of one flash. A time of -1 means the event has not been seen yet, and played
// counts the sources from 1, with 0 for none. The last flash of a run can keep these defaults if
// the run ends before its thunder or its dark phase.
struct Flash {
    double shown = -1, hidden = -1;
    float vol = 0, wait = 0;
    int rnd = 0;
    double thunder = -1;
    int played = 0;
    float playedVolume = 0;
    float yaw = 0;
};

std::vector<Flash> RunStorm(uint64_t seed, float seconds, float dt) {
    World world{engine::WorldOptions{.seed = seed, .randomSeed = false}};
    World::Scope scope{world};
    GameObject* go = world.CreateGameObject("Lightning");
    auto* lightning = go->AddComponent<Lightning>();
    lightning->offMin = 6, lightning->offMax = 9;
    GameObject* bolt = world.CreateGameObject("Bolt", go->transform());
    // The bolt starts dark, so the first flash is seen as a change from hidden to shown.
    bolt->SetActive(false);
    lightning->LightningBolt = bolt;
    engine::AudioSource* sources[4];
    for (int i = 0; i < 4; ++i) {
        sources[i] = go->AddComponent<engine::AudioSource>();
        auto clip = std::make_shared<engine::AudioClip>();
        // A quarter of a second of sound ends long before the next thunder, so each source is seen
        // stopped before it plays again and every start counts as a new edge.
        clip->samples.assign(clip->frequency / 4, 0.1f);
        sources[i]->clip = clip;
    }
    lightning->ThunderAudioA = sources[0], lightning->ThunderAudioB = sources[1];
    lightning->ThunderAudioC = sources[2], lightning->ThunderAudioD = sources[3];

    std::vector<Flash> flashes;
    bool wasShown = false;
    bool wasPlaying[4] = {};
    while (world.time().time < seconds) {
        world.Frame(dt);
        // Read after the frame, so an event carries the time of the frame in which it became
        // visible, up to one dt after it was due.
        double now = world.time().time;
        bool shown = bolt->activeSelf();
        if (shown && !wasShown) {
            Flash f;
            f.shown = now;
            // Copied while the bolt has just appeared: ThunderRND is back at 0 by the time the
            // thunder plays, and the next flash brings new values.
            f.vol = lightning->ThunderVol, f.wait = lightning->ThunderWait,
            f.rnd = lightning->ThunderRND;
            f.yaw = bolt->transform()->localEulerAngles().y;
            flashes.push_back(f);
        }
        // wasShown can be true only after a flash was stored, so back() has an element here.
        if (!shown && wasShown) flashes.back().hidden = now;
        wasShown = shown;
        for (int i = 0; i < 4; ++i) {
            bool playing = sources[i]->isPlaying();
            if (playing && !wasPlaying[i] && !flashes.empty()) {
                Flash& f = flashes.back();
                // Thunder is credited to the newest flash. That holds because the longest wait, 7
                // - 9 * 0.2 = 5.2 seconds, is shorter than the shortest dark phase of 6 seconds.
                // The index plus one matches ThunderRND, where 1 to 4 stand for sources A to D.
                f.thunder = now, f.played = i + 1, f.playedVolume = sources[i]->volume;
                EXPECT_EQ(lightning->ThunderRND, 0);
            }
            wasPlaying[i] = playing;
        }
    }
    return flashes;
}

TEST_F(PresentationTest, LightningFlashesAndThunderFollowsTheLouderTheSooner) {
    const float dt = 0.05f;
    auto flashes = RunStorm(99, 200, dt);
    // A full cycle lasts at most about 9 + 2 = 11 seconds, so 200 seconds hold some 18 flashes; 15
    // leaves room for frame lag.
    ASSERT_GE(flashes.size(), 15u);
    double darkFrom = 0;
    bool sawImmediate = false, sawLate = false;
    // The last flash is left out because its end or its thunder may lie beyond the run.
    for (size_t i = 0; i + 1 < flashes.size(); ++i) {
        const Flash& f = flashes[i];
        SCOPED_TRACE(i);
        // The limits are widened by one frame, since both ends are only seen at frame boundaries,
        // plus a little for rounding. The first dark phase counts from time zero.
        EXPECT_GE(f.shown - darkFrom, 6 - dt - 1e-3);
        EXPECT_LE(f.shown - darkFrom, 9 + dt + 1e-3);
        EXPECT_GE(f.hidden - f.shown, 0.25 - dt - 1e-3);
        EXPECT_LE(f.hidden - f.shown, 2 + dt + 1e-3);
        darkFrom = f.hidden;
        EXPECT_GE(f.vol, 0.2f);
        EXPECT_LE(f.vol, 1.0f);
        // Volume 0.2 gives a wait of 5.2 seconds and volume 1 gives -2; from about 0.78 upwards
        // the wait is no longer positive.
        EXPECT_NEAR(f.wait, 7 - 9 * f.vol, 1e-4);
        EXPECT_GE(f.rnd, 1);
        EXPECT_LE(f.rnd, 4);
        EXPECT_EQ(f.played, f.rnd);
        EXPECT_FLOAT_EQ(f.playedVolume, f.vol);
        if (f.wait <= 0) {
            // A wait of zero or less: thunder in the next frame.
            EXPECT_NEAR(f.thunder - f.shown, dt, 1e-3);
            sawImmediate = true;
        } else {
            EXPECT_NEAR(f.thunder - f.shown, f.wait, dt + 1e-3);
            sawLate = sawLate || f.wait > 3;
        }
    }
    // Both flags must be set, or this seed would have left one of the branches above unchecked.
    EXPECT_TRUE(sawImmediate);
    EXPECT_TRUE(sawLate);
    // Turns about the vertical axis add up from flash to flash.
    EXPECT_NE(flashes[0].yaw, flashes[1].yaw);
    // The same seed gives the same storm.
    auto again = RunStorm(99, 60, dt);
    // The 60 second run repeats the beginning of the 200 second one, so its flashes have
    // counterparts at the same indices. Equal seeds and equal steps make the times match exactly.
    for (size_t i = 0; i < again.size(); ++i) EXPECT_DOUBLE_EQ(again[i].shown, flashes[i].shown);
}

TEST_F(PresentationTest, CloudsDriftWithGameTimeAndJumpBackOnWhenResumed) {
    GameObject* go = world.CreateGameObject("Clouds");
    go->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Quad(1, 1);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    auto shared = std::make_shared<engine::Material>();
    renderer->SetMaterial(shared);
    auto* clouds = go->AddComponent<ScrollUV_Clouds>();
    clouds->horizontalScrollSpeed = 0.5f;
    world.RunFor(2, 0.02f);
    auto offset = renderer->material()->mainTextureOffset();
    double t = world.time().time;
    // The offset is time multiplied by speed and is not wrapped: after 2 seconds x is near 1.0 and
    // y near 0.5. One frame moves x by 0.01, so the tolerance covers two frames.
    EXPECT_NEAR(offset.x, t * 0.5, 0.02);
    EXPECT_NEAR(offset.y, t * 0.25, 0.02);
    EXPECT_EQ(shared->mainTextureOffset().x,
              0);  // the renderer's own copy drifts, not the shared one

    clouds->DoActivateTrigger();
    world.RunFor(1, 0.02f);
    // Exact equality: while switched off, the offset is not written at all for a whole second.
    EXPECT_EQ(renderer->material()->mainTextureOffset().x, offset.x);
    clouds->DoActivateTrigger();
    world.RunFor(0.1f, 0.02f);
    // The offset is worked out from total world time, not added up per frame. Near 3.1 seconds x
    // is therefore about 1.55, where a drift that went on from the stopped place would give about
    // 1.05.
    EXPECT_NEAR(renderer->material()->mainTextureOffset().x, world.time().time * 0.5, 0.02);

    auto* lonely = world.CreateGameObject("NoRenderer")->AddComponent<ScrollUV_Clouds>();
    world.Frame(0.02f);
    // Without a renderer the component switches itself off within the first frame.
    EXPECT_FALSE(lonely->enabled());
}

TEST_F(PresentationTest, TheDebugBoardAppliesWeatherByHand) {
    GameObject* board = world.CreateGameObject("DebugBoard");
    auto* debug = board->AddComponent<DebugManager>();
    debug->BaseCanvasGroup_ = board->AddComponent<engine::ui::CanvasGroup>();
    GameObject* back = world.CreateGameObject("Back", board->transform());
    debug->DebugBoard_ = back->AddComponent<engine::ui::Image>();
    debug->Temperatureature_ =
        world.CreateGameObject("Temp", board->transform())->AddComponent<engine::ui::InputField>();
    debug->Humidity_ =
        world.CreateGameObject("Hum", board->transform())->AddComponent<engine::ui::InputField>();
    auto* dropdown =
        world.CreateGameObject("Weather", board->transform())->AddComponent<engine::ui::Dropdown>();
    dropdown->options = {{"晴れ"}, {"くもり"}, {"雨"}};
    debug->WeatherDropdown_ = dropdown;
    GameObject* hud = world.CreateGameObject("Hud");
    auto* view = hud->AddComponent<WeatherRenderer>();
    view->TempText =
        world.CreateGameObject("T", hud->transform())->AddComponent<engine::ui::Text>();
    view->HumidityText =
        world.CreateGameObject("H", hud->transform())->AddComponent<engine::ui::Text>();
    view->WeatherIcon =
        world.CreateGameObject("I", hud->transform())->AddComponent<engine::ui::Image>();
    view->WeatherCity =
        world.CreateGameObject("C", hud->transform())->AddComponent<engine::ui::Image>();
    debug->WeatherRenderer_ = view;
    debug->VideoLoader_ = world.CreateGameObject("Video")->AddComponent<VideoLoader>();
    auto* room = world.CreateGameObject("Room")->AddComponent<SampleScene>();
    auto* rain = room->gameObject()->AddComponent<engine::AudioSource>();
    rain->clip = Clip(5);
    rain->loop = true;
    room->RainSound_ = rain;
    debug->SampleScene_ = room;

    debug->CloseDebugUI();
    EXPECT_EQ(debug->BaseCanvasGroup_->alpha, 0);
    EXPECT_FALSE(back->activeSelf());
    debug->OpenDebugUI();
    EXPECT_EQ(debug->BaseCanvasGroup_->alpha, 1);
    EXPECT_TRUE(back->activeSelf());

    // Set without notifying, so the checks below see the work of ApplyWeather alone. Both input
    // fields are still empty, and applying writes "1" into them as well as into the game values.
    dropdown->SetValueWithoutNotify(2);
    debug->ApplyWeather();
    EXPECT_EQ(debug->Temperatureature_->text(), "1");
    EXPECT_EQ(debug->Humidity_->text(), "1");
    EXPECT_EQ(gi->Temperature, "1℃");
    EXPECT_EQ(gi->Humidity, "1%");
    EXPECT_EQ(gi->WeatherID, 2);
    EXPECT_EQ(gi->WeatherIcon, gi->WeatherIcons[2]);
    EXPECT_TRUE(rain->isPlaying());
    EXPECT_TRUE(gi->bIsDebugModeWeather);
    EXPECT_EQ(view->TempText->text, "1℃");
    EXPECT_EQ(view->HumidityText->text, "1%");
    EXPECT_EQ(view->WeatherIcon->sprite, gi->WeatherIcons[2]);
    // WeatherCity receives the same condition icon as WeatherIcon.
    EXPECT_EQ(view->WeatherCity->sprite, gi->WeatherIcons[2]);

    struct Case {
        int value;
        const char* temp;
        int weatherClass;
        bool rainAfter;
    } cases[] = {{1, "12.5", 1, false}, {2, "30", 2, true}, {7, "8", 0, true}, {0, "-4", 0, false}};
    // The rows run in order on one rain source that is already playing: 1 stops it, 2 starts it
    // again, 7 leaves it playing although its weather class is 0, and 0 stops it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Value 7 needs eight entries to be a valid index; the added ones have default contents.
        dropdown->options.resize(8);
        dropdown->SetValueWithoutNotify(c.value);
        debug->Temperatureature_->SetText(c.temp);
        debug->ApplyWeather();
        EXPECT_EQ(gi->Temperature, std::string(c.temp) + "℃");
        EXPECT_EQ(gi->WeatherID, c.weatherClass);
        EXPECT_EQ(rain->isPlaying(), c.rainAfter);
    }
}

TEST_F(PresentationTest, TheReadyMadeDisplayAndBoardWork) {
    gi->Temperature = "26℃", gi->Humidity = "60%", gi->WeatherIcon = gi->WeatherIcons[0];
    WeatherRenderer* display = AddWeatherDisplay(world);
    DebugManager* debug = AddDebugBoard(world, nullptr, display);
    world.Frame(0.1f);
    EXPECT_EQ(display->TempText->text, "26℃");
    EXPECT_EQ(display->HumidityText->text, "60%");
    EXPECT_EQ(display->WeatherIcon->sprite, gi->WeatherIcons[0]);
    EXPECT_FALSE(debug->DebugBoard_->gameObject()->activeSelf());
    // The buttons are found by object name and invoked, so this also checks that the ready-made
    // board is wired to its handlers.
    world.Find("DebugOpen")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_TRUE(debug->DebugBoard_->gameObject()->activeSelf());
    debug->Temperatureature_->SetText("31");
    debug->WeatherDropdown_->SetValue(1);
    world.Find("ApplyButton")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_EQ(display->TempText->text, "31℃");
    // The humidity field was never filled in, so the 60% from the start gives way to the default
    // of 1.
    EXPECT_EQ(display->HumidityText->text, "1%");
    EXPECT_EQ(display->WeatherIcon->sprite, gi->WeatherIcons[1]);
    world.RunFor(10.1f, 0.1f);
    // A little over ten seconds takes the label past exactly one switch: 31 * 9 / 5 + 32 = 87.8.
    EXPECT_EQ(display->TempText->text, "87.8℉");
    world.Find("CloseButton")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_EQ(debug->BaseCanvasGroup_->alpha, 0);
}

}  // namespace
}  // namespace game
