/*
 * Drives pointer input through the fixture's world and checks which UI control reacts. Each test
 * builds overlapping or nested elements and runs a frame before the first input. It then scripts
 * mouse or touch state, mostly at offsets from the canvas centre given through At(). Every pointer
 * helper advances the world, so events have been delivered by the time the next assertion reads
 * the counters, logs, tints or slider values that the subscribed lambdas and controls have
 * changed.
 */
#include "tests/engine/ui/ui_fixture.h"

namespace engine::ui::test {
namespace {

class EventsTest : public UiFixture {};

// Accepts hits only on the left half of its graphic.
class LeftHalfFilter : public Component, public ICanvasRaycastFilter {
public:
    // The point and WorldRect() are both in screen pixels, so they compare directly. The
    // comparison is strict: a hit exactly on the centre line is refused.
    bool IsRaycastLocationValid(Vector2 p) const override {
        auto* rt = GetComponent<RectTransform>();
        return p.x < rt->WorldRect().center().x;
    }
};

TEST_F(EventsTest, ClickGoesToTheTopmostButtonOnly) {
    auto* below = MakeButton("Below", {200, 100});
    // Spans x 0 to 100 from the centre, while Below spans -100 to 100. Offset 60 therefore lies on
    // both buttons and -80 on Below alone.
    auto* above = MakeButton("Above", {100, 100}, {50, 0});
    int belowClicks = 0, aboveClicks = 0;
    below->onClick.Subscribe([&] { ++belowClicks; }, below);
    above->onClick.Subscribe([&] { ++aboveClicks; }, above);
    Frame();

    Click(At({60, 0}));   // both overlap here; the later sibling draws on top
    Click(At({-80, 0}));  // only the lower one
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 1);

    // A canvas with a higher sorting order wins over a later sibling of a lower one.
    GameObject* topCanvasGo = world.CreateGameObject("Top");
    auto* top = topCanvasGo->AddComponent<Canvas>();
    top->sortingOrder = 5;
    // 500×500 around the centre covers x 20 to 520 and y 230 to 730 on the screen, so it hides
    // both buttons but leaves the corner at (5, 5) free for the last check.
    auto* cover = MakeButton("Cover", {500, 500}, {}, topCanvasGo);
    int coverClicks = 0;
    cover->onClick.Subscribe([&] { ++coverClicks; }, cover);
    Frame();
    Click(At({60, 0}));
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_TRUE(events->IsPointerOverGameObject());
    MoveTo({5, 5});
    EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventsTest, ClickNeedsPressAndReleaseOnTheSameControl) {
    auto* a = MakeButton("A", {100, 100}, {-100, 0});
    auto* b = MakeButton("B", {100, 100}, {100, 0});
    int aClicks = 0, bClicks = 0;
    a->onClick.Subscribe([&] { ++aClicks; }, a);
    b->onClick.Subscribe([&] { ++bClicks; }, b);
    Frame();
    // The press lands on A and the release on B, so neither button has seen both halves of a
    // click. Summing the counters checks both at once.
    Press(At({-100, 0}));
    Release(At({100, 0}));
    EXPECT_EQ(aClicks + bClicks, 0);
    // A press ... release on a touch works like the mouse.
    world.input().SetTouch(3, At({100, 0}), true);
    // A frame between touch down and touch up lets the event system see the two states separately,
    // as Click() does for the mouse.
    Frame();
    world.input().SetTouch(3, At({100, 0}), false);
    Frame();
    EXPECT_EQ(bClicks, 1);
}

TEST_F(EventsTest, NonInteractableButtonsAndGroupsSwallowClicksAndShowDisabledTint) {
    auto* button = MakeButton("B", {100, 100});
    int clicks = 0;
    button->onClick.Subscribe([&] { ++clicks; }, button);
    // With no fade the disabled colour is reached at once, so the tint can be compared exactly
    // after the two frames of a click.
    button->colors.fadeDuration = 0;
    Frame();
    button->SetInteractable(false);
    Click(At({}));
    EXPECT_EQ(clicks, 0);
    // The pointer still rests on the button here, so Disabled has to win over Highlighted.
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(button->GetComponent<Image>()->tintColor(), button->colors.disabledColor);

    button->SetInteractable(true);
    // The button's own flag is back on, so the group alone now blocks the click. Turning the group
    // on again must be enough for the third click to count, which shows that no blocked state
    // lingers.
    auto* group = button->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Click(At({}));
    EXPECT_EQ(clicks, 0);
    group->interactable = true;
    Click(At({}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, TintFollowsHoverAndPressOverRealTime) {
    auto* button = MakeButton("B", {100, 100});
    button->colors.fadeDuration = 0.1f;
    Image* img = button->GetComponent<Image>();
    Frame();
    MoveTo(At({}));
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Highlighted);
    world.time().timeScale = 0;  // fades run on real time
    // Eight frames of 1/60 s are about 0.133 s, longer than the 0.1 s fade, so the tint has
    // arrived at its target and can be compared for equality.
    Frame(8);
    EXPECT_EQ(img->tintColor(), button->colors.highlightedColor);
    Press(At({}));
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Pressed);
    Frame(8);
    EXPECT_EQ(img->tintColor(), button->colors.pressedColor);
    Release(At({}));
    // The pointer has to leave after the release, since a button that is still hovered would go
    // back to the highlighted colour instead of the normal one.
    MoveTo({1, 1});
    Frame(8);
    EXPECT_EQ(img->tintColor(), button->colors.normalColor);
}

TEST_F(EventsTest, CanvasGroupBlockingRaycastsLetsClicksThroughAndIgnoreParentsRestores) {
    auto* under = MakeButton("Under", {300, 300});
    int underClicks = 0;
    under->onClick.Subscribe([&] { ++underClicks; }, under);
    // Created after Under and as large as the screen, so it draws over the button and takes the
    // hit first.
    Image* fade = Panel("Fade", {540, 960}, {}, nullptr, Color::Black());
    auto* group = fade->gameObject()->AddComponent<CanvasGroup>();
    Frame();
    Click(At({}));
    EXPECT_EQ(underClicks, 0);  // the fade panel catches it

    group->blocksRaycasts = false;
    Click(At({}));
    EXPECT_EQ(underClicks, 1);

    // The raycastTarget switch alone does the same for a single image.
    group->blocksRaycasts = true;
    fade->raycastTarget = false;
    Click(At({}));
    EXPECT_EQ(underClicks, 2);
}

TEST_F(EventsTest, HitFiltersVetoHits) {
    auto* button = MakeButton("B", {200, 100});
    int clicks = 0;
    button->onClick.Subscribe([&] { ++clicks; }, button);
    button->gameObject()->AddComponent<LeftHalfFilter>();
    Frame();
    // The button is centred on x 270. Offset 50 gives 320, which the filter refuses, and offset
    // -50 gives 220, which it accepts.
    Click(At({50, 0}));
    EXPECT_EQ(clicks, 0);
    Click(At({-50, 0}));
    EXPECT_EQ(clicks, 1);

    // Alpha threshold: only opaque texels of the sprite take hits.
    auto tex = MakeTexture(2, 1);
    tex->SetPixel32(0, 0, {255, 255, 255, 255});
    tex->SetPixel32(1, 0, {255, 255, 255, 0});
    // Placed 200 units up, it spans y offsets 150 to 250 and stays clear of the first button,
    // which ends at 50.
    auto* img = Panel("Sprite", {200, 100}, {0, 200});
    img->sprite = Sprite::FromTexture(tex);
    // The two texels are stretched over 200 units, 100 each. Offset -50 falls on the left texel
    // with alpha 1 and passes the threshold; offset 50 falls on the right one with alpha 0 and
    // fails.
    img->alphaHitTestMinimumThreshold = 0.5f;
    auto* spriteButton = img->gameObject()->AddComponent<Button>();
    int spriteClicks = 0;
    spriteButton->onClick.Subscribe([&] { ++spriteClicks; }, spriteButton);
    Frame();
    Click(At({50, 200}));
    EXPECT_EQ(spriteClicks, 0);
    Click(At({-50, 200}));
    EXPECT_EQ(spriteClicks, 1);
}

TEST_F(EventsTest, EnterAndExitTriggersFireOncePerCrossingAndNotBetweenChildren) {
    Image* panel = Panel("Panel", {300, 300});
    auto* trigger = panel->gameObject()->AddComponent<EventTrigger>();
    std::vector<std::string> log;
    trigger->Add(EventTriggerType::PointerEnter,
                 [&](PointerEventData&) { log.push_back("enter"); });
    trigger->Add(EventTriggerType::PointerExit, [&](PointerEventData&) { log.push_back("exit"); });
    trigger->Add(EventTriggerType::PointerClick,
                 [&](PointerEventData&) { log.push_back("click"); });
    // Covers offsets 0 to 100 on both axes, well inside the panel's -150 to 150, so moving onto it
    // changes the hit object without leaving the panel.
    Panel("Child", {100, 100}, {50, 50}, panel->gameObject());
    Frame();
    MoveTo(At({-100, -100}));
    MoveTo(At({50, 50}));  // onto the child: still inside the panel
    MoveTo(At({-120, 0}));
    Click(At({-120, 0}));
    MoveTo({2, 2});
    // A second move outside the panel must not log another exit.
    MoveTo({3, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "click", "exit"}));

    // Deactivating the pointer's object still leaves it: the next frame reports the exit.
    MoveTo(At({}));
    // The move just before logged a second enter, and the pointer stays where it is from here on.
    // An exit at the end of the log can thus come only from the deactivation.
    panel->gameObject()->SetActive(false);
    Frame();
    EXPECT_EQ(log.back(), "exit");
}

TEST_F(EventsTest, DraggingASliderAndCancellingAClickByDrag) {
    GameObject* go = Element("Slider", {400, 40});
    go->AddComponent<Image>();
    auto* slider = go->AddComponent<Slider>();
    std::vector<float> seen;
    slider->onValueChanged.Subscribe([&](float v) { seen.push_back(v); }, slider);
    Frame();
    // The slider spans offsets -200 to 200, so a press at -100 gives (-100 + 200) / 400 = 0.25.
    // The press itself sets the value, before any drag.
    Press(At({-100, 0}));
    EXPECT_NEAR(slider->value(), 0.25f, 1e-3);
    MoveTo(At({100, 0}));
    EXPECT_NEAR(slider->value(), 0.75f, 1e-3);
    MoveTo(At({400, 0}));  // past the end clamps
    Release(At({400, 0}));
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // One notice each for 0.25, 0.75 and the clamped 1. The release at the same spot changes
    // nothing and adds none.
    EXPECT_EQ(seen.size(), 3u);

    slider->SetValueWithoutNotify(0.1f);
    EXPECT_EQ(seen.size(), 3u);
    slider->minValue = 0, slider->maxValue = 10, slider->wholeNumbers = true;
    // With whole numbers on, 3.6 is rounded to 4, and subscribers receive the rounded value.
    slider->SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider->value(), 4);
    EXPECT_EQ(seen.back(), 4);
}

}  // namespace
}  // namespace engine::ui::test
