#pragma once
// Adding light to pixels, as particles do: colours kept premultiplied and "hot" (a channel may
// pass 255 and saturates only when it lands), the saturating adds, and an anti-aliased line
// stepped along its long axis (SSE2 where there is one).

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/detail/raster.h"

namespace engine::detail {

// A colour as 8.8 fixed point per channel, premultiplied by its alpha (may exceed 255: hot).
struct Hot {
    int r = 0, g = 0, b = 0;
};

// The same before truncation: trail colours, worked along the line in floats.
struct HotF {
    float r = 0, g = 0, b = 0;
};

inline Hot Truncate(const HotF& c) {
    auto lane = [](float v) { return static_cast<int>(std::min(v, 65535.0f)); };
    return {lane(c.r), lane(c.g), lane(c.b)};
}

inline uint8_t Sat(int v) {
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Adds `c` × w/256 to the pixel.
inline void AddPixel(Color32& d, const Hot& c, int w) {
    d.r = Sat(d.r + ((c.r * w) >> 8));
    d.g = Sat(d.g + ((c.g * w) >> 8));
    d.b = Sat(d.b + ((c.b * w) >> 8));
    d.a = Sat(d.a + (w >> 1));
}

// Adds `c` × w/256 to the pixel, w in [0, 256]: the same sums as AddPixel, four channels at once
// in 16-bit lanes ((c << 4) × (w << 4) >> 16 is c × w >> 8 exactly) with saturating adds.
#if defined(__SSE2__)
inline __m128i HotLanes(const Hot& c) {
    auto lane = [](int v) { return static_cast<short>(std::clamp(v, 0, 4095) << 4); };
    return _mm_set_epi16(0, 0, 0, 0, static_cast<short>(128 << 4), lane(c.b), lane(c.g), lane(c.r));
}
inline void AddLanes(Color32* d, __m128i colour, int w) {
    const __m128i zero = _mm_setzero_si128();
    int in;
    std::memcpy(&in, static_cast<const void*>(d), 4);
    __m128i px = _mm_cvtsi32_si128(in);
    __m128i add = _mm_mulhi_epu16(colour, _mm_set1_epi16(static_cast<short>(w << 4)));
    __m128i sum = _mm_adds_epu16(_mm_unpacklo_epi8(px, zero), add);
    int out = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(static_cast<void*>(d), &out, 4);
}
#endif

// An anti-aliased line from a (colour ca) to b (colour cb), `half` pixels either side of its
// centre, added from a up to but not including b so that joined segments do not double up.
void AdditiveLine(const RasterTarget& t, Vector2 a, Vector2 b, float half, const HotF& ca,
                  const HotF& cb);

}  // namespace engine::detail
