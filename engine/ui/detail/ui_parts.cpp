/*
 * Keeps, per thread and per object, the interface components found by one pass over the object's
 * component list. A lookup compares the stored life tokens and destruction marks with the object's
 * present ones and searches again only on a mismatch. Entries of dead objects are dropped in
 * occasional sweeps, started by an insertion that takes the map past its limit.
 */
#include "engine/ui/detail/ui_parts.h"

#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertical_layout_group.h"

namespace engine::ui::detail {
namespace {

bool Current(const UiParts& p, const GameObject* go) {
    // Life tokens, not addresses: a freed object's or component's memory may hold a new one.
    if (p.object != go->AliveToken()) return false;
    const auto& list = go->components();
    // The size must match first, since the loop below indexes both stored lists by the position in
    // the live one.
    if (list.size() != p.components.size()) return false;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->AliveToken() != p.components[i] ||
            list[i]->IsDestroyRequested() != p.destroying[i])
            return false;
    return true;
}

void Find(UiParts& p, const GameObject* go) {
    p = UiParts{};
    p.object = go->AliveToken();
    for (const auto& owned : go->components()) {
        Component* c = owned.get();
        p.components.push_back(c->AliveToken());
        p.destroying.push_back(c->IsDestroyRequested());
        // Tokens and marks are recorded before this skip, so the stored lists line up index by
        // index with components() when Current compares them.
        if (c->IsDestroyRequested()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c)) p.graphics.push_back(g);
        if (auto* cg = dynamic_cast<CanvasGroup*>(c)) p.groups.push_back(cg);
        // For the single pointers the first match in component order wins; graphics and groups
        // collect every match.
        if (auto* rt = dynamic_cast<RectTransform*>(c); rt && !p.rectTransform)
            p.rectTransform = rt;
        if (auto* cv = dynamic_cast<Canvas*>(c); cv && !p.canvas) p.canvas = cv;
        if (auto* f = dynamic_cast<ContentSizeFitter*>(c); f && !p.fitter) p.fitter = f;
        if (auto* h = dynamic_cast<HorizontalLayoutGroup*>(c); h && !p.horizontal) p.horizontal = h;
        if (auto* v = dynamic_cast<VerticalLayoutGroup*>(c); v && !p.vertical) p.vertical = v;
        if (auto* m = dynamic_cast<RectMask2D*>(c); m && !p.mask) p.mask = m;
    }
}

struct Cache {
    std::unordered_map<const GameObject*, UiParts> parts;
    size_t sweepAt = 1024;
};

}  // namespace

const UiParts& PartsOf(const GameObject* go) {
    static thread_local Cache cache;
    auto [it, added] = cache.parts.try_emplace(go);
    if (added || !Current(it->second, go)) Find(it->second, go);
    if (added && cache.parts.size() > cache.sweepAt) {
        // Forget objects that are gone (their tokens read false).
        const UiParts* keep = &it->second;
        std::erase_if(cache.parts, [&](const auto& entry) {
            return &entry.second != keep && !*entry.second.object;
        });
        // With 3000 entries left, the next sweep waits until there are more than 6000.
        cache.sweepAt = std::max<size_t>(1024, cache.parts.size() * 2);
        return *keep;
    }
    return it->second;
}

}  // namespace engine::ui::detail
