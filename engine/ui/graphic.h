#pragma once
// Graphic: the base of every drawn interface element (images, texts). It owns the element's
// colour and whether pointer hits land on it; the UI pass asks it to emit draw commands.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/render_math.h"

namespace engine {
class Painter;
}

namespace engine::ui {

class Canvas;
class RectTransform;

// What drawing an element needs besides its own state.
struct PaintContext {
    float groupAlpha = 1;  // canvas-group opacity (the painter's opacity already holds it)
    float pixelScale = 1;  // target pixels per local unit, for crisp hairlines
};

// A component beside a graphic that can veto pointer hits on it (the "hit filter").
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // `screenPoint` in target pixels, y up.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const = 0;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    // Whether pointer hits can land on this element.
    bool raycastTarget = true;

    void Awake() override;

    RectTransform* rectTransform() const;
    // The nearest canvas above (or on) this object.
    Canvas* canvas() const;

    // The state tint a Selectable applies over `color` (white when none). Fades over `duration`
    // seconds of real time when it is above 0.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true,
                        bool useAlpha = true);
    Color tintColor() const { return tint_; }
    // Advances a running cross-fade; the UI pass calls it once a frame.
    void TickTint(float dt, float unscaledDt);

    // The colour drawing uses: color × tint (the group opacity is the painter's).
    Color DrawColor() const;

    // True when a pointer at `screenPoint` hits this element: active, a raycast target, the
    // point inside the rectangle, and every filter on the object accepting it.
    bool Raycast(Vector2 screenPoint) const;
    // Per-graphic hit test inside the rectangle (images test their alpha threshold).
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const { return true; }

    // Draws the element in its local units (the painter's transform maps them to pixels, y up).
    // Reads state only.
    virtual void Paint(Painter& painter, const PaintContext& context) const = 0;
    // Local units to canvas world units.
    Matrix2D LocalToWorld() const;

    // Target pixels (y up) back into this element's local units.
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;

private:
    Color tint_ = Color::White();
    Color tintFrom_ = Color::White();
    Color tintTo_ = Color::White();
    float tintDuration_ = 0;
    float tintElapsed_ = 0;
    bool tintIgnoreTimeScale_ = true;
};

}  // namespace engine::ui
