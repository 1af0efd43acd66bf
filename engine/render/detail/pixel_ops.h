#pragma once
// Per-pixel arithmetic of the rasteriser, inlined into its span loops. Pixels travel as packed
// uint32 in memory order (r in the low byte); two channels are worked at once in 16-bit lanes.

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/render/blend_mode.h"
#include "engine/render/color.h"

namespace engine::detail {

inline constexpr uint32_t RB = 0x00FF00FF;
inline constexpr uint32_t GA = 0xFF00FF00;

inline uint32_t Pack(Color32 c) {
    return std::bit_cast<uint32_t>(c);
}
inline Color32 Unpack(uint32_t v) {
    return std::bit_cast<Color32>(v);
}
inline uint32_t Load(const Color32* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(Color32* p, uint32_t v) {
    std::memcpy(static_cast<void*>(p), &v, 4);
}

inline constexpr uint32_t AlphaOf(uint32_t c) {
    return c >> 24;
}
// 0..255 to 0..256 so that a full byte scales by exactly one.
inline constexpr uint32_t To256(uint32_t a) {
    return a + (a >> 7);
}

// Every channel scaled by s/256 (s in 0..256).
inline uint32_t Scale(uint32_t c, uint32_t s) {
    uint32_t rb = ((c & RB) * s >> 8) & RB;
    uint32_t ga = (((c >> 8) & RB) * s) & GA;
    return rb | ga;
}

// a + (b − a)·f/256 on every channel, f in 0..256.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t rb = (((a & RB) * (256 - f) + (b & RB) * f) >> 8) & RB;
    uint32_t ga = (((a >> 8) & RB) * (256 - f) + ((b >> 8) & RB) * f) & GA;
    return rb | ga;
}

// Per-channel product t·m/255 (exact at 0 and 255): a texel times a tint.
inline uint32_t Modulate(uint32_t t, uint32_t m) {
    uint32_t r = ((t & 0xFF) * ((m & 0xFF) + 1)) >> 8;
    uint32_t g = (((t >> 8) & 0xFF) * (((m >> 8) & 0xFF) + 1)) >> 8;
    uint32_t b = (((t >> 16) & 0xFF) * (((m >> 16) & 0xFF) + 1)) >> 8;
    uint32_t a = ((t >> 24) * ((m >> 24) + 1)) >> 8;
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Byte-wise a + b, clamped at 255.
inline uint32_t AddSaturate(uint32_t a, uint32_t b) {
    uint32_t rb = (a & RB) + (b & RB);
    uint32_t ga = ((a >> 8) & RB) + ((b >> 8) & RB);
    rb = (rb | (((rb >> 8) & 0x00010001) * 0xFF)) & RB;
    ga = (ga | (((ga >> 8) & 0x00010001) * 0xFF)) & RB;
    return rb | (ga << 8);
}

// One source colour (its alpha lane ignored) blended onto *dst with weight a256 (0..256),
// which already holds the source alpha, the coverage and the opacity.
template <BlendMode M>
inline void BlendPixel(Color32* dst, uint32_t src, uint32_t a256) {
    uint32_t d = Load(dst);
    // The alpha lane carries full weight so the target's alpha builds up as coverage does.
    uint32_t s = src | 0xFF000000u;
    if constexpr (M == BlendMode::Opaque || M == BlendMode::Alpha) {
        Store(dst, Lerp(d, s, a256));
    } else if constexpr (M == BlendMode::Additive) {
        Store(dst, AddSaturate(d, Scale(s, a256)));
    } else if constexpr (M == BlendMode::Multiply) {
        // lerp(white, src, a) then multiply; the alpha lane stays.
        uint32_t m = Lerp(0xFFFFFFFFu, s, a256);
        Store(dst, (Modulate(d, m) & 0x00FFFFFFu) | (d & 0xFF000000u));
    } else {  // Screen
        uint32_t c = Scale(s, a256);
        Store(dst, AddSaturate(d, Modulate(~d, c)));
    }
}

// Blends a whole span of one colour.
template <BlendMode M>
inline void BlendSpan(Color32* row, int x0, int x1, uint32_t src, uint32_t a256) {
    if constexpr (M == BlendMode::Opaque || M == BlendMode::Alpha) {
        if (a256 >= 256) {
            uint32_t s = src | 0xFF000000u;
            for (int x = x0; x < x1; ++x) Store(row + x, s);
            return;
        }
    }
    if (a256 == 0) return;
    for (int x = x0; x < x1; ++x) BlendPixel<M>(row + x, src, a256);
}

// Calls f.template operator()<M>() with M the runtime blend mode, so span loops are
// instantiated once per mode and never branch on it per pixel.
template <class F>
inline void DispatchBlend(BlendMode mode, F&& f) {
    switch (mode) {
        case BlendMode::Opaque:
            f.template operator()<BlendMode::Opaque>();
            break;
        case BlendMode::Alpha:
            f.template operator()<BlendMode::Alpha>();
            break;
        case BlendMode::Additive:
            f.template operator()<BlendMode::Additive>();
            break;
        case BlendMode::Multiply:
            f.template operator()<BlendMode::Multiply>();
            break;
        case BlendMode::Screen:
            f.template operator()<BlendMode::Screen>();
            break;
    }
}

}  // namespace engine::detail
