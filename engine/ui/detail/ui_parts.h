#pragma once
// The interface components of an object, found once and reused while its component list stays
// the same: the per-frame layout and drawing walks would otherwise search every object's
// components for each kind, every frame.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class GameObject;
}

namespace engine::ui {
class Canvas;
class CanvasGroup;
class ContentSizeFitter;
class Graphic;
class HorizontalLayoutGroup;
class RectMask2D;
class RectTransform;
class VerticalLayoutGroup;
}  // namespace engine::ui

namespace engine::ui::detail {

struct UiParts {
    // As GetComponent / GetComponents would answer them (components marked for destruction left
    // out).
    RectTransform* rectTransform = nullptr;
    Canvas* canvas = nullptr;
    ContentSizeFitter* fitter = nullptr;
    HorizontalLayoutGroup* horizontal = nullptr;
    VerticalLayoutGroup* vertical = nullptr;
    RectMask2D* mask = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<CanvasGroup*> groups;

    // What the parts were found from: the object's and each component's life token, and which
    // components were marked for destruction.
    std::shared_ptr<bool> object;
    std::vector<std::shared_ptr<bool>> components;
    std::vector<bool> destroying;
};

// Valid until the next call on this thread.
const UiParts& PartsOf(const GameObject* go);

}  // namespace engine::ui::detail
