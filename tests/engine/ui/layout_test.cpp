/*
 * Checks the rectangles that anchors, offsets, canvas scaling and layout groups produce. Tests set
 * fields on RectTransforms or groups, run a frame so the layout is worked out, then compare world
 * rectangles with sums written out by hand. World coordinates are screen pixels with y growing
 * upwards. The canvas centre lies at (270, 480), so a centred 400×200 parent covers x 70 to 470
 * and y 380 to 580. Most comparisons allow a small tolerance for float rounding.
 */
#include "tests/engine/ui/ui_fixture.h"

namespace engine::ui::test {
namespace {

class LayoutTest : public UiFixture {};

// One anchoring setup and its result. The size is the parent's span between the anchors plus
// sizeDelta, and anchoredPosition moves the pivot away from the anchor point. For the stretched
// case the width is 400 - 20 = 380 and the height 200 - 40 = 160.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expectedWorld;  // in screen pixels of a 400×200 parent centred on the screen
};

TEST_F(LayoutTest, AnchorsPlaceChildrenInsideTheParentRectangle) {
    const AnchorCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {220, 455, 100, 50}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {10, -10}, {80, 520, 100, 50}},
        {"stretched with insets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -40},
         {0, 0},
         {80, 400, 380, 160}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 5}, {70, 385, 400, 30}},
        {"pivot right, anchored right",
         {1, 0.5f},
         {1, 0.5f},
         {1, 0.5f},
         {60, 60},
         {-5, 0},
         {405, 450, 60, 60}},
    };
    GameObject* parent = Element("Parent", {400, 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Children of earlier cases stay under the same parent. It has no layout group, so they do
        // not shift one another.
        GameObject* go = world.CreateGameObject(c.name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->sizeDelta = c.sizeDelta;
        rt->SetAnchoredPosition(c.anchoredPosition);
        Frame();
        Rect r = rt->WorldRect();
        EXPECT_NEAR(r.x, c.expectedWorld.x, 1e-3);
        EXPECT_NEAR(r.y, c.expectedWorld.y, 1e-3);
        EXPECT_NEAR(r.width, c.expectedWorld.width, 1e-3);
        EXPECT_NEAR(r.height, c.expectedWorld.height, 1e-3);
    }
}

TEST_F(LayoutTest, ParentResizeKeepsAnchoredOffsetsAndTransformMovesAreKept) {
    GameObject* parent = Element("Parent", {400, 200});
    GameObject* child = Element("Child", {50, 50}, {-10, -10}, parent, {1, 1}, {1, 1});
    auto* rt = child->GetComponent<RectTransform>();
    Frame();
    // The parent's right edge is 270 + 200. The child's pivot is its middle, 10 units further in,
    // and half its width of 50 adds 25.
    EXPECT_NEAR(rt->WorldRect().xMax(), 270 + 200 - 10 + 25, 1e-3);

    parent->GetComponent<RectTransform>()->sizeDelta = {500, 300};
    Frame();
    // Still 10 units in from the parent's top-right corner.
    EXPECT_NEAR(rt->WorldRect().center().x, 270 + 250 - 10, 1e-3);
    EXPECT_NEAR(rt->WorldRect().center().y, 480 + 150 - 10, 1e-3);

    // A tween or script moving the Transform moves the anchored position with it.
    child->transform()->localPosition.y -= 40;
    // Read before the next frame runs: the anchored position must already reflect the edited
    // localPosition, -10 - 40 = -50. The frame after it must then keep the move instead of laying
    // the child back at -10.
    EXPECT_NEAR(rt->anchoredPosition().y, -50, 1e-3);
    Frame();
    EXPECT_NEAR(rt->WorldRect().center().y, 480 + 150 - 50, 1e-3);
}

TEST_F(LayoutTest, OffsetsRoundTripThroughAnchoredPositionAndSize) {
    GameObject* parent = Element("Parent", {400, 200});
    auto* rt = Element("Child", {0, 0}, {}, parent, {0, 0}, {1, 1})->GetComponent<RectTransform>();
    // Each setter moves one corner and must leave the opposite one alone, so setting the maximum
    // afterwards may not disturb the minimum. The insets 10 and 30 leave a width of 360, and 20
    // and 40 leave a height of 140.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    Frame();
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));
    Rect r = rt->WorldRect();
    EXPECT_NEAR(r.x, 70 + 10, 1e-3);
    EXPECT_NEAR(r.width, 400 - 40, 1e-3);
    EXPECT_NEAR(r.height, 200 - 60, 1e-3);
}

TEST_F(LayoutTest, CanvasScalerMatchesWidthOrHeightForOtherScreens) {
    auto* scaler = canvas->GetComponent<CanvasScaler>();
    scaler->referenceResolution = {540, 960};
    struct Case {
        Vector2 screen;
        float match;
        float expected;
    };
    // A 1080×960 screen is twice the reference width but exactly its height. Match 0 takes the
    // width ratio 2 and match 1 the height ratio 1. Halfway gives the geometric mean, the square
    // root of 2, and not 1.5.
    const Case cases[] = {
        {{540, 960}, 0, 1},
        {{1080, 1920}, 0, 2},
        {{1080, 960}, 0, 2},
        {{1080, 960}, 1, 1},
        {{1080, 960}, 0.5f, std::sqrt(2.0f)},
    };
    for (auto& c : cases) {
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler->ComputeScaleFactor(c.screen), c.expected, 1e-4)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // A full-screen child on a 1080×1920 screen spans it while the canvas stays 540×960 units.
    screen->Resize(1080, 1920);
    // Matching the width gives a scale of 1080 / 540 = 2, so 540 canvas units cover 1080 pixels.
    scaler->matchWidthOrHeight = 0;
    auto* full =
        Element("Full", {0, 0}, {}, nullptr, {0, 0}, {1, 1})->GetComponent<RectTransform>();
    Frame();
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 540, 1e-3);
    EXPECT_NEAR(full->WorldRect().width, 1080, 1e-3);
    EXPECT_NEAR(full->WorldRect().height, 1920, 1e-3);
}

TEST_F(LayoutTest, HorizontalLayoutRowsWithPaddingSpacingAlignmentAndExpansion) {
    GameObject* row = Element("Row", {400, 100});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    // The first two values are the horizontal insets and the last two the vertical ones.
    group->padding = {10, 10, 5, 5};
    group->spacing = 20;
    group->childForceExpandWidth = false;
    group->childAlignment = TextAnchor::MiddleLeft;
    RectTransform* kids[3];
    for (int i = 0; i < 3; ++i)
        kids[i] = Element("Item", {50, 40}, {}, row)->GetComponent<RectTransform>();
    Element("Hidden", {500, 40}, {}, row)->SetActive(false);  // inactive children take no room
    Frame();
    float left = 270 - 200;
    for (int i = 0; i < 3; ++i) {
        // Each step is one child width plus the spacing, 50 + 20 = 70, so the left edges lie at
        // 80, 150 and 220.
        EXPECT_NEAR(kids[i]->WorldRect().x, left + 10 + i * 70, 1e-3) << i;
        EXPECT_NEAR(kids[i]->WorldRect().center().y, 480, 1e-3) << i;
    }
    // Padding, three widths of 50 and two gaps of 20 make 210. The hidden 500-wide child must not
    // count here either.
    EXPECT_NEAR(group->preferredWidth(), 10 + 150 + 40 + 10, 1e-3);

    group->childAlignment = TextAnchor::UpperRight;
    Frame();
    EXPECT_NEAR(kids[2]->WorldRect().xMax(), 270 + 200 - 10, 1e-3);
    EXPECT_NEAR(kids[0]->WorldRect().yMax(), 480 + 50 - 5, 1e-3);

    // Controlled and force-expanded: the children share the whole inner width and height.
    group->childControlWidth = group->childControlHeight = true;
    group->childForceExpandWidth = group->childForceExpandHeight = true;
    Frame();
    // The inner width is 400 - 20 = 380. Two gaps of 20 leave 340 for three children, about 113.33
    // each.
    float each = (380 - 40) / 3.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(kids[i]->rect().width, each, 1e-3) << i;
        EXPECT_NEAR(kids[i]->rect().height, 90, 1e-3) << i;
    }
    EXPECT_NEAR(kids[2]->WorldRect().xMax(), 270 + 190, 1e-3);
}

TEST_F(LayoutTest, VerticalLayoutStacksRowsTopDownAndGrowsWithThem) {
    GameObject* list = Element("List", {300, 0}, {0, 200}, nullptr, {0.5f, 0.5f}, {0.5f, 0.5f});
    // With the pivot on the top edge, the list's top stays at y 680 while its height grows from 0
    // to 204, so the growth goes downwards.
    list->GetComponent<RectTransform>()->pivot = {0.5f, 1};
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->padding = {5, 5, 4, 4};
    group->spacing = 8;
    group->fitHeightToChildren = true;
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(Element("Row", {10, 60}, {}, list)->GetComponent<RectTransform>());
    Frame();
    const float top = 480 + 200;
    for (int i = 0; i < 3; ++i) {
        // A row of 60 and a gap of 8 make a step of 68, which puts the row tops at 676, 608 and
        // 540.
        EXPECT_NEAR(rows[i]->WorldRect().yMax(), top - 4 - i * 68, 1e-3) << i;
        EXPECT_NEAR(rows[i]->rect().width, 290, 1e-3) << i;  // the inner width
    }
    EXPECT_NEAR(list->GetComponent<RectTransform>()->rect().height, 4 + 3 * 60 + 2 * 8 + 4, 1e-3);
    // A row added later goes to the end; a hidden one takes no room.
    rows[1]->gameObject()->SetActive(false);
    auto* late = Element("Late", {10, 60}, {}, list)->GetComponent<RectTransform>();
    Frame();
    // With the middle row hidden, the late row is third among the visible ones and takes the slot
    // at 540 that the last row held before.
    EXPECT_NEAR(late->WorldRect().yMax(), top - 4 - 2 * 68, 1e-3);
}

}  // namespace
}  // namespace engine::ui::test
