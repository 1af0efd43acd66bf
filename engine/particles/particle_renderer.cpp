// Drawing particles straight into the target's pixels: a glow is a radial falloff evaluated
// from the squared distance with two multiplications (no exp), trails are anti-aliased lines
// stepped along their long axis. Nothing is allocated per frame.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/painter.h"

namespace engine {

namespace {

// Glows up to this radius in pixels are stamped from a precomputed sprite.
constexpr int kMaxSpriteRadius = 96;

// A colour as 8.8 fixed point per channel, premultiplied by its alpha (may exceed 255: hot).
struct Hot {
    int r = 0, g = 0, b = 0;
};

Hot ToHot(Color c, float intensity) {
    float a = std::max(0.0f, c.a) * intensity * 256.0f;
    return {static_cast<int>(std::max(0.0f, c.r) * a * 255.0f) >> 8,
            static_cast<int>(std::max(0.0f, c.g) * a * 255.0f) >> 8,
            static_cast<int>(std::max(0.0f, c.b) * a * 255.0f) >> 8};
}

// The same before truncation: trail colours, worked along the line in floats.
struct HotF {
    float r = 0, g = 0, b = 0;
};

HotF ToHotF(Color c, float intensity) {
    float a = std::max(0.0f, c.a) * intensity * 255.0f;
    return {std::max(0.0f, c.r) * a, std::max(0.0f, c.g) * a, std::max(0.0f, c.b) * a};
}

Hot Truncate(const HotF& c) {
    auto lane = [](float v) { return static_cast<int>(std::min(v, 65535.0f)); };
    return {lane(c.r), lane(c.g), lane(c.b)};
}

inline uint8_t Sat(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// Adds `c` × w/256 to the pixel.
inline void AddPixel(Color32& d, const Hot& c, int w) {
    d.r = Sat(d.r + ((c.r * w) >> 8));
    d.g = Sat(d.g + ((c.g * w) >> 8));
    d.b = Sat(d.b + ((c.b * w) >> 8));
    d.a = Sat(d.a + (w >> 1));
}

struct Target {
    Surface s;
    RectInt clip;
};

void Splat(const Target& t, Vector2 p, const Hot& c, float weight) {
    // A point smaller than a pixel: shared between its four nearest pixels.
    float fx = p.x - 0.5f, fy = p.y - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float ux = fx - x0, uy = fy - y0;
    const float w[4] = {(1 - ux) * (1 - uy), ux * (1 - uy), (1 - ux) * uy, ux * uy};
    for (int k = 0; k < 4; ++k) {
        int x = x0 + (k & 1), y = y0 + (k >> 1);
        if (!t.clip.Contains(x, y)) continue;
        AddPixel(t.s.Row(y)[x], c, static_cast<int>(w[k] * weight * 256.0f));
    }
}

// A glow of radius R (pixels) around p with a core of radius Rc: (1 − q)² for q = d²/R², plus
// the same shape of the core, both scaled by their colours.
void Glow(const Target& t, Vector2 p, float R, const Hot& halo, float Rc, const Hot& core) {
    int x0 = std::max(t.clip.x, static_cast<int>(std::floor(p.x - R)));
    int x1 = std::min(t.clip.xMax() - 1, static_cast<int>(std::ceil(p.x + R)));
    int y0 = std::max(t.clip.y, static_cast<int>(std::floor(p.y - R)));
    int y1 = std::min(t.clip.yMax() - 1, static_cast<int>(std::ceil(p.y + R)));
    if (x0 > x1 || y0 > y1) return;
    float inv = 1.0f / (R * R);
    float invCore = Rc > 0 ? 1.0f / (Rc * Rc) : 0.0f;
    for (int y = y0; y <= y1; ++y) {
        float dy = y + 0.5f - p.y;
        float dy2 = dy * dy;
        Color32* row = t.s.Row(y);
        for (int x = x0; x <= x1; ++x) {
            float dx = x + 0.5f - p.x;
            float d2 = dx * dx + dy2;
            float q = d2 * inv;
            if (q >= 1) continue;
            float h = (1 - q) * (1 - q);
            int wh = static_cast<int>(h * 256.0f);
            Color32& d = row[x];
            int r = (halo.r * wh) >> 8, g = (halo.g * wh) >> 8, b = (halo.b * wh) >> 8;
            float qc = d2 * invCore;
            if (qc < 1) {
                int wc = static_cast<int>((1 - qc) * (1 - qc) * 256.0f);
                r += (core.r * wc) >> 8;
                g += (core.g * wc) >> 8;
                b += (core.b * wc) >> 8;
                wh = std::max(wh, wc);
            }
            d.r = Sat(d.r + r);
            d.g = Sat(d.g + g);
            d.b = Sat(d.b + b);
            d.a = Sat(d.a + (wh >> 1));
        }
    }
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

// One anti-aliased line with its long axis along x when !Steep, along y when Steep. Pixels on
// the minor axis are reached through `step` (1 along a row, the row stride down a column).
template <bool Steep>
void LineAlong(const Target& t, Vector2 a, Vector2 b, float half, const HotF& fa0, const HotF& fb0) {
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
    const int majorMin = Steep ? t.clip.y : t.clip.x, majorMax = (Steep ? t.clip.yMax() : t.clip.xMax()) - 1;
    const int minorMin = Steep ? t.clip.x : t.clip.y, minorMax = (Steep ? t.clip.xMax() : t.clip.yMax()) - 1;
    i0 = std::max(i0, majorMin);
    i1 = std::min(i1, majorMax);
    if (i0 > i1) return;  // shorter than a pixel, or off the target along its length
    float slope = dy / dx;
    float h = half * std::sqrt(1 + slope * slope);  // thickness across the minor axis
    // Off the target across its length: nothing to walk.
    float cA = a.y + (i0 + 0.5f - a.x) * slope, cB = a.y + (i1 + 0.5f - a.x) * slope;
    if (std::max(cA, cB) + h + 0.5f < minorMin || std::min(cA, cB) - h - 0.5f > minorMax + 1) return;
    float invLen = 1.0f / dx;
    const std::ptrdiff_t step = Steep ? 1 : t.s.stride;
    const float reach = h + 0.5f;
    const float loBound = static_cast<float>(minorMin) - 1.0f, hiBound = static_cast<float>(minorMax) + 1.0f;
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
            __m128 cov = _mm_min_ps(_mm_max_ps(_mm_sub_ps(vReach, _mm_and_ps(dist, absMask)), zeroF), one);
            float u = std::clamp(off * invLen, 0.0f, 1.0f);  // 0 at a, 1 at b
            __m128 colour = _mm_add_ps(fa, _mm_mul_ps(fd, _mm_set1_ps(u)));
            __m128i p0 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0x00)));
            __m128i p1 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0x55)));
            __m128i p2 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0xAA)));
            __m128i p3 = _mm_cvttps_epi32(_mm_mul_ps(colour, _mm_shuffle_ps(cov, cov, 0xFF)));
            __m128i add = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
            Color32* row = Steep ? t.s.Row(i) : t.s.Row(0) + i;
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
                int out = _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(in), _mm_cvtsi32_si128(static_cast<int>(adds[k]))));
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
        int w = static_cast<int>(std::clamp(off * invLen, 0.0f, 1.0f) * 256.0f);  // 0 at a, 256 at b
        Hot col{ca.r + (((cb.r - ca.r) * w) >> 8), ca.g + (((cb.g - ca.g) * w) >> 8),
                ca.b + (((cb.b - ca.b) * w) >> 8)};
#if defined(__SSE2__)
        if (!sameColour) lanes = HotLanes(col);
#endif
        Color32* row = Steep ? t.s.Row(i) : t.s.Row(0) + i;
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
        const __m128i full = _mm_mulhi_epu16(_mm_unpacklo_epi64(lanes, lanes), _mm_set1_epi16(256 << 4));
        const __m128i zero = _mm_setzero_si128();
        if constexpr (Steep) {
            for (; j + 1 <= f1; j += 2) {
                __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j));
                __m128i sum = _mm_adds_epu16(_mm_unpacklo_epi8(px, zero), full);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j), _mm_packus_epi16(sum, sum));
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

// An anti-aliased line from a (colour ca) to b (colour cb), `half` pixels either side of its
// centre, drawn from a up to but not including b so that joined segments do not double up.
void Line(const Target& t, Vector2 a, Vector2 b, float half, const HotF& ca, const HotF& cb) {
    float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dy) > std::fabs(dx)) {
        if (std::fabs(dy) < 1e-6f) return;
        LineAlong<true>(t, {a.y, a.x}, {b.y, b.x}, half, ca, cb);
    } else {
        if (std::fabs(dx) < 1e-6f) return;
        LineAlong<false>(t, a, b, half, ca, cb);
    }
}

// A glow sprite of radius r centred on pixel (cx, cy), `count` glows' worth of it: the colour
// is their sum (each at most 255, the sum at most kMaxStampColour) and the alpha grows by
// count × weight / 2.
constexpr int kMaxStampColour = 4095;
constexpr int kMaxStampCount = 15;
constexpr int kMaxStampWeight = 4095;

void Stamp(const Target& t, int cx, int cy, const uint16_t* w, const int16_t* from, const int16_t* to,
           int r, const Hot& c, int count) {
    int size = 2 * r + 1;
    int cr = std::min(c.r, kMaxStampColour), cg = std::min(c.g, kMaxStampColour), cb = std::min(c.b, kMaxStampColour);
    int ca = 128 * std::clamp(count, 1, kMaxStampCount);
#if defined(__SSE2__)
    // 16-bit lanes, (colour << 4) × (weight << 4) >> 16 = colour × weight >> 8, saturating adds.
    const __m128i colour = _mm_set_epi16(static_cast<short>(ca << 4), static_cast<short>(cb << 4),
                                         static_cast<short>(cg << 4), static_cast<short>(cr << 4),
                                         static_cast<short>(ca << 4), static_cast<short>(cb << 4),
                                         static_cast<short>(cg << 4), static_cast<short>(cr << 4));
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int row = 0; row < size; ++row) {
        int y = cy - r + row;
        if (y < t.clip.y || y >= t.clip.yMax()) continue;
        int a = std::max<int>(from[row], t.clip.x - (cx - r));
        int b = std::min<int>(to[row], t.clip.xMax() - 1 - (cx - r));
        if (a > b) continue;
        Color32* px = t.s.Row(y) + (cx - r);
        const uint16_t* wr = w + row * size;
        int col = a;
#if defined(__SSE2__)
        for (; col + 3 <= b; col += 4) {
            // Four weights spread to their pixels' four channels.
            __m128i w4 = _mm_slli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wr + col)), 4);
            __m128i w2 = _mm_unpacklo_epi16(w4, w4);
            __m128i wLo = _mm_unpacklo_epi32(w2, w2), wHi = _mm_unpackhi_epi32(w2, w2);
            __m128i* dp = reinterpret_cast<__m128i*>(px + col);
            __m128i d = _mm_loadu_si128(dp);
            __m128i lo = _mm_adds_epu16(_mm_unpacklo_epi8(d, zero), _mm_mulhi_epu16(colour, wLo));
            __m128i hi = _mm_adds_epu16(_mm_unpackhi_epi8(d, zero), _mm_mulhi_epu16(colour, wHi));
            _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
        }
        for (; col + 1 <= b; col += 2) {
            short w0 = static_cast<short>(wr[col] << 4), w1 = static_cast<short>(wr[col + 1] << 4);
            __m128i wv = _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
            __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + col));
            __m128i sum = _mm_adds_epu16(_mm_unpacklo_epi8(d, zero), _mm_mulhi_epu16(colour, wv));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(px + col), _mm_packus_epi16(sum, sum));
        }
#endif
        for (; col <= b; ++col) {
            int wt = wr[col];
            Color32& d = px[col];
            d.r = Sat(d.r + ((cr * wt) >> 8));
            d.g = Sat(d.g + ((cg * wt) >> 8));
            d.b = Sat(d.b + ((cb * wt) >> 8));
            d.a = Sat(d.a + ((ca * wt) >> 8));
        }
    }
}

// Glows waiting to be stamped. Glows of one system often share a centre pixel and a radius
// (a halo laid again and again around the same point); those are stamped once with their
// colours summed. Additive saturating adds do not depend on order, so waiting changes nothing.
struct PendingStamps {
    struct Entry {
        int r, cx, cy, count;
        Hot c;
    };
    static constexpr int kSize = 32;
    Entry entries[kSize];
    int n = 0;

    template <class Flush>
    void Add(int r, int cx, int cy, Hot c, Flush&& flush) {
        c = {std::min(c.r, 255), std::min(c.g, 255), std::min(c.b, 255)};
        for (int i = n - 1; i >= 0; --i) {
            Entry& e = entries[i];
            if (e.r != r || e.cx != cx || e.cy != cy) continue;
            if (e.count < kMaxStampCount) {
                e.c = {e.c.r + c.r, e.c.g + c.g, e.c.b + c.b};
                ++e.count;
                return;
            }
            break;
        }
        if (n == kSize) {
            for (int i = 0; i < n; ++i) flush(entries[i]);
            n = 0;
        }
        entries[n++] = {r, cx, cy, 1, c};
    }
    template <class Flush>
    void FlushAll(Flush&& flush) {
        for (int i = 0; i < n; ++i) flush(entries[i]);
        n = 0;
    }
};

bool Same(const Gradient& a, const Gradient& b) {
    if (a.mode != b.mode || a.colorKeys.size() != b.colorKeys.size() || a.alphaKeys.size() != b.alphaKeys.size())
        return false;
    for (size_t i = 0; i < a.colorKeys.size(); ++i) {
        const GradientColorKey &x = a.colorKeys[i], &y = b.colorKeys[i];
        if (x.time != y.time || x.color.r != y.color.r || x.color.g != y.color.g || x.color.b != y.color.b ||
            x.color.a != y.color.a)
            return false;
    }
    for (size_t i = 0; i < a.alphaKeys.size(); ++i)
        if (a.alphaKeys[i].time != b.alphaKeys[i].time || a.alphaKeys[i].alpha != b.alphaKeys[i].alpha) return false;
    return true;
}

bool Same(const MinMaxGradient& a, const MinMaxGradient& b) {
    auto same = [](Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    return a.mode == b.mode && same(a.colorMin, b.colorMin) && same(a.colorMax, b.colorMax) &&
           Same(a.gradientMin, b.gradientMin) && Same(a.gradientMax, b.gradientMax);
}

bool Same(const AnimationCurve& a, const AnimationCurve& b) {
    if (a.interpolation != b.interpolation || a.keys.size() != b.keys.size()) return false;
    for (size_t i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].time != b.keys[i].time || a.keys[i].value != b.keys[i].value) return false;
    return true;
}

bool Same(const MinMaxCurve& a, const MinMaxCurve& b) {
    return a.mode == b.mode && a.constantMin == b.constantMin && a.constantMax == b.constantMax &&
           a.curveMultiplier == b.curveMultiplier && Same(a.curveMin, b.curveMin) && Same(a.curveMax, b.curveMax);
}

}  // namespace

const ParticleSystemRenderer::TrailRamp& ParticleSystemRenderer::Ramp(const TrailModule& trails) {
    if (ramp_.valid && Same(ramp_.colour, trails.colorOverTrail) && Same(ramp_.width, trails.widthOverTrail))
        return ramp_;
    ramp_.valid = true;
    ramp_.colour = trails.colorOverTrail;
    ramp_.width = trails.widthOverTrail;
    for (int k = 0; k <= kRampSteps; ++k) {
        float u = static_cast<float>(k) / kRampSteps;
        ramp_.colours[k] = trails.colorOverTrail.Evaluate(u, 0.5f);
        ramp_.widths[k] = trails.widthOverTrail.Evaluate(u, 0.5f);
    }
    return ramp_;
}

const ParticleSystemRenderer::GlowSprite& ParticleSystemRenderer::Sprite(int radius) {
    float ratio = glowScale > 0 ? coreScale / glowScale : 0.0f;
    if (spriteKey_[0] != glowIntensity || spriteKey_[1] != coreIntensity || spriteKey_[2] != ratio) {
        sprites_.clear();
        spriteKey_[0] = glowIntensity;
        spriteKey_[1] = coreIntensity;
        spriteKey_[2] = ratio;
    }
    if (static_cast<int>(sprites_.size()) <= radius) sprites_.resize(radius + 1);
    GlowSprite& g = sprites_[radius];
    if (g.radius == radius && !g.weights.empty()) return g;
    // The falloff (1 - q)² of the halo plus that of the core, q the squared distance over the
    // squared radius, worked out once per radius.
    g.radius = radius;
    int size = 2 * radius + 1;
    g.weights.assign(static_cast<size_t>(size) * size, 0);
    g.spanFrom.assign(size, static_cast<int16_t>(size));
    g.spanTo.assign(size, -1);
    float R = static_cast<float>(radius) + 0.5f, Rc = R * ratio;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x - radius, dy = y - radius;
            float d2 = dx * dx + dy * dy;
            float q = d2 / (R * R);
            float v = q < 1 ? glowIntensity * (1 - q) * (1 - q) : 0.0f;
            float qc = Rc > 0 ? d2 / (Rc * Rc) : 1.0f;
            if (qc < 1) v += coreIntensity * (1 - qc) * (1 - qc);
            int w = static_cast<int>(std::min(v, 255.0f) * 256.0f);
            w = std::min(w, kMaxStampWeight);  // a glow hotter than 16 saturates anyway
            if (w <= 0) continue;
            g.weights[static_cast<size_t>(y) * size + x] = static_cast<uint16_t>(std::min(w, 65535));
            g.spanFrom[y] = std::min<int16_t>(g.spanFrom[y], static_cast<int16_t>(x));
            g.spanTo[y] = std::max<int16_t>(g.spanTo[y], static_cast<int16_t>(x));
        }
    return g;
}

// Other blend modes go through the painter's own calls: slower, for the odd soft effect.
void ParticleSystemRenderer::RenderThroughPainter(Painter& painter, const ParticleSystem& ps, Color tint) {
    if (ps.trails.enabled && static_cast<int>(trailScratch_.size()) < ps.trails.maxPoints)
        trailScratch_.resize(ps.trails.maxPoints);
    auto span = ps.particles();
    for (int i = 0; i < static_cast<int>(span.size()); ++i) {
        const Particle& p = span[i];
        Color color = ps.CurrentColor(p) * tint;
        float size = ps.CurrentSize(p);
        Vector3 at = ps.ParticleWorldPosition(p);
        if (ps.trails.enabled && p.trailLifetime > 0) {
            int n = ps.GetTrail(i, trailScratch_);
            Vector2 prev = at.xy();
            for (int k = 0; k < n; ++k) {
                Vector3 q = ps.main.simulationSpace == ParticleSystemSimulationSpace::Local
                                ? transform()->TransformPoint(trailScratch_[k].position)
                                : trailScratch_[k].position;
                float u = static_cast<float>(ps.simulationClock() - trailScratch_[k].time) / p.trailLifetime;
                Color c = color * ps.trails.colorOverTrail.Evaluate(u, 0.5f);
                float w = ps.trails.widthMultiplier * ps.trails.widthOverTrail.Evaluate(u, 0.5f) *
                          (ps.trails.sizeAffectsWidth ? size : 1.0f);
                painter.DrawLine(prev, q.xy(), w, c, blendMode);
                prev = q.xy();
            }
        }
        painter.DrawGlow(at.xy(), size * 0.5f * glowScale, color, coreScale / std::max(glowScale, 1e-3f), blendMode);
    }
}

void ParticleSystemRenderer::Render(Painter& painter, const Camera&) {
    auto* ps = GetComponent<ParticleSystem>();
    if (!ps || ps->particleCount() == 0) return;
    Target t{painter.Target(), painter.ClipRect()};
    if (!t.s.IsValid() || t.clip.IsEmpty()) return;

    Matrix2D toPixels = painter.Transform();
    if (ps->main.simulationSpace == ParticleSystemSimulationSpace::Local) toPixels = toPixels * LocalToWorld2D();
    float pxPerUnit = std::sqrt(std::fabs(painter.Transform().Determinant()));
    float opacity = painter.Opacity();
    Color tint = Color::White();
    if (sharedMaterial) tint = sharedMaterial->color();
    tint.a *= opacity;
    if (tint.a <= 0) return;

    if (blendMode != BlendMode::Additive) {
        RenderThroughPainter(painter, *ps, tint);
        return;
    }
    const bool trails = ps->trails.enabled;
    if (trails && static_cast<int>(trailScratch_.size()) < ps->trails.maxPoints)
        trailScratch_.resize(ps->trails.maxPoints);
    static const TrailRamp kNoRamp;
    const TrailRamp& ramp = trails ? Ramp(ps->trails) : kNoRamp;
    const float unitScale = ps->main.simulationSpace == ParticleSystemSimulationSpace::Local
                                ? std::sqrt(std::fabs(toPixels.Determinant())) / std::max(pxPerUnit, 1e-6f)
                                : 1.0f;
    PendingStamps pending;
    auto stamp = [&](const PendingStamps::Entry& e) {
        const GlowSprite& g = Sprite(e.r);
        Stamp(t, e.cx, e.cy, g.weights.data(), g.spanFrom.data(), g.spanTo.data(), e.r, e.c, e.count);
    };
    auto span = ps->particles();
    for (int i = 0; i < static_cast<int>(span.size()); ++i) {
        const Particle& p = span[i];
        Color color = ps->CurrentColor(p) * tint;
        if (color.a <= 0.002f) continue;
        float size = ps->CurrentSize(p) * unitScale * pxPerUnit;  // pixels across
        Vector2 at = toPixels.Apply({p.position.x, p.position.y});

        if (trails && p.trailLifetime > 0) {
            int n = ps->GetTrail(i, trailScratch_);
            if (n > 0) {
                const TrailModule& tm = ps->trails;
                Color life = tm.colorOverLifetime.Evaluate(p.normalizedAge(), 0.5f);
                Color base = (tm.inheritParticleColor ? color : tint) * life;
                float width = tm.widthMultiplier * (tm.sizeAffectsWidth ? size : pxPerUnit);
                Vector2 prev = at;
                float prevU = 0;
                double age0 = ps->simulationClock();
                // Colour and width at u along the trail, between the ramp's steps.
                auto at = [&](float u, float& w) {
                    float x = u * kRampSteps;
                    int k = std::min(static_cast<int>(x), kRampSteps - 1);
                    float f = x - k;
                    w = width * (ramp.widths[k] + (ramp.widths[k + 1] - ramp.widths[k]) * f);
                    const Color &r0 = ramp.colours[k], &r1 = ramp.colours[k + 1];
                    Color c{base.r * (r0.r + (r1.r - r0.r) * f), base.g * (r0.g + (r1.g - r0.g) * f),
                            base.b * (r0.b + (r1.b - r0.b) * f), base.a * (r0.a + (r1.a - r0.a) * f)};
                    float fade = w < 1 ? std::max(w, 0.0f) : 1.0f;  // thinner than a pixel: fainter
                    return ToHotF(c, fade);
                };
                float w0 = 0;
                HotF c0 = at(0, w0);
                for (int k = 0; k < n; ++k) {
                    const TrailPointSample& s = trailScratch_[k];
                    Vector2 q = toPixels.Apply({s.position.x, s.position.y});
                    // Points closer than a pixel to the last drawn one join the next segment.
                    if (k + 1 < n && std::fabs(q.x - prev.x) < 1.0f && std::fabs(q.y - prev.y) < 1.0f) continue;
                    float u = std::clamp(static_cast<float>(age0 - s.time) / p.trailLifetime, 0.0f, 1.0f);
                    float w1 = 0;
                    HotF c1 = at(u, w1);
                    float half = std::max((w0 + w1) * 0.25f, 0.5f);
                    if (trailHalo > 0) {
                        HotF h0{c0.r / 4, c0.g / 4, c0.b / 4}, h1{c1.r / 4, c1.g / 4, c1.b / 4};
                        Line(t, prev, q, half * trailHalo, h0, h1);
                    }
                    Line(t, prev, q, half, c0, c1);
                    prev = q;
                    prevU = u;
                    w0 = w1;
                    c0 = c1;
                }
                (void)prevU;
            }
        }

        float radius = size * 0.5f * glowScale;
        if (size < minPixelSize || radius < 1.0f) {
            // Area-weighted point so that tiny sparks do not flicker as they cross pixels.
            float weight = std::clamp(size * size * (glowIntensity + coreIntensity), 0.05f, 1.5f);
            Splat(t, at, ToHot(color, 1.0f), weight);
            continue;
        }
        int r = static_cast<int>(std::lround(radius - 0.5f));
        if (r >= 1 && r <= kMaxSpriteRadius) {
            pending.Add(r, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)), ToHot(color, 1.0f),
                        stamp);
        } else {
            Glow(t, at, radius, ToHot(color, glowIntensity), size * 0.5f * coreScale,
                 ToHot(color, coreIntensity));
        }
    }
    pending.FlushAll(stamp);
}

}  // namespace engine
