/*
 * Works out which block of a screen grab is kept, cuts that block into a texture and builds
 * time-stamped picture names. ComputeCropBlock yields the block that CropTexture takes, with rows
 * counted from the bottom in both. No state is kept between calls.
 */
#include "game/capture/screen_shot_crop.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/core/log.h"

namespace game {

namespace {

// NaN fails both comparisons, so it reaches the fallback without a test of its own.
float SaneFraction(float fraction, const char* name) {
    if (fraction > 0 && fraction <= 1) return fraction;
    const float fixed = 1.0f;  // too large, zero, negative or NaN: keep the whole side
    engine::Log::Warning(std::string("SNSManager: ") + name + " " + std::to_string(fraction) +
                         " is outside (0, 1]; using " + std::to_string(fixed));
    return fixed;
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's struct, while std::localtime returns a shared one that
    // another thread could overwrite.
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

CropBlock ComputeCropBlock(int screenWidth, int screenHeight, int grabWidth, float widthFraction,
                           float heightFraction) {
    float fw = SaneFraction(widthFraction, "Screenshot_Width");
    float fh = SaneFraction(heightFraction, "Screenshot_Height");
    CropBlock block;
    // Truncation can reach 0 for a tiny fraction (0.0005 of 1080 is 0.54), so the size is held at
    // one pixel or more.
    block.width = std::max(static_cast<int>(fw * screenWidth), 1);
    block.height = std::max(static_cast<int>(fh * screenHeight), 1);
    // With a 1920x1080 screen, a grab 1920 wide and fractions 0.5 and 0.75, the block is 960x810
    // at x = 480, y = 270, and 270 + 810 meets the top edge.
    block.x = (grabWidth - block.width) / 2;
    block.y = static_cast<int>((1 - fh) * screenHeight);
    return block;
}

engine::Texture2DPtr CropTexture(const engine::Texture2D& grab, const CropBlock& block) {
    auto picture = std::make_shared<engine::Texture2D>();
    if (block.x == 0 && block.y == 0 && block.width == grab.width() &&
        block.height == grab.height()) {
        picture->MutablePixels() = grab.Pixels();
        return picture;
    }
    picture->Reinitialize(block.width, block.height);
    engine::Color32* out = picture->MutablePixels().MutableData();
    const engine::Color32* in = grab.Data();
    // Rows or columns of the block outside the grab stay transparent.
    int x0 = std::max(block.x, 0), x1 = std::min(block.x + block.width, grab.width());
    for (int j = 0; j < block.height; ++j) {
        int row = block.y + j;
        // When x1 <= x0 no column overlaps the grab, and the copy below would get a reversed
        // range.
        if (row < 0 || row >= grab.height() || x1 <= x0) continue;
        // The target is shifted by the columns clipped on the left. A block 6 wide at x = -1 over
        // a grab 4 wide has x0 = 0 and x1 = 4, so grab columns 0 to 3 land in picture columns 1 to
        // 4.
        std::copy(in + static_cast<size_t>(row) * grab.width() + x0,
                  in + static_cast<size_t>(row) * grab.width() + x1,
                  out + static_cast<size_t>(j) * block.width + (x0 - block.x));
    }
    picture->MarkChanged();
    return picture;
}

std::string ScreenShotFileName(std::chrono::system_clock::time_point when) {
    std::tm t = LocalTime(when);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    // The remainder is negative for times before the epoch; -250 becomes 750, which keeps the
    // field at three digits.
    if (ms < 0) ms += 1000;
    char text[64];
    std::snprintf(text, sizeof text, "Sparkler_%04d-%02d-%02d-%02d%02d%02d%03d.png",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// Nothing finer than a second enters the name, so two calls within one second give the same one.
std::string ScreenShotFileNameSeconds(std::chrono::system_clock::time_point when) {
    std::tm t = LocalTime(when);
    char text[64];
    std::snprintf(text, sizeof text, "Sparkler_%04d-%02d-%02d-%02d-%02d-%02d.png", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace game
