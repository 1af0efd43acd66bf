#pragma once
// The arithmetic of a capture: which block of the full-screen grab becomes the picture, and
// the picture's file name.

#include <chrono>
#include <string>

#include "engine/render/texture2d.h"

namespace game {

struct CropBlock {
    int x = 0, y = 0;           // column and row (from the bottom) in the grab
    int width = 0, height = 0;  // picture size
    bool operator==(const CropBlock&) const = default;
};

// The kept part is horizontally centred and reaches the top of the screen:
// w = trunc(fw·W), h = trunc(fh·H), x = (grabWidth − w) / 2, y = trunc((1 − fh)·H).
// Fractions outside (0, 1] are brought into it (logged), so the block always lies inside.
CropBlock ComputeCropBlock(int screenWidth, int screenHeight, int grabWidth, float widthFraction,
                           float heightFraction);

// The block of `grab` as a texture of its own. The whole grab shares its pixels (no copy).
engine::Texture2DPtr CropTexture(const engine::Texture2D& grab, const CropBlock& block);

// "Sparkler_yyyy-MM-dd-HHmmssfff.png" in local time.
std::string ScreenShotFileName(std::chrono::system_clock::time_point when);
// "Sparkler_yyyy-MM-dd-HH-mm-ss.png" in local time (the camera-render variant's pattern).
std::string ScreenShotFileNameSeconds(std::chrono::system_clock::time_point when);

}  // namespace game
