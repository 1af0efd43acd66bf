#pragma once
// Canvas: the root of a tree of interface elements and the unit the UI pass draws and hit-tests.
//
// Screen-space canvases span their target (the screen or a camera's target texture); their
// world units are the target's pixels, y up from the bottom-left corner. A world-space canvas
// is placed in the scene by its Transform and drawn through a camera's projection.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_math.h"

namespace engine {
class RenderTexture;
}

namespace engine::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// What a camera-bound or world-space canvas needs from a camera: where it draws and how world
// points land on its target. Orthographic cameras make this an affine map.
class ICanvasCamera {
public:
    virtual ~ICanvasCamera() = default;
    // The picture the camera draws into; null for the screen.
    virtual RenderTexture* targetTexture() const = 0;
    // World xy to target pixels (y up from the bottom-left corner).
    virtual Matrix2D WorldToPixels() const = 0;
};

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher orders draw later (on top) and are hit first.
    int sortingOrder = 0;
    // Canvas units per target pixel inverse: 2 makes every element twice as large on screen.
    // A CanvasScaler on the same object sets it every frame.
    float scaleFactor = 1;
    // Ratio between sprite pixels and canvas units for images (the pixels-per-unit reference).
    float referencePixelsPerUnit = 100;
    // For ScreenSpaceCamera and WorldSpace. Not owned; must outlive the canvas or be reset.
    ICanvasCamera* worldCamera = nullptr;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    RectTransform* rectTransform() const;
    // The pixel size of the picture this canvas draws into.
    Vector2Int targetSize() const;
    RenderTexture* targetTexture() const;
    // World units to target pixels (y up).
    Matrix2D WorldToPixels() const;
    // A canvas inside another canvas draws as part of its parent, not on its own.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;

    // Sizes the root rectangle to the target and lays out every element below it.
    void UpdateCanvasLayout(Vector2Int screenSize);

    // Active, enabled root canvases of the world, in drawing order: camera and world canvases,
    // then overlays, each by sortingOrder (lowest first; equal orders keep creation order).
    static std::vector<Canvas*> ActiveRootCanvases(World& world);
};

}  // namespace engine::ui
