#pragma once
// Image: a sprite, or a plain (optionally rounded) panel of colour when it has none.

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    SpritePtr sprite;
    Type type = Type::Simple;
    // Fits the sprite inside the rectangle keeping its aspect ratio.
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0..1 of the rectangle shown from the origin side
    int fillOrigin = 0;    // 0 left/bottom, 1 right/top
    // Hits land only where the sprite's alpha is at least this; 0 accepts the whole rectangle.
    float alphaHitTestMinimumThreshold = 0;
    // Looks without a sprite: rounded corners and a soft drop shadow (local units).
    float cornerRadius = 0;
    float shadowSize = 0;
    Vector2 shadowOffset{0, -4};
    Color shadowColor{0, 0, 0, 0.35f};

    // Sets the rectangle to the sprite's pixel size.
    void SetNativeSize();
    // The part of the rectangle the sprite covers after preserveAspect and fill.
    Rect DrawRect() const;

    bool IsRaycastLocationValid(Vector2 screenPoint) const override;
    void Paint(Painter& painter, const PaintContext& context) const override;

private:
    Rect AspectRect(Rect r) const;
};

}  // namespace engine::ui
