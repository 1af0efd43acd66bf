/*
 * Stacks child rectangles downwards from the group's top edge. Rows picks the children that take
 * part, and both the height sum and the placement use it, so they agree on what counts as a row.
 * SetLayout may first resize the group to that sum.
 */
#include "engine/ui/vertical_layout_group.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

std::vector<RectTransform*> Rows(const Component& group) {
    std::vector<RectTransform*> out;
    auto* t = group.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* go = t->GetChild(i)->gameObject();
        if (!go->activeSelf()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = go->GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

}  // namespace

float VerticalLayoutGroup::preferredHeight() const {
    auto rows = Rows(*this);
    float h = padding.top + padding.bottom;
    for (auto* rt : rows) h += rt->rect().height;
    // Without the test, an empty list would make the unsigned size() - 1 wrap round.
    if (rows.size() > 1) h += spacing * static_cast<float>(rows.size() - 1);
    return h;
}

void VerticalLayoutGroup::SetLayout() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    if (fitHeightToChildren) {
        self->SetSizeWithCurrentAnchors(1, preferredHeight());
        self->UpdateLayout();
    }
    Rect r = self->rect();
    float innerW = r.width - padding.left - padding.right;
    float y = padding.top;
    for (RectTransform* rt : Rows(*this)) {
        float h = rt->rect().height;
        float w = childControlWidth ? innerW : rt->rect().width;
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->sizeDelta = {w, h};
        // Offsets run down from the top-left anchor to the pivot. With top padding 10, height 40
        // and pivot y 0.5, the first row sits at -(10 + 20) = -30; with spacing 5 the next starts
        // at 55.
        rt->SetAnchoredPosition({padding.left + w * rt->pivot.x, -(y + h * (1 - rt->pivot.y))});
        y += h + spacing;
    }
}

}  // namespace engine::ui
