// The scripted hand against real controls, and the visit script walking the app's stand-in
// scenes, with fixed frame steps.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "game/autoplay/pointer_hand.h"
#include "game/autoplay/scene_probe.h"
#include "game/autoplay/visit_script.h"
#include "tests/support/frame_driver.h"

namespace game::autoplay {
namespace {

using namespace engine;
using namespace engine::ui;

// Drives UI controls through a scripted pointer and keyboard, one fixed frame at a time, and reads
// the outcome from button events, field text and input state. Each test gets a fresh world with
// rendering and UI installed; BuildControls adds a canvas with two buttons, a covering panel and a
// name field. FindControl turns a name or label into a screen point, the hand queues actions for
// it, and Frames plays them out. The last test runs a whole visit script until it gives up.
constexpr float DT = 1.0f / 60.0f;

class AutoplayTest : public ::testing::Test {
protected:
    AutoplayTest() : scope(world) {
        Log::SetEcho(false);
        RenderSystem::Install(world);
        UiSystem::Install(world);
    }

    // Must run before any Element call without a parent, because Element falls back to looking up
    // the object named Canvas.
    void BuildControls() {
        GameObject* canvasGo = world.CreateGameObject("Canvas");
        canvasGo->AddComponent<Canvas>();
        canvasGo->AddComponent<CanvasScaler>();
        world.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
        start = MakeButton("StartButton", {0, -300}, "はじめる");
        hidden = MakeButton("HiddenButton", {0, 200}, "Save");
        // The 400x200 cover shares its centre with the 200x60 HiddenButton, so no point of that
        // button is left exposed.
        auto* cover =
            Element("Cover", {0, 200}, {400, 200})->AddComponent<Image>();  // made later: on top
        cover->color = {0, 0, 0, 1};
        GameObject* fieldGo = Element("NameField", {0, 0}, {300, 60});
        fieldGo->AddComponent<Image>();
        field = fieldGo->AddComponent<InputField>();
        auto* label = Element("Text", {0, 0}, {300, 60}, fieldGo)->AddComponent<Text>();
        // Keeps the text out of pointer hits, so a click lands on the field's own image
        // underneath.
        label->raycastTarget = false;
        field->textComponent = label;
        start->onClick.Subscribe([this] { ++startClicks; }, start);
    }

    GameObject* Element(const std::string& name, Vector2 pos, Vector2 size,
                        GameObject* parent = nullptr) {
        GameObject* go =
            world.CreateGameObject(name, (parent ? parent : world.Find("Canvas"))->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(pos);
        return go;
    }
    Button* MakeButton(const std::string& name, Vector2 pos, const std::string& text) {
        GameObject* go = Element(name, pos, {200, 60});
        go->AddComponent<Image>();
        auto* label = Element("Label", {}, {200, 60}, go)->AddComponent<Text>();
        label->text = text;
        label->raycastTarget = false;
        return go->AddComponent<Button>();
    }
    // With no hand the frames simply pass; with one, its queued actions advance as the frames run.
    void Frames(int n, PointerHand* hand = nullptr) {
        tests::RunFrames(world, n, DT, [hand] {
            if (hand) hand->BeforeFrame();
        });
    }

    World world;
    // Built from world, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse, which ends the scope before the world goes.
    World::Scope scope;
    Button* start = nullptr;
    Button* hidden = nullptr;
    InputField* field = nullptr;
    int startClicks = 0;
};

TEST_F(AutoplayTest, FindsControlsByNameOrLabelOnlyWhereAClickWouldReachThem) {
    BuildControls();
    Frames(2);
    // The lower-case spelling still finds StartButton, so name matching ignores case.
    auto byName = FindControl<Button>(world, {"startbutton"});
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->selectable, start);
    EXPECT_NEAR(byName->screenPoint.x, 270, 0.5f);
    EXPECT_NEAR(byName->screenPoint.y, 180, 0.5f);  // 300 below the centre, y up
    auto byLabel = FindControl<Button>(world, {"はじめる"});
    ASSERT_TRUE(byLabel);
    EXPECT_EQ(byLabel->selectable, start);
    EXPECT_FALSE(FindControl<Button>(world, {"HiddenButton"})) << "covered by a panel";
    EXPECT_FALSE(FindControl<Button>(world, {"NameField"})) << "not a button";
    start->SetInteractable(false);
    EXPECT_FALSE(FindControl<Button>(world, {"StartButton"}));
}

TEST_F(AutoplayTest, TheHandClicksAndTypesThroughTheEventSystem) {
    BuildControls();
    Frames(2);
    PointerHand hand(world);
    hand.Click(FindControl<Button>(world, {"StartButton"})->screenPoint);
    Frames(4, &hand);
    EXPECT_EQ(startClicks, 1);
    EXPECT_FALSE(hand.Busy());

    // An empty name list accepts any input field, and the fixture has just one.
    hand.Click(FindControl<InputField>(world, {})->screenPoint);
    hand.Wait(2);
    hand.Type("Yomi");
    // Removes the i of Yomi, leaving Yom, so the next text makes Yomび.
    hand.PressKey("backspace");
    hand.Type("び");
    hand.PressKey("return");
    std::string ended;
    // Subscribing after queueing is early enough, since nothing queued happens until the frames
    // below run.
    field->onEndEdit.Subscribe([&](const std::string& t) { ended = t; }, field);
    Frames(12, &hand);
    EXPECT_EQ(field->text(), "Yomび");
    EXPECT_EQ(ended, "Yomび");
}

TEST_F(AutoplayTest, ADragMovesInBoundedStepsWhileHeld) {
    PointerHand hand(world);
    hand.Press({100, 100});
    hand.MoveTo({100, 140}, 4);
    // This frame uses up the press alone, so the loop below counts only movement: 40 pixels at 4 a
    // frame gives 10 frames.
    Frames(1, &hand);
    EXPECT_TRUE(world.input().GetMouseButton(0));
    float lastY = 100;
    int frames = 0;
    // The cap of 100 ends the loop even if the hand never becomes idle.
    while (hand.Busy() && frames < 100) {
        Frames(1, &hand);
        // The extra 0.001 absorbs float rounding in the position.
        EXPECT_LE(world.input().mousePosition().y - lastY, 4.001f);
        lastY = world.input().mousePosition().y;
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_FLOAT_EQ(lastY, 140);
    // No release was queued, so finishing the move must leave the button held.
    EXPECT_TRUE(hand.IsDown());
}

TEST_F(AutoplayTest, AStuckStepFailsWithWhatItCouldSee) {
    BuildControls();
    world.RegisterScene("00_Start", [](World&) {});
    VisitOptions options;
    VisitScript visit(world, options);
    // The step of 0.1 s is six times DT, so the long wait needs far fewer frames.
    ASSERT_TRUE(tests::RunUntil(
        world, [&] { return visit.Finished(); }, 10 * 60, 0.1f, [&] { visit.BeforeFrame(); }));
    EXPECT_NE(visit.Message().find("start scene: no progress after 90 s"), std::string::npos)
        << visit.Message();
    // The failure text must also list the controls on screen, each by name and label.
    EXPECT_NE(visit.Message().find("StartButton \"はじめる\""), std::string::npos)
        << visit.Message();
}

}  // namespace
}  // namespace game::autoplay
