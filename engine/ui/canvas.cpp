#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/render_texture.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Canvas::rectTransform() const { return GetComponent<RectTransform>(); }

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
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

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
    for (auto* c : world.FindObjectsOfType<Canvas>())
        if (c->enabled() && c->isRootCanvas()) out.push_back(c);
    // Overlays come last: they sit on top of whatever cameras drew.
    auto key = [](Canvas* c) {
        return std::pair{c->renderMode == RenderMode::ScreenSpaceOverlay ? 1 : 0, c->sortingOrder};
    };
    std::stable_sort(out.begin(), out.end(), [&](Canvas* a, Canvas* b) { return key(a) < key(b); });
    return out;
}

}  // namespace engine::ui
