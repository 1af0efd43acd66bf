/*
 * Scales an image of four-byte pixels into a rectangle of a target buffer, swapping red and blue
 * on request, and blackens the area around such a rectangle. Copy has Prepare build tables that
 * name the source columns and rows for each target pixel; CopyAll then clips the rectangle and
 * uses a plain copy, nearest sampling for whole scales, or bilinear mixing. The tables persist
 * between calls, so one FrameCopy must not serve two threads at once.
 */
#include "engine/window/frame_copy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace engine::window {
namespace {

constexpr bool kLittle = std::endian::native == std::endian::little;
// Bit positions, inside a pixel loaded as one 32-bit word, of its first, third and fourth byte.
constexpr int kByte0 = kLittle ? 0 : 24, kByte2 = kLittle ? 16 : 8;
constexpr std::uint32_t kByte3Mask = kLittle ? 0xFF000000u : 0x000000FFu;

// Copying through memcpy works at any alignment and keeps to the aliasing rules.
inline std::uint32_t Load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// RGBA bytes to BGRA bytes, opaque.
inline std::uint32_t SwapRedBlue(std::uint32_t v) {
    // On a little-endian machine the bytes 10 20 30 40 load as 0x40302010 and become 0xFF102030,
    // which is stored as 30 20 10 FF.
    const std::uint32_t first = (v >> kByte0) & 0xFF, third = (v >> kByte2) & 0xFF;
    return (v & ~((0xFFu << kByte0) | (0xFFu << kByte2))) | (first << kByte2) | (third << kByte0) |
           kByte3Mask;
}

template <PixelOrder Order>
inline std::uint32_t Out(std::uint32_t v) {
    // Only the Bgra path forces the fourth byte to 255; Rgba passes it through unchanged.
    if constexpr (Order == PixelOrder::Bgra)
        return SwapRedBlue(v);
    else
        return v;
}

// The four channels of two pixels mixed in two lanes at once: weight `w` (0..256) of `q`.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    // The weights add up to 256, so a lane holds at most 255 * 256 = 65280 and never carries into
    // its neighbour. Mixing 100 and 200 with w = 64 gives (100 * 192 + 200 * 64) >> 8 = 125.
    const std::uint32_t iw = 256 - w;
    const std::uint32_t even =
        (((p & 0x00FF00FFu) * iw + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // These channels were shifted down before multiplying, so the products already stand in their
    // final place and only need masking.
    const std::uint32_t odd =
        (((p >> 8) & 0x00FF00FFu) * iw + ((q >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return even | odd;
}

template <PixelOrder Order>
void CopyRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, int count) {
    if constexpr (Order == PixelOrder::Rgba) {
        std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    } else {
        for (int i = 0; i < count; ++i) Store(dst + 4 * i, SwapRedBlue(Load(src + 4 * i)));
    }
}

template <PixelOrder Order>
void NearestRow(const std::uint8_t* __restrict src, const int* __restrict xs,
                std::uint8_t* __restrict dst, int count) {
    for (int i = 0; i < count; ++i) Store(dst + 4 * i, Out<Order>(Load(src + 4 * xs[i])));
}

template <PixelOrder Order>
void BilinearRow(const std::uint8_t* __restrict row0, const std::uint8_t* __restrict row1,
                 std::uint32_t wy, const int* __restrict x0, const int* __restrict x1,
                 const std::uint16_t* __restrict wx, std::uint8_t* __restrict dst, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t top = Mix(Load(row0 + 4 * x0[i]), Load(row0 + 4 * x1[i]), wx[i]);
        const std::uint32_t bottom = Mix(Load(row1 + 4 * x0[i]), Load(row1 + 4 * x1[i]), wx[i]);
        Store(dst + 4 * i, Out<Order>(Mix(top, bottom, wy)));
    }
}

// Source samples for `count` target pixels spread over `size` source pixels: the pixel whose
// centre is nearest (`first`) and, for bilinear sampling, its neighbour and the neighbour's weight.
void Samples(int size, int count, bool nearest, std::vector<int>& first, std::vector<int>& second,
             std::vector<std::uint16_t>& weight) {
    first.resize(count), second.resize(count), weight.resize(count);
    const double step = static_cast<double>(size) / count;
    for (int i = 0; i < count; ++i) {
        // Centres are mapped, not edges. Two source pixels over four targets give step 0.5 and
        // centres 0.25, 0.75, 1.25 and 1.75, so nearest sampling picks 0, 0, 1, 1.
        const double centre = (i + 0.5) * step;
        if (nearest) {
            first[i] = second[i] = std::min(size - 1, static_cast<int>(centre));
            weight[i] = 0;
            continue;
        }
        // Positions count from the first source pixel's centre, hence the half. In the same
        // example they are 0, 0.25, 0.75 and 1, with weights 0, 64, 192 and 0. The clamp keeps
        // both neighbours inside the image. A weight can round up to 256, which Mix accepts but a
        // byte couldn't hold.
        const double at = std::clamp(centre - 0.5, 0.0, static_cast<double>(size - 1));
        const int lo = static_cast<int>(at);
        first[i] = lo;
        second[i] = std::min(lo + 1, size - 1);
        weight[i] = static_cast<std::uint16_t>(std::lround((at - lo) * 256));
    }
}

template <PixelOrder Order>
void CopyAll(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstPitch,
             int dstWidth, int dstHeight, const PixelRect& to, const std::vector<int>& x0,
             const std::vector<int>& x1, const std::vector<int>& y0, const std::vector<int>& y1,
             const std::vector<std::uint16_t>& wx, const std::vector<std::uint16_t>& wy) {
    const int left = std::max(0, to.x), right = std::min(dstWidth, to.x + to.w);
    const int top = std::max(0, to.y), bottom = std::min(dstHeight, to.y + to.h);
    if (left >= right || top >= bottom) return;
    // The tables start at the rectangle's own left edge, so columns cut off there must be skipped:
    // x = -10 with width 100 on a wide target gives left 0, skip 10 and count 90.
    const int count = right - left, skip = left - to.x;
    const size_t srcPitch = static_cast<size_t>(srcWidth) * 4;
    const bool oneToOne = to.w == srcWidth && to.h == srcHeight;
    const bool whole = IsWholeScale(to, srcWidth, srcHeight);
    int lastRow = -1;  // the source row the previous target row showed (nearest sampling)
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* out = dst + static_cast<size_t>(y) * dstPitch + static_cast<size_t>(left) * 4;
        const int row = y - to.y;
        if (oneToOne) {
            CopyRow<Order>(src + row * srcPitch + static_cast<size_t>(skip) * 4, out, count);
        } else if (whole) {
            // Enlarging repeats source rows, and a repeat is copied from the finished target row
            // above. Since lastRow starts at -1, the first visible row is always sampled and
            // nothing before it is read.
            if (y0[row] == lastRow)
                std::memcpy(out, out - dstPitch, static_cast<size_t>(count) * 4);
            else
                NearestRow<Order>(src + y0[row] * srcPitch, x0.data() + skip, out, count);
            lastRow = y0[row];
        } else {
            BilinearRow<Order>(src + y0[row] * srcPitch, src + y1[row] * srcPitch, wy[row],
                               x0.data() + skip, x1.data() + skip, wx.data() + skip, out, count);
        }
    }
    (void)srcHeight;
}

}  // namespace

void FrameCopy::Prepare(int srcWidth, int srcHeight, const PixelRect& to) {
    // The pixel order isn't compared, because the tables hold only positions and weights.
    if (srcWidth == srcWidth_ && srcHeight == srcHeight_ && to == to_) return;
    srcWidth_ = srcWidth, srcHeight_ = srcHeight, to_ = to;
    // Has to be the same test as in CopyAll, whose bilinear branch needs the second neighbours and
    // weights that nearest tables don't carry.
    const bool nearest = IsWholeScale(to, srcWidth, srcHeight);
    Samples(srcWidth, to.w, nearest, x0_, x1_, wx_);
    Samples(srcHeight, to.h, nearest, y0_, y1_, wy_);
}

void FrameCopy::Copy(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                     int dstPitch, int dstWidth, int dstHeight, const PixelRect& to,
                     PixelOrder order) {
    // Positive sizes also keep Samples from dividing by zero and its clamp range from turning
    // inside out.
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || to.w <= 0 || to.h <= 0) return;
    Prepare(srcWidth, srcHeight, to);
    if (order == PixelOrder::Rgba)
        CopyAll<PixelOrder::Rgba>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, to,
                                  x0_, x1_, y0_, y1_, wx_, wy_);
    else
        CopyAll<PixelOrder::Bgra>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, to,
                                  x0_, x1_, y0_, y1_, wx_, wy_);
}

void ClearOutside(std::uint8_t* dst, int dstPitch, int dstWidth, int dstHeight,
                  const PixelRect& keep) {
    // The fourth byte is alpha in both pixel orders, so this one word is opaque black for either.
    const std::uint32_t black = kByte3Mask;
    const int left = std::clamp(keep.x, 0, dstWidth),
              right = std::clamp(keep.x + keep.w, left, dstWidth);
    const int top = std::clamp(keep.y, 0, dstHeight),
              bottom = std::clamp(keep.y + keep.h, top, dstHeight);
    for (int y = 0; y < dstHeight; ++y) {
        std::uint8_t* row = dst + static_cast<size_t>(y) * dstPitch;
        // In a bar row `a` covers the full width and the second loop has nothing left. Other rows
        // get two strips: on a target 100 wide, keeping x 20 with width 60 blackens 0 to 19 and 80
        // to 99.
        const bool bar = y < top || y >= bottom || left == right;
        const int a = bar ? dstWidth : left, b = bar ? dstWidth : right;
        for (int x = 0; x < a; ++x) Store(row + 4 * x, black);
        for (int x = b; x < dstWidth; ++x) Store(row + 4 * x, black);
    }
}

}  // namespace engine::window
