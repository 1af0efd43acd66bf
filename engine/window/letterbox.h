#pragma once
// Where the framebuffer sits inside a window of another shape, and how a point of the window
// maps back into framebuffer pixels. Pure arithmetic, so it is tested without a display.

#include "engine/core/math.h"

namespace engine::window {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;  // top-left origin, y down
    bool operator==(const PixelRect&) const = default;
};

// The largest rectangle of the framebuffer's shape centred in the output (bars on two sides).
PixelRect FitLetterbox(int outputWidth, int outputHeight, int framebufferWidth,
                       int framebufferHeight);

// A window of `width` x `height` made to fit a display area, keeping its shape: unchanged when
// it fits, else scaled down until it does (never below 1x1).
PixelRect FitWindowToDisplay(int width, int height, int areaWidth, int areaHeight);

// True when the framebuffer is shown at a whole-number scale (drawn with nearest sampling).
bool IsWholeScale(const PixelRect& shown, int framebufferWidth, int framebufferHeight);

// A point of the window (window units, y down) as framebuffer pixels with y up, the engine's
// screen convention. `outputScale` is output pixels per window unit (2 on a high-density
// display). Points on the bars clamp to the framebuffer's edge.
Vector2 WindowToFramebuffer(Vector2 windowPoint, float outputScale, const PixelRect& shown,
                            int framebufferWidth, int framebufferHeight);

}  // namespace engine::window
