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

}  // namespace
}  // namespace engine::ui::test
