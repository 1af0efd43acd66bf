/*
 * Turns a screen size into a scale factor and writes it to the Canvas on the same object. Apply
 * has to run before UpdateCanvasLayout, which divides the screen size by that factor.
 */
#include "engine/ui/canvas_scaler.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    // Keeps zero out of the divisions and the logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    float wx = screen.x / referenceResolution.x;
    float wy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(wx, wy);
        case ScreenMatchMode::Shrink:
            return std::max(wx, wy);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // A logarithmic blend keeps halving the width and doubling the height a wash at 0.5.
    float t = Mathf::Clamp01(matchWidthOrHeight);
    // With ratios 2 and 0.5 at t = 0.5 the logarithms 1 and -1 cancel to 0, giving a factor of 1;
    // a plain average would give 1.25.
    float logScale = std::log2(wx) * (1 - t) + std::log2(wy) * t;
    return std::pow(2.0f, logScale);
}

void CanvasScaler::Apply(Vector2 screenSize) {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas) return;
    canvas->scaleFactor = ComputeScaleFactor(screenSize);
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

}  // namespace engine::ui
