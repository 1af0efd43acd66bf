// Triangles with interpolated colour and texture coordinates: meshes, rotated quads, trails.

#include <algorithm>
#include <cmath>

#include "engine/render/detail/raster.h"
#include "engine/render/detail/sampler.h"

namespace engine::detail {

namespace {

// Signed distance to an edge in pixels, positive inside: A·x + B·y + C.
struct Edge {
    // The pair (a, b) is a unit normal pointing into the triangle for either winding, so a·x + b·y
    // + c comes out in pixels and can be compared with half-pixel limits.
    float a, b, c;
    // An anti-aliased edge uses -0.5 and 0.5, which leaves a fringe one pixel wide across it; a
    // hard edge has both limits equal and so adds no fringe.
    float outer, inner;  // distance a pixel centre needs to be drawn / to be fully covered
    bool aa;
};

// An attribute as a plane over pixel space: value(x, y) = at0 + dx·(x − x0) + dy·(y − y0).
struct Plane {
    float at0, dx, dy;
    float At(float x, float y, float x0, float y0) const {
        return at0 + dx * (x - x0) + dy * (y - y0);
    }
};

// Solves for the two slopes from the differences to vertex 0. With corners (0,0), (4,0), (0,2) and
// values 0, 1, 0, twice the area is 8, so dx = (1·2 − 0·0) / 8 = 0.25 and dy = 0. The inverse area
// must keep its sign, or a triangle wound the other way would get reversed slopes.
Plane MakePlane(const RasterVertex (&v)[3], float RasterVertex::*f, float invArea2) {
    float f0 = v[0].*f, d1 = v[1].*f - f0, d2 = v[2].*f - f0;
    float ex1 = v[1].x - v[0].x, ey1 = v[1].y - v[0].y;
    float ex2 = v[2].x - v[0].x, ey2 = v[2].y - v[0].y;
    return {f0, (d1 * ey2 - d2 * ey1) * invArea2, (d2 * ex1 - d1 * ex2) * invArea2};
}

struct Setup {
    Edge edges[3];
    Plane u, v, r, g, b, a;
    float x0, y0;  // vertex 0, the planes' origin
    // The texture sizes turn 0..1 coordinates into texels, and half is the shift by half a texel
    // that SampleBilinear expects; it stays 0 for point sampling.
    float texW = 1, texH = 1, half = 0;
    uint32_t flat = 0;  // colour when it does not vary
};

// Converts to 16.16. The clamp keeps the product inside int32_t: 30000 · 65536 = 1,966,080,000,
// below the limit of 2,147,483,647.
int32_t Fixed(float t) {
    return static_cast<int32_t>(std::clamp(t, -30000.0f, 30000.0f) * 65536.0f);
}
int32_t FixedColor(float c) {
    return static_cast<int32_t>(std::clamp(c, -1.0e4f, 1.0e4f) * 65536.0f);
}

// Drops the fraction and clamps to a byte. A fringe pixel's centre may lie outside the triangle,
// where the colour plane can run past 0 or 255; unclamped, a value of -1 would spill ones into the
// neighbouring channels when packed.
uint32_t Channel(int32_t fixed) {
    int c = fixed >> 16;
    return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

// Pixels [xs, xe) of row y; [xi0, xi1) of them are fully covered.
// The pixels of a row whose centres lie inside [lo, hi), clipped, and within them those wholly
// inside [loIn, hiIn) (empty: both at xe).
struct RowSpan {
    int xs, xe, xi0, xi1;
};
// Pixel x has its centre at x + 0.5, hence the shift before rounding: lo = 2.3 and hi = 5.7 give
// ceil(1.8) = 2 and floor(5.2) + 1 = 6, so pixels 2 to 5. A centre exactly on a limit is kept; for
// hard edges the tiny offset in Edge::outer decides such ties.
RowSpan PixelSpan(const RectInt& clip, float lo, float hi, float loIn, float hiIn,
                  bool innerEmpty) {
    RowSpan r;
    r.xs = std::max(clip.x, CeilPixel(lo - 0.5f));
    r.xe = std::min(clip.xMax(), FloorPixel(hi - 0.5f) + 1);
    // With both inner bounds at xe, the whole row counts as fringe and gets its coverage computed
    // per pixel.
    r.xi0 = r.xi1 = r.xe;
    if (!innerEmpty && r.xe > r.xs) {
        r.xi0 = std::max(r.xs, CeilPixel(loIn - 0.5f));
        r.xi1 = std::min(r.xe, FloorPixel(hiIn - 0.5f) + 1);
        if (r.xi1 <= r.xi0) r.xi0 = r.xi1 = r.xe;
    }
    return r;
}

// TEX is 0 for no texture, 1 for point and 2 for bilinear sampling. The planes are evaluated once,
// at the centre of pixel xs, and then stepped by their x slope in fixed point, so the loop needs
// additions instead of plane evaluations. Unused attributes drop out through if constexpr.
template <BlendMode M, int TEX, bool GOURAUD>
void Span(const RasterTarget& target, const TextureSource* tex, const Setup& s, int y, int xs,
          int xe, int xi0, int xi1, const float (&rowDist)[3]) {
    float px = xs + 0.5f, py = y + 0.5f;
    int32_t u = 0, v = 0, du = 0, dv = 0;
    if constexpr (TEX != 0) {
        u = Fixed(s.u.At(px, py, s.x0, s.y0) * s.texW - s.half);
        v = Fixed(s.v.At(px, py, s.x0, s.y0) * s.texH - s.half);
        du = Fixed(s.u.dx * s.texW);
        dv = Fixed(s.v.dx * s.texH);
    }
    int32_t r = 0, g = 0, b = 0, a = 0, dr = 0, dg = 0, db = 0, da = 0;
    if constexpr (GOURAUD) {
        r = FixedColor(s.r.At(px, py, s.x0, s.y0));
        g = FixedColor(s.g.At(px, py, s.x0, s.y0));
        b = FixedColor(s.b.At(px, py, s.x0, s.y0));
        a = FixedColor(s.a.At(px, py, s.x0, s.y0));
        dr = FixedColor(s.r.dx), dg = FixedColor(s.g.dx), db = FixedColor(s.b.dx),
        da = FixedColor(s.a.dx);
    }
    Color32* row = target.surface.Row(y);
    for (int x = xs; x < xe; ++x) {
        uint32_t c = s.flat;
        if constexpr (GOURAUD) {
            c = Channel(r) | (Channel(g) << 8) | (Channel(b) << 16) | (Channel(a) << 24);
            r += dr, g += dg, b += db, a += da;
        }
        if constexpr (TEX == 1) c = Modulate(SamplePoint(*tex, u, v), c);
        if constexpr (TEX == 2) c = Modulate(SampleBilinear(*tex, u, v), c);
        if constexpr (TEX != 0) u += du, v += dv;
        // A weight of 256 means full strength. Opaque mode ignores the colour's alpha, so there
        // only edge coverage can lower the weight.
        uint32_t a256 = M == BlendMode::Opaque ? 256 : To256(AlphaOf(c));
        if (x < xi0 || x >= xi1) {
            // Fringe: weight by the distance to the nearest anti-aliased edge.
            float cx = x + 0.5f, cov = 1.0f;
            for (int i = 0; i < 3; ++i) {
                const Edge& e = s.edges[i];
                // A hard edge has already cut the span at its limit, so it must not soften the
                // pixels that remain.
                if (!e.aa) continue;
                // Here rowDist already holds b·y + c for this row. Adding 0.5 turns distance into
                // coverage: a centre on the edge gives 0.5, one half a pixel inside gives 1, and
                // one half a pixel outside gives 0.
                float d = e.a * cx + rowDist[i] + 0.5f;
                cov = std::min(cov, d);
            }
            if (cov <= 0) continue;
            if (cov < 1) a256 = static_cast<uint32_t>(a256 * cov + 0.5f);
        }
        if (a256) BlendPixel<M>(row + x, c, a256);
    }
}

template <BlendMode M, int TEX, bool GOURAUD>
void Rows(const RasterTarget& target, const TextureSource* tex, const Setup& s, int y0, int y1) {
    const RectInt& clip = target.clip;
    // The edges can only narrow these limits. Starting two pixels beyond the clip means a side
    // that no edge bounds in this row ends at the clip in PixelSpan.
    const float lowLimit = clip.x - 2.0f, highLimit = clip.xMax() + 2.0f;
    for (int y = y0; y < y1; ++y) {
        float py = y + 0.5f;
        float lo = lowLimit, hi = highLimit, loIn = lowLimit, hiIn = highLimit;
        float rowDist[3];
        bool empty = false, innerEmpty = false;
        for (int i = 0; i < 3; ++i) {
            const Edge& e = s.edges[i];
            float val = e.b * py + e.c;
            rowDist[i] = val;
            // Solves a·x + val ≥ limit for x; dividing by a negative a turns the lower bound into
            // an upper one. With a = -1 and val = 10.25 on an anti-aliased edge, hi = 10.75 and
            // hiIn = 9.75, so pixel 10 is fringe with coverage -10.5 + 10.25 + 0.5 = 0.25.
            if (e.a > 1e-7f) {
                lo = std::max(lo, (e.outer - val) / e.a);
                loIn = std::max(loIn, (e.inner - val) / e.a);
            } else if (e.a < -1e-7f) {
                hi = std::min(hi, (e.outer - val) / e.a);
                hiIn = std::min(hiIn, (e.inner - val) / e.a);
            } else {
                // A nearly horizontal edge has no usable crossing in x, so it accepts or rejects
                // the row as a whole, and dividing by a tiny a is avoided.
                empty |= val < e.outer;
                innerEmpty |= val < e.inner;
            }
        }
        if (empty) continue;
        const RowSpan r = PixelSpan(clip, lo, hi, loIn, hiIn, innerEmpty);
        if (r.xe <= r.xs) continue;
        Span<M, TEX, GOURAUD>(target, tex, s, y, r.xs, r.xe, r.xi0, r.xi1, rowDist);
    }
}

}  // namespace

// Prepares edges and attribute planes once, then hands the rows to the Rows variant for this blend
// mode, texture filter and colouring. Either winding is drawn. Bit i of aaEdges softens the side
// from vertex i to the next one.
void RasterTriangle(const RasterTarget& target, const RasterVertex (&v)[3], unsigned aaEdges,
                    const TextureSource* texture, BlendMode mode) {
    float area2 = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    // A triangle with area has no zero-length side, so this test also protects the divisions by
    // len and by area2 below.
    if (!(std::fabs(area2) > 1e-6f)) return;  // also refuses NaN coordinates
    float sign = area2 > 0 ? 1.0f : -1.0f;
    Setup s;
    bool anyAA = false;
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& p = v[i];
        const RasterVertex& q = v[(i + 1) % 3];
        float ex = q.x - p.x, ey = q.y - p.y;
        float len = std::sqrt(ex * ex + ey * ey);
        Edge& e = s.edges[i];
        // Rotates the side by a quarter turn and scales it to length 1; sign makes it point
        // inwards. For the side (0,0) to (4,0) with the third corner at (0,2), a = 0, b = 1 and c
        // = 0, so the point (1,1) is 1 pixel inside.
        e.a = -ey * sign / len;
        e.b = ex * sign / len;
        e.c = -(e.a * p.x + e.b * p.y);
        e.aa = (aaEdges >> i) & 1;
        anyAA |= e.aa;
        if (e.aa) {
            e.outer = -0.5f;
            e.inner = 0.5f;
        } else {
            // Fill rule for hard edges: a centre exactly on a left or top edge belongs inside.
            bool topLeft = e.a > 1e-7f || (std::fabs(e.a) <= 1e-7f && e.b > 0);
            // Two triangles sharing a hard edge see opposite normals, so one gets -1e-5 and the
            // other 1e-5. A centre on the shared edge is then drawn once, without a gap or a
            // double blend.
            e.outer = e.inner = topLeft ? -1e-5f : 1e-5f;
        }
    }
    // Anti-aliased edges reach half a pixel outside the triangle, so the row range must grow by as
    // much or the top and bottom fringe would be cut off.
    float grow = anyAA ? 0.5f : 0.0f;
    float minY = std::min({v[0].y, v[1].y, v[2].y}) - grow;
    float maxY = std::max({v[0].y, v[1].y, v[2].y}) + grow;
    const RectInt& clip = target.clip;
    int y0 = std::max(clip.y, CeilPixel(minY - 0.5f));
    int y1 = std::min(clip.yMax(), FloorPixel(maxY - 0.5f) + 1);
    if (y1 <= y0) return;

    float inv = 1.0f / area2;
    s.x0 = v[0].x;
    s.y0 = v[0].y;
    // Without a valid texture the triangle is still drawn, in its vertex colours alone.
    bool textured = texture && texture->IsValid();
    if (textured) {
        s.u = MakePlane(v, &RasterVertex::u, inv);
        s.v = MakePlane(v, &RasterVertex::v, inv);
        s.texW = static_cast<float>(texture->width);
        s.texH = static_cast<float>(texture->height);
        s.half = texture->filter == FilterMode::Bilinear ? 0.5f : 0.0f;
    }
    bool gouraud = false;
    // Exact comparison is enough: equal corners take the cheaper path with one packed colour, and
    // the slightest difference selects interpolation.
    for (int i = 1; i < 3; ++i)
        gouraud |= v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a;
    if (gouraud) {
        s.r = MakePlane(v, &RasterVertex::r, inv);
        s.g = MakePlane(v, &RasterVertex::g, inv);
        s.b = MakePlane(v, &RasterVertex::b, inv);
        s.a = MakePlane(v, &RasterVertex::a, inv);
    } else {
        auto ch = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f) + 0.5f); };
        s.flat = ch(v[0].r) | (ch(v[0].g) << 8) | (ch(v[0].b) << 16) | (ch(v[0].a) << 24);
    }
    // Combined with the colour flag as tex · 2 + gouraud, this picks the case: bilinear with a
    // flat colour is 2 · 2 + 0 = 4.
    int tex = !textured ? 0 : (texture->filter == FilterMode::Bilinear ? 2 : 1);
    DispatchBlend(mode, [&]<BlendMode M>() {
        switch (tex * 2 + (gouraud ? 1 : 0)) {
            case 0:
                Rows<M, 0, false>(target, texture, s, y0, y1);
                break;
            case 1:
                Rows<M, 0, true>(target, texture, s, y0, y1);
                break;
            case 2:
                Rows<M, 1, false>(target, texture, s, y0, y1);
                break;
            case 3:
                Rows<M, 1, true>(target, texture, s, y0, y1);
                break;
            case 4:
                Rows<M, 2, false>(target, texture, s, y0, y1);
                break;
            default:
                Rows<M, 2, true>(target, texture, s, y0, y1);
                break;
        }
    });
}

}  // namespace engine::detail

namespace engine::detail {

// Fills a convex outline of 3 to 8 corners in one colour with all sides anti-aliased, in either
// winding. The corners must be in order around a convex shape, because coverage is the smallest
// distance to any side. Handling all sides in one pass blends a pixel at most once, so no inner
// seams appear.
void RasterConvex(const RasterTarget& target, const float (*xy)[2], int n, Color32 color,
                  BlendMode mode) {
    constexpr int MAX = 8;
    if (n < 3 || n > MAX) return;
    float area2 = 0;
    for (int i = 0; i < n; ++i) {
        const float* p = xy[i];
        const float* q = xy[(i + 1) % n];
        // Sums to twice the signed area: the square (0,0), (2,0), (2,2), (0,2) gives 0 + 4 + 4 + 0
        // = 8.
        area2 += p[0] * q[1] - q[0] * p[1];
    }
    if (!(std::fabs(area2) > 1e-6f)) return;  // also refuses NaN coordinates
    const float sign = area2 > 0 ? 1.0f : -1.0f;
    // Signed distances to the sides, positive inside, as the triangles' anti-aliased edges.
    float ea[MAX], eb[MAX], ec[MAX];
    // Counts the sides actually stored; it falls below n when corners repeat, so the loops over
    // ea, eb, ec and rowDist must stop at m.
    int m = 0;
    float minY = xy[0][1], maxY = xy[0][1];
    for (int i = 0; i < n; ++i) {
        const float* p = xy[i];
        const float* q = xy[(i + 1) % n];
        minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
        float ex = q[0] - p[0], ey = q[1] - p[1];
        float len = std::sqrt(ex * ex + ey * ey);
        if (!(len > 1e-6f)) continue;  // a repeated corner has no side
        ea[m] = -ey * sign / len;
        eb[m] = ex * sign / len;
        ec[m] = -(ea[m] * p[0] + eb[m] * p[1]);
        ++m;
    }
    const RectInt& clip = target.clip;
    // The half-pixel fringe is already folded in: minY − 0.5 − 0.5 at the top, and maxY + 0.5 −
    // 0.5 at the bottom.
    int y0 = std::max(clip.y, CeilPixel(minY - 1.0f));
    int y1 = std::min(clip.yMax(), FloorPixel(maxY) + 1);
    if (y1 <= y0) return;
    const uint32_t flat = Pack(color);
    const float lowLimit = clip.x - 2.0f, highLimit = clip.xMax() + 2.0f;
    DispatchBlend(mode, [&]<BlendMode M>() {
        const uint32_t base = M == BlendMode::Opaque ? 256 : To256(AlphaOf(flat));
        if (!base) return;
        for (int y = y0; y < y1; ++y) {
            const float py = y + 0.5f;
            float lo = lowLimit, hi = highLimit, loIn = lowLimit, hiIn = highLimit;
            float rowDist[MAX];
            bool empty = false, innerEmpty = false;
            for (int i = 0; i < m; ++i) {
                const float val = eb[i] * py + ec[i];
                rowDist[i] = val;
                if (ea[i] > 1e-7f) {
                    lo = std::max(lo, (-0.5f - val) / ea[i]);
                    loIn = std::max(loIn, (0.5f - val) / ea[i]);
                } else if (ea[i] < -1e-7f) {
                    hi = std::min(hi, (-0.5f - val) / ea[i]);
                    hiIn = std::min(hiIn, (0.5f - val) / ea[i]);
                } else {
                    empty |= val < -0.5f;
                    innerEmpty |= val < 0.5f;
                }
            }
            if (empty) continue;
            const auto [xs, xe, xi0, xi1] = PixelSpan(clip, lo, hi, loIn, hiIn, innerEmpty);
            if (xe <= xs) continue;
            Color32* row = target.surface.Row(y);
            auto fringe = [&](int x) {
                const float cx = x + 0.5f;
                float cov = 1.0f;
                for (int i = 0; i < m; ++i) cov = std::min(cov, ea[i] * cx + rowDist[i] + 0.5f);
                if (cov <= 0) return;
                const uint32_t a256 = cov < 1 ? static_cast<uint32_t>(base * cov + 0.5f) : base;
                if (a256) BlendPixel<M>(row + x, flat, a256);
            };
            // The three loops cover left fringe, full interior and right fringe without overlap.
            // When there is no interior, xi0 and xi1 equal xe, so the first loop takes the whole
            // row and the others do nothing.
            for (int x = xs; x < std::min(xi0, xe); ++x) fringe(x);
            for (int x = xi0; x < xi1; ++x) BlendPixel<M>(row + x, flat, base);
            for (int x = std::max(xi1, xi0); x < xe; ++x) fringe(x);
        }
    });
}

}  // namespace engine::detail
