#include "engine/ui/canvas.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/render_texture.h"
#include "engine/ui/detail/ui_parts.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

// The world's enabled canvases (OnEnable to OnDisable), so finding the root canvases each
// frame does not search every object. `ordered` is the same canvases in the world's object
// order, rebuilt when a canvas joins or leaves or its object changes scene.
struct CanvasRegistry {
    std::vector<Canvas*> enabled;
    std::vector<std::pair<Canvas*, const Scene*>> ordered;
    bool dirty = true;

    void Order(World& world) {
        std::unordered_set<GameObject*> objects;
        for (auto* c : enabled) objects.insert(c->gameObject());
        std::unordered_set<Canvas*> members(enabled.begin(), enabled.end());
        ordered.clear();
        world.ForEachObject([&](GameObject* go) {
            if (!objects.contains(go)) return;
            for (auto* c : go->GetComponents<Canvas>())
                if (members.contains(c)) ordered.emplace_back(c, go->scene());
        });
        dirty = false;
    }
    bool Moved() const {
        for (auto& [c, scene] : ordered)
            if (c->gameObject()->scene() != scene) return true;
        return false;
    }
};

CanvasRegistry& Registry(World& world) {
    if (auto* r = world.GetService<CanvasRegistry>()) return *r;
    return world.EmplaceService<CanvasRegistry>();
}

}  // namespace

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    auto& r = Registry(world());
    r.enabled.push_back(this);
    r.dirty = true;
}

void Canvas::OnDisable() {
    auto* r = world().GetService<CanvasRegistry>();
    if (!r) return;
    std::erase(r->enabled, this);
    r->dirty = true;
}

RectTransform* Canvas::rectTransform() const {
    return GetComponent<RectTransform>();
}

RenderTexture* Canvas::targetTexture() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay || !worldCamera) return nullptr;
    return worldCamera->targetTexture();
}

Vector2Int Canvas::targetSize() const {
    if (auto* t = targetTexture()) return {t->width(), t->height()};
    return {0, 0};  // the screen: the UI system knows its size
}

Matrix2D Canvas::WorldToPixels() const {
    if (renderMode == RenderMode::WorldSpace && worldCamera) return worldCamera->WorldToPixels();
    return Matrix2D::Identity();
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (auto* t = transform()->parent(); t; t = t->parent())
        if (auto* c = detail::PartsOf(t->gameObject()).canvas; c && c->enabled()) root = c;
    return root;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

void Canvas::UpdateCanvasLayout(Vector2Int screenSize) {
    auto* rt = rectTransform();
    if (!rt) return;
    if (renderMode == RenderMode::WorldSpace) {
        // Placed in the scene like any object; its own size delta is its size.
        rt->SetRootRect(rt->sizeDelta);
        return;
    }
    float s = scaleFactor > 0 ? scaleFactor : 1;
    Vector2 pixels{static_cast<float>(screenSize.x), static_cast<float>(screenSize.y)};
    rt->SetRootRect(pixels / s);
    Vector2 pivotPixel{pixels.x * rt->pivot.x, pixels.y * rt->pivot.y};
    transform()->localRotation = Quaternion::Identity();
    transform()->localScale = Vector3{s, s, 1};
    transform()->SetPosition(Vector3{pivotPixel.x, pivotPixel.y, 0});
}

std::vector<Canvas*> Canvas::ActiveRootCanvases(World& world) {
    std::vector<Canvas*> out;
    auto* r = world.GetService<CanvasRegistry>();
    if (!r) return out;
    if (r->dirty || r->Moved()) r->Order(world);
    // As a search of the objects would see them: marked-for-destruction ones already gone.
    for (auto& [c, scene] : r->ordered)
        if (!c->IsDestroyRequested() && !c->gameObject()->IsDestroyRequested() && c->enabled() &&
            c->gameObject()->activeInHierarchy() && c->isRootCanvas())
            out.push_back(c);
    // Overlays come last: they sit on top of whatever cameras drew.
    auto key = [](Canvas* c) {
        return std::pair{c->renderMode == RenderMode::ScreenSpaceOverlay ? 1 : 0, c->sortingOrder};
    };
    std::stable_sort(out.begin(), out.end(), [&](Canvas* a, Canvas* b) { return key(a) < key(b); });
    return out;
}

}  // namespace engine::ui
