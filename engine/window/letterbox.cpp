/*
 * Fits one rectangle inside another and maps points back through that fit, using only its
 * arguments and no stored state. The rectangle FitLetterbox returns is what IsWholeScale and
 * WindowToFramebuffer take as `shown`.
 */
#include "engine/window/letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine::window {

PixelRect FitLetterbox(int outputWidth, int outputHeight, int framebufferWidth,
                       int framebufferHeight) {
    if (outputWidth <= 0 || outputHeight <= 0 || framebufferWidth <= 0 || framebufferHeight <= 0)
        return {};
    // Compare aspect ratios in integers so an exact fit has no one-pixel bar.
    const long long wideness = static_cast<long long>(outputWidth) * framebufferHeight;
    const long long tallness = static_cast<long long>(outputHeight) * framebufferWidth;
    PixelRect r;
    // A 540x960 picture in a 1080x1080 output compares 1036800 with 583200, so height fills and
    // width is 1080 * 540 / 960 = 607, rounded down so it cannot exceed the output; x becomes 236.
    if (wideness >= tallness) {  // output wider than the picture: bars left and right
        r.h = outputHeight;
        r.w = static_cast<int>(static_cast<long long>(outputHeight) * framebufferWidth /
                               framebufferHeight);
    } else {
        r.w = outputWidth;
        r.h = static_cast<int>(static_cast<long long>(outputWidth) * framebufferHeight /
                               framebufferWidth);
    }
    r.x = (outputWidth - r.w) / 2;
    r.y = (outputHeight - r.h) / 2;
    return r;
}

PixelRect FitWindowToDisplay(int width, int height, int areaWidth, int areaHeight) {
    PixelRect r{0, 0, width, height};
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return r;
    if (width <= areaWidth && height <= areaHeight) return r;
    // The smaller ratio satisfies both limits. 540x960 in 1280x680 scales by 680/960, giving a
    // width of 382 after rounding down.
    const double scale =
        std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
    r.w = std::max(1, static_cast<int>(std::floor(width * scale)));
    r.h = std::max(1, static_cast<int>(std::floor(height * scale)));
    return r;
}

bool IsWholeScale(const PixelRect& shown, int framebufferWidth, int framebufferHeight) {
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return false;
    return shown.w % framebufferWidth == 0 && shown.h % framebufferHeight == 0 &&
           shown.w / framebufferWidth == shown.h / framebufferHeight;
}

Vector2 WindowToFramebuffer(Vector2 windowPoint, float outputScale, const PixelRect& shown,
                            int framebufferWidth, int framebufferHeight) {
    if (shown.w <= 0 || shown.h <= 0) return {};
    const float px = windowPoint.x * outputScale, py = windowPoint.y * outputScale;
    // Removing the bar offset before scaling keeps the bars out of the mapping. With `shown` {100,
    // 0, 540, 960}, a 540x960 framebuffer and outputScale 2, point (185, 120) becomes pixel (370,
    // 240), then x = 270 and, flipped, y = 720.
    float x = (px - shown.x) * framebufferWidth / shown.w;
    float yDown = (py - shown.y) * framebufferHeight / shown.h;
    x = std::clamp(x, 0.0f, static_cast<float>(framebufferWidth));
    yDown = std::clamp(yDown, 0.0f, static_cast<float>(framebufferHeight));
    return {x, framebufferHeight - yDown};
}

}  // namespace engine::window
