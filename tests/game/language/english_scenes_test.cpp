// Every scene of the build in English: no text the game itself writes is left in Japanese, and
// a change of language turns the texts over while the scene is up.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/services/audio_manager.h"
#include "game/services/fade_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/weather/weather_setup.h"
#include "net/client/offline_room_client.h"
#include "net/client/room_client.h"
#include "scenes/all/all_scenes.h"
#include "scenes/start/start_scene.h"
#include "tests/game/weather/weather_backend.h"

namespace game {
namespace {

using namespace weather_test;

// Hiragana, katakana (both widths) and the common kanji.
bool HasJapanese(const std::string& text) {
    for (size_t i = 0; i + 2 < text.size() + 1 && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != 0xE3 && !(c >= 0xE4 && c <= 0xE9) && c != 0xEF) continue;
        if (i + 2 >= text.size()) break;
        const unsigned code =
            ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
        if ((code >= 0x3040 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
            (code >= 0xFF66 && code <= 0xFF9F))
            return true;
    }
    return false;
}

// Texts that are data, not the game's words: the player's own entries and names over the
// sparklers. Cities and the game's own room names are shown in English. The weather debug
// board is a developer's tool.
bool IsData(const engine::GameObject* go) {
    static const std::set<std::string> DATA = {"PlayerName", "PlayerNameTag", "NamePlate",
                                               "DebugBoard", "NameField",     "TagName"};
    for (const engine::Transform* at = go->transform(); at; at = at->parent())
        if (DATA.count(at->gameObject()->name)) return true;
    return false;
}

std::vector<std::string> JapaneseTexts(engine::World& world) {
    std::vector<std::string> found;
    for (auto* text : world.FindObjectsOfType<engine::ui::Text>(true)) {
        if (!HasJapanese(text->text) || IsData(text->gameObject())) continue;
        found.push_back(text->gameObject()->name + ": " + text->text);
    }
    return found;
}

class EnglishScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        InstallPlatform(world, folder.Path(), backend);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        scenes::RegisterAllScenes(world);
        world.localization().SetSelectedLocale("en");
    }

    void Show(const std::string& scene) {
        world.LoadScene(scene);
        // The start scene moves on by itself once the version is checked.
        world.RunFor(scene == game::SceneNames::Start ? 0.1f : 1.5f, 1.0f / 30);
        ASSERT_EQ(world.ActiveSceneName(), scene);
    }

    TempFolder folder;
    Backend backend{folder.Path(), {{"Key", "Version"}, {"AppVersion", YOMIBI_VERSION}}};
    engine::World world;
    engine::World::Scope scope{world};
};

TEST_F(EnglishScenesTest, NoSceneLeavesTheGamesOwnWordsInJapanese) {
    for (std::string_view scene :
         {game::SceneNames::Start, game::SceneNames::UpdateInfo, game::SceneNames::TitleApp,
          game::SceneNames::Room, game::SceneNames::Result}) {
        SCOPED_TRACE(std::string(scene));
        Show(std::string(scene));
        for (const auto& text : JapaneseTexts(world)) ADD_FAILURE() << text;
    }
}

TEST_F(EnglishScenesTest, EachLanguageHasItsOwnResultHeading) {
    world.localization().SetSelectedLocale("ja");
    Show("30_Result");
    auto heading = [&] { return world.Find("Title")->GetComponent<engine::ui::Text>()->text; };
    EXPECT_EQ(heading(), "けっか");
    world.localization().SetSelectedLocale("en");
    world.Frame(1.0f / 30);
    EXPECT_EQ(heading(), "RESULT");
}

TEST_F(EnglishScenesTest, TheDisconnectDialogBreaksOnlyWhereItsLinesDo) {
    Show("20_Room");
    engine::GameObject* dialog = world.Find("GoHomeCanvas");  // its panel waits hidden
    ASSERT_TRUE(dialog);
    engine::ui::Text* detail = nullptr;
    for (auto* text : dialog->GetComponentsInChildren<engine::ui::Text>(true))
        if (text->gameObject()->name == "Detail") detail = text;
    ASSERT_TRUE(detail);
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        world.localization().SetSelectedLocale(language);
        // Every line fits the box as it stands: nothing is wrapped onto a line of its own.
        EXPECT_LE(detail->preferredWidth(), detail->rectTransform()->sizeDelta.x) << detail->text;
        EXPECT_LE(detail->preferredHeight(), detail->rectTransform()->sizeDelta.y) << detail->text;
    }
}

TEST_F(EnglishScenesTest, ThePictureNoticeLeavesTheWeatherReadable) {
    Show("20_Room");
    auto rect = [&](const char* name) {
        engine::GameObject* go = world.Find(name);
        EXPECT_TRUE(go) << name;
        return go ? go->GetComponent<engine::ui::RectTransform>()->WorldRect() : engine::Rect{};
    };
    const engine::Rect notice = rect("ScreenShotNotify"), weather = rect("Weather");
    ASSERT_GT(weather.width, 0);
    const bool apart =
        notice.x + notice.width <= weather.x || weather.x + weather.width <= notice.x ||
        notice.y + notice.height <= weather.y || weather.y + weather.height <= notice.y;
    EXPECT_TRUE(apart) << "the notice covers the weather panel";
}

TEST_F(EnglishScenesTest, TheRoomTurnsOverToJapaneseWhileItIsUp) {
    Show("20_Room");
    auto label = [&](const char* button) {
        auto* go = world.Find(button);
        return go ? go->GetComponentInChildren<engine::ui::Text>(true)->text : std::string();
    };
    EXPECT_EQ(label("CaptureButton"), "Photo");
    world.localization().SetSelectedLocale("ja");
    world.Frame(1.0f / 30);
    EXPECT_EQ(label("CaptureButton"), "撮影");
    EXPECT_EQ(label("SlowButton"), "スロー");
    world.localization().SetSelectedLocale("en");
    world.Frame(1.0f / 30);
    EXPECT_EQ(label("SlowButton"), "Slow");
}

// A tag travels in the words of its owner's screen; every screen shows it in its own language.
TEST_F(EnglishScenesTest, NameTagsFollowTheSelectedLanguageWhicheverTheOwnerSpoke) {
    struct Case {
        std::string nick, english, japanese;
    };
    const std::vector<Case> cases = {
        {"騒がしい#祭人/Yomi", "Noisy Reveler", "騒がしい祭人"},
        {"Tipsy#Fan/Yomi", "Tipsy Fan", "ほろ酔いの団扇"},
        {"陽気な#Evening Star/Yomi", "Jolly Evening Star", "陽気な一番星"},
        // Words of no list (an older build's, or typed by a peer) stay as they came.
        {"Odd#Thing/Yomi", "Odd Thing", "Odd Thing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        world.localization().SetSelectedLocale("en");
        Show("10_Title_App");  // the word lists come with the title's services
        auto* client = net::CurrentRoomClient();
        ASSERT_TRUE(client);
        client->SetNickName(c.nick);
        Show("20_Room");
        engine::ui::Text* tag = nullptr;
        for (auto* text : world.FindObjectsOfType<engine::ui::Text>(true))
            if (text->gameObject()->name == "NameTag" &&
                text->transform()->parent()->gameObject()->name == "NamePlate")
                tag = text;
        ASSERT_TRUE(tag) << "no name plate";
        EXPECT_EQ(tag->text, c.english);
        world.localization().SetSelectedLocale("ja");
        world.Frame(1.0f / 30);
        EXPECT_EQ(tag->text, c.japanese);
        client->Disconnect();  // as the way out of the room does
    }
}

TEST_F(EnglishScenesTest, ButtonsClickTheVolumeSlidesAndTheWayHomeChimes) {
    Show("10_Title_App");  // the game's services come with the title
    Show("20_Room");
    auto* audio = world.FindObjectOfType<AudioManager>();
    ASSERT_TRUE(audio);
    auto press = [&](const char* name) {
        world.Find(name)->GetComponent<engine::ui::Button>()->Press();
    };
    press("RoomInfoButton");
    ASSERT_FALSE(audio->AudioSources_.empty()) << "a button clicks";
    EXPECT_EQ(audio->AudioSources_.back()->clip->name, "SE_Click");
    EXPECT_TRUE(audio->AudioSources_.back()->isPlaying());

    engine::GameObject* volume = world.Find("VolumeSlider");
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->activeSelf()) << "shown with the room info";
    auto* slider = volume->GetComponentInChildren<engine::ui::Slider>(true);
    auto* gi = GameInstance::Instance(world);
    slider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(gi->CurrentVolume.Value(), 0.5f);
    gi->SwitchActiveSound();
    EXPECT_FLOAT_EQ(slider->value(), 0) << "the slider follows the sound switch";
    gi->SwitchActiveSound();
    press("RoomInfoButton");
    EXPECT_FALSE(volume->activeSelf());

    ASSERT_TRUE(gi->SE_ToTitle);
    EXPECT_FALSE(gi->SE_ToTitle->isPlaying());
    auto* fader = FadeManager::Instance();
    ASSERT_TRUE(fader);
    EXPECT_FALSE(fader->bIsShifting);
    fader->StartFadeIn("10_Title", 0.5f);
    EXPECT_TRUE(gi->SE_ToTitle->isPlaying());
}

}  // namespace
}  // namespace game
