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
#include "engine/render/detail/additive.h"
#include "engine/render/material.h"
#include "engine/render/painter.h"

namespace engine {

namespace {

using detail::AddPixel;
using detail::Hot;
using detail::HotF;
using detail::Sat;
#if defined(__SSE2__)
using detail::AddLanes;
using detail::HotLanes;
#endif

// Glows up to this radius in pixels are stamped from a precomputed sprite.
constexpr int kMaxSpriteRadius = 96;

// Scales a colour by its alpha and an intensity into integer channels where 255 is full
// brightness. Nothing is capped above, so an intensity of 2 can give 510. Negative channels and
// alpha count as 0. For example red 0.5 at alpha 1 and intensity 1 is 0.5 × 256 × 255 = 32640, and
// >> 8 leaves 127.
Hot ToHot(Color c, float intensity) {
    float a = std::max(0.0f, c.a) * intensity * 256.0f;
    return {static_cast<int>(std::max(0.0f, c.r) * a * 255.0f) >> 8,
            static_cast<int>(std::max(0.0f, c.g) * a * 255.0f) >> 8,
            static_cast<int>(std::max(0.0f, c.b) * a * 255.0f) >> 8};
}

// The same scaling kept in floats for trail lines, whose colours are blended along the segment:
// red 0.5 stays 127.5.
HotF ToHotF(Color c, float intensity) {
    float a = std::max(0.0f, c.a) * intensity * 255.0f;
    return {std::max(0.0f, c.r) * a, std::max(0.0f, c.g) * a, std::max(0.0f, c.b) * a};
}

struct Target {
    Surface s;
    RectInt clip;
};

void Splat(const Target& t, Vector2 p, const Hot& c, float weight) {
    // A point smaller than a pixel: shared between its four nearest pixels.
    float fx = p.x - 0.5f, fy = p.y - 0.5f;
    // Floor rather than a plain cast, so coordinates left of or above zero still round towards the
    // lower pixel. Pixel centres lie at .5: for p.x = 10.75, fx is 10.25, so column 10 gets 0.75
    // of the light and column 11 gets 0.25.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float ux = fx - x0, uy = fy - y0;
    // The four weights sum to 1, so the total light stays the same wherever the point lies between
    // pixels.
    const float w[4] = {(1 - ux) * (1 - uy), ux * (1 - uy), (1 - ux) * uy, ux * uy};
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the column and bit 1 the row, matching the order of w.
        int x = x0 + (k & 1), y = y0 + (k >> 1);
        if (!t.clip.Contains(x, y)) continue;
        AddPixel(t.s.Row(y)[x], c, static_cast<int>(w[k] * weight * 256.0f));
    }
}

// A glow of radius R (pixels) around p with a core of radius Rc: (1 − q)² for q = d²/R², plus
// the same shape of the core, both scaled by their colours.
void Glow(const Target& t, Vector2 p, float R, const Hot& halo, float Rc, const Hot& core) {
    // The box around the glow is cut to the clip rectangle here, so the inner loops need no bounds
    // test. xMax and yMax are one past the last pixel, hence the - 1.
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
            // Distances are measured to the pixel's centre.
            float dx = x + 0.5f - p.x;
            float d2 = dx * dx + dy2;
            float q = d2 * inv;
            // The corners of the box lie outside the circle. Inside it, q = 0.25 gives h = 0.5625
            // and wh = 144, so a halo channel of 200 adds 200 × 144 >> 8 = 112.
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
                // Alpha follows the stronger of halo and core instead of their sum, and grows by
                // half of it: a full weight of 256 adds 128.
                wh = std::max(wh, wc);
            }
            d.r = Sat(d.r + r);
            d.g = Sat(d.g + g);
            d.b = Sat(d.b + b);
            d.a = Sat(d.a + (wh >> 1));
        }
    }
}

// A glow sprite of radius r centred on pixel (cx, cy), `count` glows' worth of it: the colour
// is their sum (each at most 255, the sum at most kMaxStampColour) and the alpha grows by
// count × weight / 2.
constexpr int kMaxStampColour = 4095;
// Fifteen glows of at most 255 per channel sum to 3825, which stays under kMaxStampColour, so a
// full batch loses no colour to that limit.
constexpr int kMaxStampCount = 15;
// The largest weight that still fits 16 unsigned bits after the << 4 in Stamp: 4095 << 4 = 65520.
constexpr int kMaxStampWeight = 4095;

// Weights are 8.8 fixed point (256 is one), laid out in rows of 2r + 1. For each row, from and to
// give the first and last column worth drawing, both inclusive; a row with from > to is empty. The
// rows and columns are cut to the clip rectangle before any pixel is touched.
void Stamp(const Target& t, int cx, int cy, const uint16_t* w, const int16_t* from,
           const int16_t* to, int r, const Hot& c, int count) {
    int size = 2 * r + 1;
    // Capped so that the later << 4 fits a 16-bit lane.
    int cr = std::min(c.r, kMaxStampColour), cg = std::min(c.g, kMaxStampColour),
        cb = std::min(c.b, kMaxStampColour);
    // 128 per glow makes a weight of 256 add 128 to alpha, the same half weight that Glow uses.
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
        // The clip edges are turned into sprite columns by subtracting the sprite's left edge.
        // With the centre at 3, r = 5 and the clip starting at 0, the left edge is -2 and drawing
        // starts at column 2.
        int a = std::max<int>(from[row], t.clip.x - (cx - r));
        int b = std::min<int>(to[row], t.clip.xMax() - 1 - (cx - r));
        if (a > b) continue;
        Color32* px = t.s.Row(y) + (cx - r);
        const uint16_t* wr = w + row * size;
        int col = a;
#if defined(__SSE2__)
        // b is inclusive, so col + 3 must still be inside the span. Pixels go four at a time, then
        // two, then one: a span of 7 is done as 4 + 2 + 1.
        for (; col + 3 <= b; col += 4) {
            // Four weights spread to their pixels' four channels.
            __m128i w4 =
                _mm_slli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wr + col)), 4);
            // Doubling the lanes twice turns w0 w1 w2 w3 into w0 w0 w1 w1 and so on, then into
            // four copies of each, one per channel.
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
        // Takes the last odd pixel after the SSE2 loops, or the whole span where SSE2 is not
        // available.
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
    // One stamp to draw: sprite radius, centre pixel, how many glows were merged and the sum of
    // their colours.
    struct Entry {
        int r, cx, cy, count;
        Hot c;
    };
    static constexpr int kSize = 32;
    // A fixed array, so queueing a glow allocates nothing.
    Entry entries[kSize];
    int n = 0;

    template <class Flush>
    void Add(int r, int cx, int cy, Hot c, Flush&& flush) {
        // Each glow is cut to 255 before it is summed; the bound on the merged colour depends on
        // this.
        c = {std::min(c.r, 255), std::min(c.g, 255), std::min(c.b, 255)};
        // Searched from the newest entry back. A second entry for the same place is made only once
        // the previous one is full, so when the newest match is full the older ones are too and
        // the search can stop.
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
        // The whole queue is drawn to make room, which also ends merging with those entries.
        if (n == kSize) {
            for (int i = 0; i < n; ++i) flush(entries[i]);
            n = 0;
        }
        entries[n++] = {r, cx, cy, 1, c};
    }
    template <class Flush>
    void FlushAll(Flush&& flush) {
        // Must run after the last Add, or the glows still queued are never drawn.
        for (int i = 0; i < n; ++i) flush(entries[i]);
        n = 0;
    }
};

// Exact comparison, key by key: the smallest change counts as different. The sizes are compared
// first so that the loops can index both gradients.
bool Same(const Gradient& a, const Gradient& b) {
    if (a.mode != b.mode || a.colorKeys.size() != b.colorKeys.size() ||
        a.alphaKeys.size() != b.alphaKeys.size())
        return false;
    for (size_t i = 0; i < a.colorKeys.size(); ++i) {
        const GradientColorKey &x = a.colorKeys[i], &y = b.colorKeys[i];
        if (x.time != y.time || x.color.r != y.color.r || x.color.g != y.color.g ||
            x.color.b != y.color.b || x.color.a != y.color.a)
            return false;
    }
    for (size_t i = 0; i < a.alphaKeys.size(); ++i)
        if (a.alphaKeys[i].time != b.alphaKeys[i].time ||
            a.alphaKeys[i].alpha != b.alphaKeys[i].alpha)
            return false;
    return true;
}

// Fields that the current mode does not read are compared as well; a change there only costs a
// rebuild of the ramp.
bool Same(const MinMaxGradient& a, const MinMaxGradient& b) {
    auto same = [](Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    return a.mode == b.mode && same(a.colorMin, b.colorMin) && same(a.colorMax, b.colorMax) &&
           Same(a.gradientMin, b.gradientMin) && Same(a.gradientMax, b.gradientMax);
}

bool Same(const AnimationCurve& a, const AnimationCurve& b) {
    if (a.interpolation != b.interpolation || a.keys.size() != b.keys.size()) return false;
    for (size_t i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].time != b.keys[i].time || a.keys[i].value != b.keys[i].value) return false;
    return true;
}

// The plain numbers come first, so the curves' keys are walked only when everything cheaper
// matches.
bool Same(const MinMaxCurve& a, const MinMaxCurve& b) {
    return a.mode == b.mode && a.constantMin == b.constantMin && a.constantMax == b.constantMax &&
           a.curveMultiplier == b.curveMultiplier && Same(a.curveMin, b.curveMin) &&
           Same(a.curveMax, b.curveMax);
}

}  // namespace

// Tabulates the trail's colour and width along its length, so that drawing does not evaluate
// gradients and curves for every trail point. Copies of the settings are kept beside the table and
// compared on each call; editing the module is enough to trigger a rebuild. The result refers to a
// member that the next rebuild overwrites.
const ParticleSystemRenderer::TrailRamp& ParticleSystemRenderer::Ramp(const TrailModule& trails) {
    if (ramp_.valid && Same(ramp_.colour, trails.colorOverTrail) &&
        Same(ramp_.width, trails.widthOverTrail))
        return ramp_;
    ramp_.valid = true;
    ramp_.colour = trails.colorOverTrail;
    ramp_.width = trails.widthOverTrail;
    // One entry more than there are steps, because the reader blends entry k with k + 1 up to u =
    // 1.
    for (int k = 0; k <= kRampSteps; ++k) {
        float u = static_cast<float>(k) / kRampSteps;
        // The fixed 0.5 makes a range use its middle, so the one table serves every particle.
        ramp_.colours[k] = trails.colorOverTrail.Evaluate(u, 0.5f);
        ramp_.widths[k] = trails.widthOverTrail.Evaluate(u, 0.5f);
    }
    return ramp_;
}

// Returns the cached glow sprite for a radius, building it on first use. sprites_ is indexed by
// radius, and the cache depends on the two intensities and on the ratio of core to glow, not on
// the scales themselves, since only the ratio shapes the falloff at a given radius. The reference
// is meant for immediate use: a later call may clear or resize the vector.
const ParticleSystemRenderer::GlowSprite& ParticleSystemRenderer::Sprite(int radius) {
    float ratio = glowScale > 0 ? coreScale / glowScale : 0.0f;
    if (spriteKey_[0] != glowIntensity || spriteKey_[1] != coreIntensity ||
        spriteKey_[2] != ratio) {
        // The settings are baked into the weights, so a change makes the sprites of every radius
        // stale.
        sprites_.clear();
        spriteKey_[0] = glowIntensity;
        spriteKey_[1] = coreIntensity;
        spriteKey_[2] = ratio;
    }
    if (static_cast<int>(sprites_.size()) <= radius) sprites_.resize(radius + 1);
    GlowSprite& g = sprites_[radius];
    // Slots that resize created but nobody has filled have no weights and fall through to be
    // built.
    if (g.radius == radius && !g.weights.empty()) return g;
    // The falloff (1 - q)² of the halo plus that of the core, q the squared distance over the
    // squared radius, worked out once per radius.
    g.radius = radius;
    int size = 2 * radius + 1;
    g.weights.assign(static_cast<size_t>(size) * size, 0);
    // Each row starts as an empty span, from = size and to = -1, which Stamp skips. Pixels with a
    // weight then widen it.
    g.spanFrom.assign(size, static_cast<int16_t>(size));
    g.spanTo.assign(size, -1);
    // The extra half pixel keeps the outermost column inside the disc: for radius 10, q there is
    // 100 / 110.25, about 0.91, not 1.
    float R = static_cast<float>(radius) + 0.5f, Rc = R * ratio;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x - radius, dy = y - radius;
            float d2 = dx * dx + dy * dy;
            float q = d2 / (R * R);
            float v = q < 1 ? glowIntensity * (1 - q) * (1 - q) : 0.0f;
            // Without a core qc is 1, which leaves the core term out.
            float qc = Rc > 0 ? d2 / (Rc * Rc) : 1.0f;
            if (qc < 1) v += coreIntensity * (1 - qc) * (1 - qc);
            // Converts to 8.8 fixed point: v = 1.5 becomes 384.
            int w = static_cast<int>(std::min(v, 255.0f) * 256.0f);
            w = std::min(w, kMaxStampWeight);  // a glow hotter than 16 saturates anyway
            if (w <= 0) continue;
            g.weights[static_cast<size_t>(y) * size + x] =
                static_cast<uint16_t>(std::min(w, 65535));
            g.spanFrom[y] = std::min<int16_t>(g.spanFrom[y], static_cast<int16_t>(x));
            g.spanTo[y] = std::max<int16_t>(g.spanTo[y], static_cast<int16_t>(x));
        }
    return g;
}

// Other blend modes go through the painter's own calls: slower, for the odd soft effect.
void ParticleSystemRenderer::RenderThroughPainter(Painter& painter, const ParticleSystem& ps,
                                                  Color tint) {
    // The scratch buffer only grows and is reused between frames. GetTrail writes no more points
    // than it has room for.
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
            // The first segment joins the particle to its newest trail point, and the following
            // ones run towards older points.
            Vector2 prev = at.xy();
            for (int k = 0; k < n; ++k) {
                Vector3 q = ps.main.simulationSpace == ParticleSystemSimulationSpace::Local
                                ? transform()->TransformPoint(trailScratch_[k].position)
                                : trailScratch_[k].position;
                // The point's age as a share of the trail's lifetime: 0 when just laid, 1 when
                // about to vanish.
                float u = static_cast<float>(ps.simulationClock() - trailScratch_[k].time) /
                          p.trailLifetime;
                Color c = color * ps.trails.colorOverTrail.Evaluate(u, 0.5f);
                float w = ps.trails.widthMultiplier * ps.trails.widthOverTrail.Evaluate(u, 0.5f) *
                          (ps.trails.sizeAffectsWidth ? size : 1.0f);
                painter.DrawLine(prev, q.xy(), w, c, blendMode);
                prev = q.xy();
            }
        }
        // Size is a diameter, hence the half. The floor on glowScale avoids a division by zero.
        painter.DrawGlow(at.xy(), size * 0.5f * glowScale, color,
                         coreScale / std::max(glowScale, 1e-3f), blendMode);
    }
}

// Draws the particles of the system on the same object. Blend modes other than additive leave
// early through RenderThroughPainter. On the additive path trails, sparks and very large glows are
// written to the pixels at once, while sprite-sized glows are queued and stamped when the queue
// fills or at the end.
void ParticleSystemRenderer::Render(Painter& painter, const Camera&) {
    auto* ps = GetComponent<ParticleSystem>();
    if (!ps || ps->particleCount() == 0) return;
    Target t{painter.Target(), painter.ClipRect()};
    if (!t.s.IsValid() || t.clip.IsEmpty()) return;

    Matrix2D toPixels = painter.Transform();
    if (ps->main.simulationSpace == ParticleSystemSimulationSpace::Local)
        toPixels = toPixels * LocalToWorld2D();
    // The square root of the determinant is the average scale: 50 × 50 pixels per unit gives 2500
    // and so 50. The absolute value keeps mirrored transforms working.
    float pxPerUnit = std::sqrt(std::fabs(painter.Transform().Determinant()));
    float opacity = painter.Opacity();
    Color tint = Color::White();
    if (sharedMaterial) tint = sharedMaterial->color();
    // The painter's opacity travels in the tint's alpha, so everything multiplied by tint fades
    // with it.
    tint.a *= opacity;
    if (tint.a <= 0) return;

    if (blendMode != BlendMode::Additive) {
        RenderThroughPainter(painter, *ps, tint);
        return;
    }
    const bool trails = ps->trails.enabled;
    if (trails && static_cast<int>(trailScratch_.size()) < ps->trails.maxPoints)
        trailScratch_.resize(ps->trails.maxPoints);
    // Only gives the reference something to bind to; the ramp is not read when trails are off.
    static const TrailRamp kNoRamp;
    const TrailRamp& ramp = trails ? Ramp(ps->trails) : kNoRamp;
    // Particle sizes in local space must grow with the object. toPixels already contains the
    // painter's scale, so that is divided out: 100 pixels per local unit over 50 per world unit
    // gives 2.
    const float unitScale =
        ps->main.simulationSpace == ParticleSystemSimulationSpace::Local
            ? std::sqrt(std::fabs(toPixels.Determinant())) / std::max(pxPerUnit, 1e-6f)
            : 1.0f;
    PendingStamps pending;
    // The sprite is looked up when an entry is drawn, not when it is queued, so no sprite
    // reference is held while others are being built.
    auto stamp = [&](const PendingStamps::Entry& e) {
        const GlowSprite& g = Sprite(e.r);
        Stamp(t, e.cx, e.cy, g.weights.data(), g.spanFrom.data(), g.spanTo.data(), e.r, e.c,
              e.count);
    };
    auto span = ps->particles();
    for (int i = 0; i < static_cast<int>(span.size()); ++i) {
        const Particle& p = span[i];
        Color color = ps->CurrentColor(p) * tint;
        // A particle this faint is skipped together with its trail.
        if (color.a <= 0.002f) continue;
        float size = ps->CurrentSize(p) * unitScale * pxPerUnit;  // pixels across
        Vector2 at = toPixels.Apply({p.position.x, p.position.y});

        if (trails && p.trailLifetime > 0) {
            int n = ps->GetTrail(i, trailScratch_);
            if (n > 0) {
                const TrailModule& tm = ps->trails;
                Color life = tm.colorOverLifetime.Evaluate(p.normalizedAge(), 0.5f);
                Color base = (tm.inheritParticleColor ? color : tint) * life;
                // Both branches end in pixels: size has been converted already, while a plain
                // width in units still needs pxPerUnit.
                float width = tm.widthMultiplier * (tm.sizeAffectsWidth ? size : pxPerUnit);
                Vector2 prev = at;
                float prevU = 0;
                double age0 = ps->simulationClock();
                // Colour and width at u along the trail, between the ramp's steps.
                auto at = [&](float u, float& w) {
                    float x = u * kRampSteps;
                    // The cap keeps k + 1 inside the table. At u = 1, k is the last step and f is
                    // 1, which yields the final entry exactly.
                    int k = std::min(static_cast<int>(x), kRampSteps - 1);
                    float f = x - k;
                    w = width * (ramp.widths[k] + (ramp.widths[k + 1] - ramp.widths[k]) * f);
                    const Color &r0 = ramp.colours[k], &r1 = ramp.colours[k + 1];
                    Color c{
                        base.r * (r0.r + (r1.r - r0.r) * f), base.g * (r0.g + (r1.g - r0.g) * f),
                        base.b * (r0.b + (r1.b - r0.b) * f), base.a * (r0.a + (r1.a - r0.a) * f)};
                    float fade = w < 1 ? std::max(w, 0.0f) : 1.0f;  // thinner than a pixel: fainter
                    return ToHotF(c, fade);
                };
                float w0 = 0;
                HotF c0 = at(0, w0);
                // Samples come newest first. The last one is exempt from the one-pixel skip, so
                // the trail reaches its oldest point.
                for (int k = 0; k < n; ++k) {
                    const TrailPointSample& s = trailScratch_[k];
                    Vector2 q = toPixels.Apply({s.position.x, s.position.y});
                    // Points closer than a pixel to the last drawn one join the next segment.
                    if (k + 1 < n && std::fabs(q.x - prev.x) < 1.0f &&
                        std::fabs(q.y - prev.y) < 1.0f)
                        continue;
                    float u =
                        std::clamp(static_cast<float>(age0 - s.time) / p.trailLifetime, 0.0f, 1.0f);
                    float w1 = 0;
                    HotF c1 = at(u, w1);
                    // The average of the two full widths, halved again: widths 4 and 2 give 1.5.
                    // It never drops below half a pixel, because thinner lines are shown by fading
                    // the colour instead.
                    float half = std::max((w0 + w1) * 0.25f, 0.5f);
                    if (trailHalo > 0) {
                        // The halo is the same segment drawn wider at a quarter of the brightness.
                        HotF h0{c0.r / 4, c0.g / 4, c0.b / 4}, h1{c1.r / 4, c1.g / 4, c1.b / 4};
                        detail::AdditiveLine({t.s, t.clip}, prev, q, half * trailHalo, h0, h1);
                    }
                    detail::AdditiveLine({t.s, t.clip}, prev, q, half, c0, c1);
                    // Moves on only after drawing, so skipped points lengthen the next segment
                    // instead of leaving a gap.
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
            // The intensities are already in the weight, so the colour uses 1. A size of 0.5 with
            // both intensities at 1 weighs 0.25 × 2 = 0.5.
            Splat(t, at, ToHot(color, 1.0f), weight);
            continue;
        }
        // Sprite builds its disc with radius r + 0.5, so the half is taken off before rounding:
        // 8.2 gives r = 8 and a disc of 8.5.
        int r = static_cast<int>(std::lround(radius - 0.5f));
        if (r >= 1 && r <= kMaxSpriteRadius) {
            // Sprites sit on whole pixels, which is what lets neighbouring glows share an entry.
            // The intensities are in the sprite's weights, so the colour is passed with 1; Glow
            // below has no sprite and takes them in its colours.
            pending.Add(r, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)),
                        ToHot(color, 1.0f), stamp);
        } else {
            Glow(t, at, radius, ToHot(color, glowIntensity), size * 0.5f * coreScale,
                 ToHot(color, coreIntensity));
        }
    }
    pending.FlushAll(stamp);
}

}  // namespace engine
