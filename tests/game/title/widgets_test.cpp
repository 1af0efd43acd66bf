// The small widgets on the title screen's controls.

#include "game/ui/widgets/widgets.h"
#include "engine/core/audio.h"
#include "engine/core/text_asset.h"
#include "game/services/audio_manager.h"
#include "game/services/scene_names.h"
#include "game/ui/title/select_language.h"
#include "scenes/title/ui_kit.h"
#include "tests/game/title/title_fixture.h"

namespace game::test {
namespace {

using engine::GameObject;

// The widgets are added to the running title scene's own canvas, in a world without a room server.
class WidgetsTest : public TitleFixture {
protected:
    void SetUp() override {
        TitleFixture::SetUp();
        StartWorld(false);
        canvas = Find<engine::ui::Canvas>()->gameObject();
    }
    engine::ui::Button* NewButton(const std::string& name, engine::Vector2 at = {0, 0}) {
        return scenes::title_ui::Button(*world, name, canvas, at, {120, 60}, name);
    }
    GameObject* canvas = nullptr;
};

TEST_F(WidgetsTest, BlinkingButtonChangesItsNormalColourEveryThirtyFrames) {
    auto* button = NewButton("Blink");
    auto* blink = button->gameObject()->AddComponent<buttonblink>();
    Frame();
    std::vector<int> changes;
    // Read after one frame, so a colour set at start-up is not counted as a change.
    engine::Color last = button->colors.normalColor;
    const float before = button->colors.fadeDuration;
    // The loop notes the frame of each change and the test compares the gaps, so it does not
    // matter where in its cycle the blink starts. Changes at 29, 59, 89 and 119 pass just like 30,
    // 60, 90 and 120.
    for (int f = 1; f <= 120; ++f) {
        Frame();
        if (!(button->colors.normalColor == last))
            changes.push_back(f), last = button->colors.normalColor;
    }
    // Without this check the loop below could pass with no gaps to compare.
    ASSERT_GE(changes.size(), 3u);
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 30);
    EXPECT_FLOAT_EQ(button->colors.fadeDuration, before);

    blink->MAX_COUNT = 45;  // not a multiple of the two colours: the colour is left alone
    const engine::Color kept = button->colors.normalColor;
    // Sixty frames are more than the 45 of MAX_COUNT, so a full count passes while the colour is
    // watched.
    Frame(60);
    EXPECT_EQ(button->colors.normalColor, kept);
}

TEST_F(WidgetsTest, SoundIconFollowsTheVolumeAndTheMuteButtonSwitchesIt) {
    auto* icon = Control<SwitchImage>("Icon");
    ASSERT_NE(icon, nullptr);
    auto* image = icon->GetComponent<engine::ui::Image>();
    EXPECT_EQ(image->sprite, icon->BaseImage_);
    ClickOn(Control("Sound")->gameObject());
    EXPECT_FLOAT_EQ(gi()->CurrentVolume.Value(), 0);
    EXPECT_EQ(image->sprite, icon->SwitchImage_);
    ClickOn(Control("Sound")->gameObject());
    EXPECT_FLOAT_EQ(gi()->CurrentVolume.Value(), 1);
    EXPECT_EQ(image->sprite, icon->BaseImage_);

    // Muted before the icon exists: it shows the muted picture from its start.
    gi()->SetActiveSound(0);
    auto* late =
        scenes::title_ui::Panel(*world, "LateIcon", canvas, {0, 0}, {30, 30}, {1, 1, 1, 1});
    auto* lateSwitch = late->gameObject()->AddComponent<SwitchImage>();
    lateSwitch->BaseImage_ = icon->BaseImage_;
    lateSwitch->SwitchImage_ = icon->SwitchImage_;
    // Set before the first frame, so the widget already knows at its start that it follows the
    // volume.
    lateSwitch->bIsSound = true;
    Frame();
    EXPECT_EQ(late->sprite, icon->SwitchImage_);
    // The flag stays false although the muted picture is showing, so it cannot be used to tell
    // which picture is up.
    EXPECT_FALSE(lateSwitch->bOnSwitch);
}

TEST_F(WidgetsTest, VolumeSliderHidesAtStartAndSetsTheVolume) {
    GameObject* go = scenes::title_ui::Rect(*world, "Volume", canvas, {0, 0}, {300, 40});
    go->AddComponent<engine::ui::Image>();
    auto* slider = go->AddComponent<engine::ui::Slider>();
    auto* sound = go->AddComponent<SliderSound>();
    sound->Slider_ = slider;
    Frame();
    EXPECT_FALSE(go->activeSelf());
    // The value is set silently and the handler called by hand, so the volume below comes from
    // OnChangeValue alone.
    slider->SetValueWithoutNotify(0.5f);
    sound->OnChangeValue();
    EXPECT_FLOAT_EQ(gi()->CurrentVolume.Value(), 0.5f);
    // The master level is not the slider value itself: 0.5 on the slider gives 0.875 here.
    EXPECT_NEAR(gi()->GetMasterVolume(), 0.875f, 1e-4);
}

TEST_F(WidgetsTest, HoverViewFadesInUnderThePointerAndOutWhenItLeaves) {
    auto* panel =
        scenes::title_ui::Panel(*world, "Hover", canvas, {0, -100}, {200, 100}, {1, 1, 1, 1});
    panel->gameObject()->AddComponent<engine::ui::EventTrigger>();
    auto* group = panel->gameObject()->AddComponent<engine::ui::CanvasGroup>();
    auto* view = panel->gameObject()->AddComponent<OnMouseOverOnlyView>();
    view->canvasGroup_ = group;
    Frame();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    const engine::Rect r = panel->rectTransform()->WorldRect();
    world->input().SetPointerPosition({r.x + r.width / 2, r.y + r.height / 2});
    Frame(16);  // 0.32 s
    EXPECT_FLOAT_EQ(group->alpha, 1);
    world->input().SetPointerPosition({5, 5});
    // Eight frames are 0.16 s, when the panel is still partly visible; eight more bring it to 0.
    // The fade out therefore takes longer than 0.16 s and at most 0.32 s.
    Frame(8);
    EXPECT_GT(group->alpha, 0);
    Frame(8);
    EXPECT_FLOAT_EQ(group->alpha, 0);

    engine::LogCapture log;  // no trigger: said once, nothing faded
    scenes::title_ui::Rect(*world, "Bare", canvas, {}, {10, 10})
        ->AddComponent<OnMouseOverOnlyView>();
    Frame();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "pointer-event trigger"));
}

TEST_F(WidgetsTest, SceneButtonEndsSlowPlayAndFadesToItsScene) {
    auto* button = NewButton("Go");
    auto* scene = button->gameObject()->AddComponent<SceneButton>();
    scene->SceneName = std::string(game::SceneNames::Room);
    scene->SceneTime = 0.2f;
    button->onClick.Subscribe([scene] { scene->OnClickSceneButton(); }, scene);
    Frame();
    world->time().timeScale = 0.3f;
    ClickOn(button->gameObject());
    // The time scale belongs to the world and not to the scene, so slow play left on would carry
    // over into the next scene. It is back to 1 within the two frames of the click.
    EXPECT_FLOAT_EQ(world->time().timeScale, 1);
    // Forty frames are 0.8 s, well beyond the 0.2 s set as SceneTime.
    Frame(40);
    EXPECT_EQ(world->ActiveSceneName(), std::string(game::SceneNames::Room));
}

TEST_F(WidgetsTest, SmallButtonsAndFilters) {
    // A start widget without a button removes itself.
    GameObject* bare = scenes::title_ui::Rect(*world, "NoButton", canvas, {}, {10, 10});
    bare->AddComponent<ButtonStart>();
    // Two frames leave room for the widget to start and for its removal to take effect.
    Frame(2);
    EXPECT_EQ(bare->GetComponent<ButtonStart>(), nullptr);

    // The click-sound button plays a copy through the audio registry.
    auto* click = NewButton("Click", {0, 200});
    auto* source = click->gameObject()->AddComponent<engine::AudioSource>();
    source->clip = std::make_shared<engine::AudioClip>();
    source->clip->frequency = 100;
    // In one channel, 400 silent samples at 100 per second last 4 s, so the sound is still playing
    // when the registry is counted.
    source->clip->samples.assign(400, 0.0f);
    // The title's buttons carry one; this one names its own sound.
    ASSERT_TRUE(click->GetComponent<PlaySoundButton>());
    click->GetComponent<PlaySoundButton>()->PlaySoundSource = source;
    Frame();
    click->Press();
    // An assertion and not an expectation, because the next line indexes the list.
    ASSERT_EQ(AudioManager::Instance()->AudioSources_.size(), 1u);
    EXPECT_EQ(AudioManager::Instance()->AudioSources_[0]->clip, source->clip);
    // One without a sound of its own plays the registry's click.
    auto* plain = NewButton("Plain", {0, 100});
    Frame();
    plain->Press();
    // The first sound has not run out yet, so the new one is added behind it at index 1.
    ASSERT_EQ(AudioManager::Instance()->AudioSources_.size(), 2u);
    EXPECT_EQ(AudioManager::Instance()->AudioSources_[1]->clip->name, "SE_Click");

    // The hit filter takes hits only while its object is active in the hierarchy.
    auto* filtered = NewButton("Filtered", {0, -300});
    auto* filter = filtered->gameObject()->AddComponent<IgnoreUiRaycastWhenInactive>();
    // The same default point is asked about both times, so only the active state can change the
    // answer.
    EXPECT_TRUE(filter->IsRaycastLocationValid({}));
    filtered->gameObject()->SetActive(false);
    EXPECT_FALSE(filter->IsRaycastLocationValid({}));
}

TEST_F(WidgetsTest, DropDownsFromCsvAndTheLanguageChoice) {
    GameObject* go = scenes::title_ui::Rect(*world, "Menu", canvas, {0, 100}, {200, 50});
    go->AddComponent<engine::ui::Image>();
    auto* menu = go->AddComponent<engine::ui::Dropdown>();
    std::vector<int> chosen;
    menu->onValueChanged.Subscribe([&](int v) { chosen.push_back(v); }, menu);
    auto* fill = go->AddComponent<SetDropDownByCSV>();
    fill->dropdown = menu;
    // Commas and line breaks both separate entries, so this text gives the three options a, b and
    // c.
    fill->csvFile = engine::TextAsset::FromString("abc", "a,b\nc");
    Frame();
    ASSERT_EQ(menu->options.size(), 3u);
    EXPECT_EQ(menu->options[2].text, "c");
    EXPECT_LT(menu->value(), 3);
    // Filling the menu may report a new value once, but not once per option.
    EXPECT_LE(chosen.size(), 1u);

    // The language gate hides once the languages are ready; a choice switches the tables.
    auto* gate = Find<SelectLanguage>();
    // The gate is inactive by now; Find still returns it because it passes true to include
    // inactive objects.
    EXPECT_FALSE(gate->gameObject()->activeSelf());
    gate->dropdown->SetValue(1);
    EXPECT_EQ(world->localization().SelectedLocale().code, "en");
    // No frame is stepped in between, so the city slots must refill during the language change
    // itself.
    EXPECT_EQ(cities()->SelectTagText_[0]->text, "Tokyo");
    engine::LogCapture log;
    // An index outside the language list is reported as an error and leaves the current language
    // in place.
    gate->LocaleSelected(5);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no language at 5"));
    EXPECT_EQ(world->localization().SelectedLocale().code, "en");
}

}  // namespace
}  // namespace game::test
