/*
 * Rebuilds a UI object and its descendants under a new parent, field by field. CopyTemplate starts
 * the recursion in CopyTree, which creates one object per source node, copies its transform, has
 * CopyComponents rebuild the supported components and then descends into the children. A component
 * type or field not listed here does not reach the copy, so a template that starts to rely on one
 * needs a matching line.
 */
#include "game/capture/result/thumbnail_template.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {
namespace {

namespace ui = engine::ui;

// Covers the fields that images and texts both inherit from Graphic; the caller copies what is
// specific to its own type.
void CopyGraphic(const ui::Graphic& from, ui::Graphic& to) {
    to.color = from.color;
    to.raycastTarget = from.raycastTarget;
    to.SetEnabled(from.enabled());
}

// Expects `to` to be freshly created: components are added without checking for one already there.
// Types absent from `from` are skipped.
void CopyComponents(const engine::GameObject& from, engine::GameObject& to) {
    if (auto* r = from.GetComponent<ui::RectTransform>()) {
        auto* c = to.AddComponent<ui::RectTransform>();
        c->anchorMin = r->anchorMin;
        c->anchorMax = r->anchorMax;
        c->pivot = r->pivot;
        c->sizeDelta = r->sizeDelta;
        // Set after the anchors, pivot and size, which are what the position is measured against.
        c->SetAnchoredPosition(r->anchoredPosition());
    }
    if (auto* i = from.GetComponent<ui::Image>()) {
        auto* c = to.AddComponent<ui::Image>();
        CopyGraphic(*i, *c);
        c->sprite = i->sprite;
        c->type = i->type;
        c->preserveAspect = i->preserveAspect;
        c->fillMethod = i->fillMethod;
        c->fillAmount = i->fillAmount;
        c->fillOrigin = i->fillOrigin;
        c->alphaHitTestMinimumThreshold = i->alphaHitTestMinimumThreshold;
        c->cornerRadius = i->cornerRadius;
        c->shadowSize = i->shadowSize;
        c->shadowOffset = i->shadowOffset;
        c->shadowColor = i->shadowColor;
    }
    if (auto* t = from.GetComponent<ui::Text>()) {
        auto* c = to.AddComponent<ui::Text>();
        CopyGraphic(*t, *c);
        c->text = t->text;
        c->font = t->font;
        c->fontSize = t->fontSize;
        c->fontStyle = t->fontStyle;
        c->alignment = t->alignment;
        c->horizontalOverflow = t->horizontalOverflow;
        c->verticalOverflow = t->verticalOverflow;
        c->lineSpacing = t->lineSpacing;
        c->resizeTextForBestFit = t->resizeTextForBestFit;
        c->resizeTextMinSize = t->resizeTextMinSize;
        c->shadowColor = t->shadowColor;
        c->shadowOffset = t->shadowOffset;
    }
    // Appearance and the interactable state carry over, but no click handler is copied, so code
    // that wants the copy to react has to bind its own.
    if (auto* b = from.GetComponent<ui::Button>()) {
        auto* c = to.AddComponent<ui::Button>();
        c->transition = b->transition;
        c->colors = b->colors;
        c->SetInteractable(b->interactable());
    }
    if (auto* l = from.GetComponent<ui::LayoutElement>()) {
        auto* c = to.AddComponent<ui::LayoutElement>();
        c->ignoreLayout = l->ignoreLayout;
        c->preferredWidth = l->preferredWidth;
        c->preferredHeight = l->preferredHeight;
        c->flexibleWidth = l->flexibleWidth;
        c->flexibleHeight = l->flexibleHeight;
    }
    if (auto* g = from.GetComponent<ui::CanvasGroup>()) {
        auto* c = to.AddComponent<ui::CanvasGroup>();
        c->alpha = g->alpha;
        c->interactable = g->interactable;
        c->blocksRaycasts = g->blocksRaycasts;
        c->ignoreParentGroups = g->ignoreParentGroups;
    }
}

// A node gets its components before its children are created under it. `parent` must not lie
// inside `source`, or the walk would meet its own copy among the children. `root` marks the
// outermost call.
engine::GameObject* CopyTree(const engine::GameObject& source, engine::Transform* parent,
                             bool root) {
    engine::GameObject* copy = source.world().CreateGameObject(source.name, parent);
    copy->tag = source.tag;
    copy->layer = source.layer;
    copy->transform()->localPosition = source.transform()->localPosition;
    copy->transform()->localRotation = source.transform()->localRotation;
    copy->transform()->localScale = source.transform()->localScale;
    CopyComponents(source, *copy);
    for (engine::Transform* child : source.transform()->children())
        CopyTree(*child->gameObject(), copy->transform(), false);
    // Uses each child's own flag, not its effective state, which would be inactive for everything
    // under a hidden template. A hidden template with one hidden child thus gives a visible copy
    // in which that child is still hidden.
    if (!root) copy->SetActive(source.activeSelf());
    return copy;
}

}  // namespace

engine::GameObject* CopyTemplate(const engine::GameObject& source, engine::Transform* parent) {
    return CopyTree(source, parent, true);
}

}  // namespace game
