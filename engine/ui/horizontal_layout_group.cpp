/*
 * Computes row positions for a layout group and fits rectangles to their content. LayoutChildren
 * gathers the participating children with their starting sizes, and both the group's
 * preferredWidth and its SetLayout build on that list, so measuring and placing agree on who takes
 * part. ContentSizeFitter then uses the group's or text's preferred size for its own rectangle.
 */
#include "engine/ui/horizontal_layout_group.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

struct Child {
    RectTransform* rt;
    float width, height;
};

// A LayoutElement wins over a Text, which wins over the current width. Zero counts as a real
// preference; only a negative value falls through.
float PreferredWidthOf(RectTransform* rt) {
    if (auto* le = rt->GetComponent<LayoutElement>(); le && le->preferredWidth >= 0)
        return le->preferredWidth;
    if (auto* t = rt->GetComponent<Text>()) return t->preferredWidth();
    return rt->rect().width;
}

float PreferredHeightOf(RectTransform* rt) {
    if (auto* le = rt->GetComponent<LayoutElement>(); le && le->preferredHeight >= 0)
        return le->preferredHeight;
    if (auto* t = rt->GetComponent<Text>()) return t->preferredHeight();
    return rt->rect().height;
}

std::vector<Child> LayoutChildren(const HorizontalLayoutGroup& g, bool controlW, bool controlH) {
    std::vector<Child> out;
    auto* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* go = t->GetChild(i)->gameObject();
        // Tests the child's own active flag, so an inactive parent does not empty the row.
        if (!go->activeSelf()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = go->GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        out.push_back({rt, controlW ? PreferredWidthOf(rt) : rt->rect().width,
                       controlH ? PreferredHeightOf(rt) : rt->rect().height});
    }
    if (g.reverseArrangement) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

float HorizontalLayoutGroup::preferredWidth() const {
    auto children = LayoutChildren(*this, childControlWidth, childControlHeight);
    float w = padding.left + padding.right;
    for (auto& c : children) w += c.width;
    if (children.size() > 1) w += spacing * static_cast<float>(children.size() - 1);
    return w;
}

void HorizontalLayoutGroup::SetLayout() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    auto children = LayoutChildren(*this, childControlWidth, childControlHeight);
    // Leaves before size() - 1 below, which would wrap around to a huge unsigned value for an
    // empty list.
    if (children.empty()) return;
    Rect r = self->rect();
    float innerW = r.width - padding.left - padding.right;
    float innerH = r.height - padding.top - padding.bottom;
    float used = spacing * static_cast<float>(children.size() - 1);
    for (auto& c : children) used += c.width;
    float spare = innerW - used;
    // Width 300 with padding 10 on both sides leaves 280. Children of 100 and 60 with spacing 20
    // use 180, so 100 is spare and each slot gains 50, giving 150 and 110. When the children
    // overflow, nothing shrinks and the row runs past the right padding.
    float slotExtra = childForceExpandWidth && spare > 0 ? spare / children.size() : 0;
    // Relies on TextAnchor being numbered row by row in threes: value 5 gives column 2 and row 1.
    int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    // Without expansion the whole row is aligned inside the padding.
    float x = padding.left;
    if (slotExtra == 0 && spare > 0) x += col == 1 ? spare / 2 : col == 2 ? spare : 0;
    for (auto& c : children) {
        float w = c.width, h = c.height;
        float slot = w + slotExtra;
        if (childControlWidth) w = slot;
        if (childControlHeight && childForceExpandHeight) h = innerH;
        float dx = slot - w;
        float cx = x + (col == 1 ? dx / 2 : col == 2 ? dx : 0);
        float dy = innerH - h;
        float top = padding.top + (row == 1 ? dy / 2 : row == 2 ? dy : 0);
        RectTransform* rt = c.rt;
        // Both anchors sit at the parent's top left, so sizeDelta is the actual size and y runs
        // negative downwards. With top 5, height 40 and pivot 0.5, the anchored y is -25.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->sizeDelta = {w, h};
        rt->SetAnchoredPosition({cx + w * rt->pivot.x, -(top + h * (1 - rt->pivot.y))});
        x += slot + spacing;
    }
}

void ContentSizeFitter::SetLayout() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    if (horizontalFit == FitMode::PreferredSize) {
        float w = rt->rect().width;
        // A layout group on the same object takes precedence over a text for the width; the height
        // below follows a text only.
        if (auto* g = GetComponent<HorizontalLayoutGroup>())
            w = g->preferredWidth();
        else if (auto* t = GetComponent<Text>())
            w = t->preferredWidth();
        rt->SetSizeWithCurrentAnchors(0, w);
    }
    if (verticalFit == FitMode::PreferredSize)
        if (auto* t = GetComponent<Text>()) rt->SetSizeWithCurrentAnchors(1, t->preferredHeight());
}

}  // namespace engine::ui
