// The additive anti-aliased line of the particle trails.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/detail/additive.h"

namespace engine::detail {

namespace {

// One anti-aliased line with its long axis along x when !Steep, along y when Steep. Pixels on
// the minor axis are reached through `step` (1 along a row, the row stride down a column).
template <bool Steep>
void LineAlong(const RasterTarget& t, Vector2 a, Vector2 b, float half, const HotF& fa0,
               const HotF& fb0) {
    float dx = b.x - a.x, dy = b.y - a.y;
    bool forward = b.x >= a.x;
    float lo = forward ? a.x : b.x, hi = forward ? b.x : a.x;
    // Pixel centres in [lo, hi) walking from a, so the shared end belongs to the next segment.
    int i0, i1;
    if (forward) {
        i0 = static_cast<int>(std::ceil(lo - 0.5f));
        i1 = static_cast<int>(std::ceil(hi - 0.5f)) - 1;
    } else {
        i0 = static_cast<int>(std::floor(lo - 0.5f)) + 1;
        i1 = static_cast<int>(std::floor(hi - 0.5f));
    }
    const int majorMin = Steep ? t.clip.y : t.clip.x,
              majorMax = (Steep ? t.clip.yMax() : t.clip.xMax()) - 1;
    const int minorMin = Steep ? t.clip.x : t.clip.y,
              minorMax = (Steep ? t.clip.xMax() : t.clip.yMax()) - 1;
    i0 = std::max(i0, majorMin);
    i1 = std::min(i1, majorMax);
    if (i0 > i1) return;  // shorter than a pixel, or off the target along its length
    float slope = dy / dx;
    float h = half * std::sqrt(1 + slope * slope);  // thickness across the minor axis
    // Off the target across its length: nothing to walk.
    float cA = a.y + (i0 + 0.5f - a.x) * slope, cB = a.y + (i1 + 0.5f - a.x) * slope;
    if (std::max(cA, cB) + h + 0.5f < minorMin || std::min(cA, cB) - h - 0.5f > minorMax + 1)
        return;
    float invLen = 1.0f / dx;
    const std::ptrdiff_t step = Steep ? 1 : t.surface.stride;
    const float reach = h + 0.5f;
    const float loBound = static_cast<float>(minorMin) - 1.0f,
                hiBound = static_cast<float>(minorMax) + 1.0f;
    const bool wide = reach >= 2.0f;  // thinner lines are all edge
#if defined(__SSE2__)
    if (!wide) {
        // A thin line covers at most four pixels across: their coverages and additions are
        // worked out together and added with one saturating byte add.
        const __m128 fa = _mm_setr_ps(fa0.r, fa0.g, fa0.b, 128.0f);
        const __m128 fd = _mm_setr_ps(fb0.r - fa0.r, fb0.g - fa0.g, fb0.b - fa0.b, 0.0f);
        const __m128 centres = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f);
        const __m128 vReach = _mm_set1_ps(reach), one = _mm_set1_ps(1.0f), zeroF = _mm_setzero_ps();
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (int i = i0; i <= i1; ++i) {
            float off = i + 0.5f - a.x;
            float c = a.y + off * slope;
            // The first pixel whose centre lies inside (c - reach, c + reach).
            float first = std::clamp(c - reach - 0.5f, loBound - 4.0f, hiBound + 1.0f);
            int js = static_cast<int>(first + 32768.0f) - 32768 + 1;
            if (js > minorMax || js + 3 < minorMin) continue;
            __m128 dist = _mm_add_ps(_mm_set1_ps(static_cast<float>(js) - c), centres);
            __m128 cov =
                _mm_min_ps(_mm_max_ps(_mm_sub_ps(vReach, _mm_and_ps(dist, absMask)), zeroF), one);
            float u = std::clamp(off * invLen, 0.0f, 1.0f);  // 0 at a, 1 at b
            __m128 colour = _mm_add_ps(fa, _mm_mul_ps(fd, _mm_set1_ps(u)));
            __m128i p0 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0x00)));
            __m128i p1 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0x55)));
            __m128i p2 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0xAA)));
            __m128i p3 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0xFF)));
            __m128i add = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
            Color32* row = Steep ? t.surface.Row(i) : t.surface.Row(0) + i;
            if (Steep && js >= minorMin && js + 3 <= minorMax) {
                __m128i* d = reinterpret_cast<__m128i*>(row + js);
                _mm_storeu_si128(d, _mm_adds_epu8(_mm_loadu_si128(d), add));
                continue;
            }
            alignas(16) uint32_t adds[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(adds), add);
            for (int k = 0; k < 4; ++k) {
                int j = js + k;
                if (j < minorMin || j > minorMax || adds[k] == 0) continue;
                Color32* d = row + j * step;
                int in;
                std::memcpy(&in, static_cast<const void*>(d), 4);
                int out = _mm_cvtsi128_si32(_mm_adds_epu8(
                    _mm_cvtsi32_si128(in), _mm_cvtsi32_si128(static_cast<int>(adds[k]))));
                std::memcpy(static_cast<void*>(d), &out, 4);
            }
        }
        return;
    }
#endif
    const Hot ca = Truncate(fa0), cb = Truncate(fb0);
#if defined(__SSE2__)
    const bool sameColour = ca.r == cb.r && ca.g == cb.g && ca.b == cb.b;
    __m128i lanes = HotLanes(ca);
#endif
    for (int i = i0; i <= i1; ++i) {
        float off = i + 0.5f - a.x;
        float c = a.y + off * slope;
        // Floors by truncation from an offset, the arguments held just outside the target; a
        // rounding up at the edge only ever adds or drops a pixel of no coverage.
        int j0 = static_cast<int>(std::max(c - reach, loBound) + 32768.0f) - 32768;
        int j1 = static_cast<int>(std::min(c + reach, hiBound) + 32768.0f) - 32768;
        j0 = std::max(j0, minorMin);
        j1 = std::min(j1, minorMax);
        if (j0 > j1) continue;
        int w =
            static_cast<int>(std::clamp(off * invLen, 0.0f, 1.0f) * 256.0f);  // 0 at a, 256 at b
        Hot col{ca.r + (((cb.r - ca.r) * w) >> 8), ca.g + (((cb.g - ca.g) * w) >> 8),
                ca.b + (((cb.b - ca.b) * w) >> 8)};
#if defined(__SSE2__)
        if (!sameColour) lanes = HotLanes(col);
#endif
        Color32* row = Steep ? t.surface.Row(i) : t.surface.Row(0) + i;
        // Pixels wholly inside the line, [f0, f1], take the full colour; only the edges need
        // their coverage worked out.
        int f0 = j1 + 1, f1 = j1;
        if (wide) {
            f0 = std::max(j0, static_cast<int>(std::ceil(c - reach + 0.5f)));
            f1 = std::min(j1, static_cast<int>(std::floor(c + reach - 1.5f)));
            if (f0 > f1) f0 = j1 + 1, f1 = j1;
        }
        auto edge = [&](int j) {
            float cov = reach - std::fabs(j + 0.5f - c);
            if (cov <= 0) return;
            int cw = cov >= 1.0f ? 256 : static_cast<int>(cov * 256.0f);
#if defined(__SSE2__)
            AddLanes(row + j * step, lanes, cw);
#else
            AddPixel(row[j * step], col, cw);
#endif
        };
        for (int j = j0; j < f0; ++j) edge(j);
#if defined(__SSE2__)
        int j = f0;
        if (j <= f1) {
            const __m128i full =
                _mm_mulhi_epu16(_mm_unpacklo_epi64(lanes, lanes), _mm_set1_epi16(256 << 4));
            const __m128i zero = _mm_setzero_si128();
            if constexpr (Steep) {
                for (; j + 1 <= f1; j += 2) {
                    __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j));
                    __m128i sum = _mm_adds_epu16(_mm_unpacklo_epi8(px, zero), full);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j),
                                     _mm_packus_epi16(sum, sum));
                }
            }
            for (; j <= f1; ++j) {
                Color32* d = row + j * step;
                int in;
                std::memcpy(&in, static_cast<const void*>(d), 4);
                __m128i sum = _mm_adds_epu16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(in), zero), full);
                int out = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
                std::memcpy(static_cast<void*>(d), &out, 4);
            }
        }
#else
        for (int j = f0; j <= f1; ++j) AddPixel(row[j * step], col, 256);
#endif
        for (int j = f1 + 1; j <= j1; ++j) edge(j);
    }
}

}  // namespace

void AdditiveLine(const RasterTarget& t, Vector2 a, Vector2 b, float half, const HotF& ca,
                  const HotF& cb) {
    float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dy) > std::fabs(dx)) {
        if (std::fabs(dy) < 1e-6f) return;
        LineAlong<true>(t, {a.y, a.x}, {b.y, b.x}, half, ca, cb);
    } else {
        if (std::fabs(dx) < 1e-6f) return;
        LineAlong<false>(t, a, b, half, ca, cb);
    }
}

}  // namespace engine::detail
