#pragma once
// Texel fetches in 16.16 fixed-point texel coordinates (x right, y up from the bottom row).

#include <cstdint>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/texture_source.h"

namespace engine::detail {

inline int WrapIndex(int i, int n, TextureWrapMode wrap) {
    if (wrap == TextureWrapMode::Repeat) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Texel whose square holds the point (u, v).
inline uint32_t SamplePoint(const TextureSource& t, int32_t u, int32_t v) {
    int x = WrapIndex(u >> 16, t.width, t.wrap);
    int y = WrapIndex(v >> 16, t.height, t.wrap);
    return Load(t.Row(y) + x);
}

// Bilinear blend of the four texels around (u, v); the coordinates are texel centres already
// moved by half a texel (u − 0.5, v − 0.5).
inline uint32_t SampleBilinear(const TextureSource& t, int32_t u, int32_t v) {
    int x0 = u >> 16, y0 = v >> 16;
    uint32_t fx = (static_cast<uint32_t>(u) >> 8) & 0xFF;
    uint32_t fy = (static_cast<uint32_t>(v) >> 8) & 0xFF;
    int x1 = x0 + 1, y1 = y0 + 1;
    if (x0 < 0 || y0 < 0 || x1 >= t.width || y1 >= t.height) {
        x0 = WrapIndex(x0, t.width, t.wrap);
        x1 = WrapIndex(x1, t.width, t.wrap);
        y0 = WrapIndex(y0, t.height, t.wrap);
        y1 = WrapIndex(y1, t.height, t.wrap);
    }
    const Color32* r0 = t.Row(y0);
    const Color32* r1 = t.Row(y1);
    uint32_t top = Lerp(Load(r1 + x0), Load(r1 + x1), fx);
    uint32_t bottom = Lerp(Load(r0 + x0), Load(r0 + x1), fx);
    return Lerp(bottom, top, fy);
}

// Converts texture coordinates (0..1) to the fixed-point texel coordinate a filter expects.
inline int32_t ToTexel(float uv, int size, bool bilinear) {
    float t = uv * static_cast<float>(size) - (bilinear ? 0.5f : 0.0f);
    // Far outside the texture only the wrap matters; keep the value in range of the cast.
    if (t > 30000.0f) t = 30000.0f;
    if (t < -30000.0f) t = -30000.0f;
    return static_cast<int32_t>(t * 65536.0f);
}

}  // namespace engine::detail
