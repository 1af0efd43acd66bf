#include "tests/engine/ui/ui_fixture.h"

namespace engine::ui::test {
namespace {

class CanvasListTest : public UiFixture {
protected:
    Canvas* MakeCanvas(const std::string& name, int order, Transform* parent = nullptr) {
        auto* c = world.CreateGameObject(name, parent)->AddComponent<Canvas>();
        c->sortingOrder = order;
        return c;
    }
    std::vector<Canvas*> Roots() { return Canvas::ActiveRootCanvases(world); }
};

// The root canvases follow creation, activation, enabling, nesting and destruction, in the
// order of a search of the world's objects (ties by creation), overlays last.
TEST_F(CanvasListTest, RootCanvasesFollowActivationNestingAndDestruction) {
    Canvas* b = MakeCanvas("B", 0);
    Canvas* a = MakeCanvas("A", -1);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{a, canvas, b}));

    b->gameObject()->SetActive(false);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{a, canvas}));
    b->gameObject()->SetActive(true);
    a->SetEnabled(false);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, b}));
    a->SetEnabled(true);

    // Nested under another canvas it draws with its parent; a disabled parent lets it be a root.
    Canvas* nested = MakeCanvas("Nested", 5, b->transform());
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{a, canvas, b}));
    b->SetEnabled(false);
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{a, canvas, nested}));
    b->SetEnabled(true);

    // Marked for destruction it is gone at once, and stays gone once freed.
    world.Destroy(a->gameObject());
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, b}));
    Frame();
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, b}));
    world.Destroy(static_cast<Component*>(b));
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, nested}));
    Frame();
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, nested}));

    // Kept across scenes, it sorts after the active scene's canvases of the same order.
    Canvas* kept = MakeCanvas("Kept", 0);
    Canvas* later = MakeCanvas("Later", 0);
    world.DontDestroyOnLoad(kept->gameObject());
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{canvas, later, kept, nested}));
    later->renderMode = RenderMode::WorldSpace;
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{later, canvas, kept, nested}));
}

// What an element is drawn with follows its components as they come and go between frames,
// including a new component where a destroyed one was.
TEST_F(CanvasListTest, DrawingFollowsComponentsAddedAndDestroyed) {
    Image* red = Panel("Panel", {100, 100}, {}, nullptr, Color(1, 0, 0, 1));
    GameObject* go = red->gameObject();
    auto centre = [&] { return Pixel(270, 480); };
    // Nothing else clears the screen here: each frame starts from black.
    auto Frame = [&] {
        screen->Clear(Color::Black());
        UiFixture::Frame();
    };
    Frame();
    EXPECT_EQ(centre().r, 255);

    auto* group = go->AddComponent<CanvasGroup>();
    group->alpha = 0;
    Frame();
    EXPECT_EQ(centre().r, 0);
    world.Destroy(static_cast<Component*>(group));
    Frame();
    EXPECT_EQ(centre().r, 255);

    world.Destroy(static_cast<Component*>(red));
    Frame();
    EXPECT_EQ(centre().r, 0);
    auto* blue = go->AddComponent<Image>();
    blue->color = Color(0, 0, 1, 1);
    Frame();
    EXPECT_EQ(centre().b, 255);
    EXPECT_EQ(centre().r, 0);
}

}  // namespace
}  // namespace engine::ui::test
