#pragma once
// An orthographic camera: it looks down the z axis at the x-y plane from its Transform's
// position and draws the renderers on its layers into its target (the screen when none).
//
// Screen points are pixels of the target with the origin at the bottom-left, y up.

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/render_math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

struct Ray {
    Vector3 origin;
    Vector3 direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    bool orthographic = true;    // perspective is drawn as orthographic
    float orthographicSize = 5;  // half the view's height in world units
    // Viewport as fractions of the target, origin bottom-left.
    Rect rect{0, 0, 1, 1};
    // Drawn into when set (owned elsewhere; reset it before the texture goes away).
    RenderTexture* targetTexture = nullptr;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor = Color::Black();
    // Cameras draw in increasing depth: a higher one draws over a lower one.
    float depth = 0;
    // Bit n draws the objects of layer n.
    int cullingMask = ~0;
    float nearClipPlane = 0.3f, farClipPlane = 1000.0f;

    // Applied to the camera's picture before it reaches the target, after the ImageEffect
    // components of its object. Empty: none.
    std::function<void(RenderTexture& source, RenderTexture& destination)> postProcess;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    // Draws this camera now, outside the frame's order.
    void Render();

    // The first enabled camera tagged "MainCamera" of the current world, else null.
    static Camera* main();
    static std::vector<Camera*> allCameras();

    // Target size in pixels and the viewport in target pixels (origin bottom-left).
    int pixelWidth() const;
    int pixelHeight() const;
    Rect pixelRect() const;
    float aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    // z of the result is the input's z (distance from the camera along its view).
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    // A ray from the near plane straight into the scene (+z) through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;

    // World (y up) to target pixels (y down), as the painter wants it.
    Matrix2D WorldToPixels() const;
    // Width and height of the target the camera draws into.
    Vector2Int TargetSize() const;
};

}  // namespace engine
