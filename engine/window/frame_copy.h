#pragma once
// Copies the RGBA framebuffer into a window's own pixels (a window surface), scaled to where
// the letterbox puts it and put into the surface's byte order in the same pass. Whole-number
// scales (and 1:1) copy nearest pixels so the picture stays crisp; other scales are bilinear so
// text does not shimmer. Pure memory work, so it is tested without a display.

#include <cstdint>
#include <vector>

#include "engine/window/letterbox.h"

namespace engine::window {

// The byte order of a 32-bit destination pixel: R,G,B,A (the framebuffer's own) or B,G,R,A
// (X11's and most desktops' window pixels). The fourth byte of a BGRA copy is set opaque.
enum class PixelOrder { Rgba, Bgra };

class FrameCopy {
public:
    // Writes the `srcWidth` x `srcHeight` RGBA pixels (rows top first, tightly packed) into the
    // rectangle `to` of `dst` (rows `dstPitch` bytes apart). Parts of `to` outside
    // `dstWidth` x `dstHeight` are not written.
    void Copy(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstPitch,
              int dstWidth, int dstHeight, const PixelRect& to, PixelOrder order);

private:
    void Prepare(int srcWidth, int srcHeight, const PixelRect& to);

    // Sampling tables for the current source size and target rectangle.
    int srcWidth_ = 0, srcHeight_ = 0;
    PixelRect to_;
    std::vector<int> x0_, x1_, y0_, y1_;  // source columns/rows each target one reads
    std::vector<std::uint16_t> wx_, wy_;  // weight of the second sample, 0..256
};

// Sets the pixels of `dst` (32-bit, `dstPitch` bytes a row) outside `keep` to opaque black.
void ClearOutside(std::uint8_t* dst, int dstPitch, int dstWidth, int dstHeight,
                  const PixelRect& keep);

}  // namespace engine::window
