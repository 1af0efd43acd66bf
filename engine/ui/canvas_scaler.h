#pragma once
// CanvasScaler: sets its canvas's scaleFactor so a layout made for a reference resolution fits
// any screen.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{540, 960};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width, 1 the height, between blends them (logarithmically).
    float matchWidthOrHeight = 0;
    // Used by ConstantPixelSize.
    float scaleFactor = 1;
    float referencePixelsPerUnit = 100;

    // The scale factor for a target of this many pixels.
    float ComputeScaleFactor(Vector2 screenSize) const;
    // Applies the factor to the canvas on this object; called by the UI pass each frame.
    void Apply(Vector2 screenSize);
};

}  // namespace engine::ui
