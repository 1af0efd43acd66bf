// Painter draw calls for pictures, polygons, meshes, trails and text.

#include <algorithm>
#include <cmath>

#include "engine/render/detail/raster.h"
#include "engine/render/font.h"
#include "engine/render/painter.h"

namespace engine {

namespace {

// Gives the rasteriser a vertex in pixels. Colour channels stay floats on the 0 to 255 scale,
// unrounded: 200 tinted by 128 is about 100.4.
detail::RasterVertex ToRaster(const Matrix2D& m, const Vertex2D& v, Color32 tint) {
    Vector2 p = m.Apply(v.position);
    // Tint and vertex colour multiply; the opacity already sits in the tint's alpha.
    auto mul = [](uint8_t a, uint8_t b) { return static_cast<float>(a) * b / 255.0f; };
    return {p.x,
            p.y,
            v.uv.x,
            v.uv.y,
            mul(v.color.r, tint.r),
            mul(v.color.g, tint.g),
            mul(v.color.b, tint.b),
            mul(v.color.a, tint.a)};
}

// The smaller index goes in the high half, so an edge has one key whichever way a triangle walks
// it: 5 to 2 and 2 to 5 match.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}

}  // namespace

void Painter::DrawImage(const TextureSource& texture, const Rect& rect, const Rect& uv, Color tint,
                        BlendMode mode) {
    if (!target_.IsValid() || !texture.IsValid()) return;
    const Matrix2D& m = state_.transform;
    if (!m.IsAxisAligned()) {
        // Picks the edge that appears lowest on screen, so the texture's low v lands there in both
        // kinds of space.
        float yb = state_.yUp ? rect.y : rect.yMax(), yt = state_.yUp ? rect.yMax() : rect.y;
        // DrawConvex applies the opacity.
        Color32 c(tint);
        Vertex2D v[4] = {{{rect.x, yb}, {uv.x, uv.y}, c},
                         {{rect.xMax(), yb}, {uv.xMax(), uv.y}, c},
                         {{rect.xMax(), yt}, {uv.xMax(), uv.yMax()}, c},
                         {{rect.x, yt}, {uv.x, uv.yMax()}, c}};
        DrawConvex(v, 4, 0xF, &texture, mode);
        return;
    }
    Color32 c = Effective(tint, mode);
    float pxL = m.a * rect.x + m.tx, pxR = m.a * rect.xMax() + m.tx;
    float bottom = state_.yUp ? rect.y : rect.yMax(), top = state_.yUp ? rect.yMax() : rect.y;
    float pyB = m.d * bottom + m.ty, pyT = m.d * top + m.ty;
    // An image with no width or height in pixels shows nothing, and the slopes below would divide
    // by zero.
    if (pxL == pxR || pyB == pyT) return;
    detail::ImageMapping map;
    map.x0 = std::min(pxL, pxR), map.x1 = std::max(pxL, pxR);
    map.y0 = std::min(pyB, pyT), map.y1 = std::max(pyB, pyT);
    // The slope carries the mirroring and u0 is the u at the left pixel edge. With uv from 0 to 1,
    // pxL = 100 and pxR = 50, the slope is -0.02 and u0 is 1, so u falls to 0 at x = 100. The v
    // pair works the same way from the top edge down.
    map.dudx = uv.width / (pxR - pxL);
    map.u0 = pxL < pxR ? uv.x : uv.xMax();
    map.dvdy = uv.height / (pyT - pyB);
    map.v0 = pyT < pyB ? uv.yMax() : uv.y;
    detail::RasterImage({target_, state_.clip}, texture, map, c, mode);
}

void Painter::DrawImageRotated(const TextureSource& texture, Vector2 center, Vector2 size,
                               float radians, const Rect& uv, Color tint, BlendMode mode) {
    Rect rect{center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y};
    // Without a rotation no transform is pushed, so DrawImage can still take its axis-aligned
    // path.
    if (radians == 0) return DrawImage(texture, rect, uv, tint, mode);
    // Read from the right: move the centre to the origin, rotate, move it back. The result sits
    // inside the current transform, so the angle is in the caller's coordinates.
    PushTransform(Matrix2D::Translate(center.x, center.y) * Matrix2D::Rotate(radians) *
                  Matrix2D::Translate(-center.x, -center.y));
    DrawImage(texture, rect, uv, tint, mode);
    PopTransform();
}

void Painter::DrawQuad(const Vertex2D (&corners)[4], const TextureSource* texture, BlendMode mode) {
    DrawConvex(corners, 4, 0xF, texture, mode);
}

void Painter::DrawConvex(const Vertex2D* v, int n, unsigned outlineMask,
                         const TextureSource* texture, BlendMode mode) {
    if (!target_.IsValid() || n < 3) return;
    // White leaves the vertex colours alone, so this tint carries only the group opacity. It may
    // also turn `mode` from Opaque to Alpha, which is why it comes before the raster calls.
    Color32 tint = Effective(Color::White(), mode);
    detail::RasterTarget target{target_, state_.clip};
    detail::RasterVertex first = ToRaster(state_.transform, v[0], tint);
    // A fan from the first corner: only the polygon's own sides are anti-aliased.
    for (int i = 1; i + 1 < n; ++i) {
        detail::RasterVertex tri[3] = {first, ToRaster(state_.transform, v[i], tint),
                                       ToRaster(state_.transform, v[i + 1], tint)};
        // Bits 0, 1 and 2 stand for the triangle's edges 0-1, 1-2 and 2-0, while outlineMask has
        // one bit per polygon side. A quad with mask 0xF gives 3 for its first triangle and 6 for
        // its second; the diagonal is left out of both, so no seam shows along it.
        unsigned aa = 0;
        if (i == 1 && (outlineMask & 1)) aa |= 1;
        if ((outlineMask >> i) & 1) aa |= 2;
        if (i + 1 == n - 1 && ((outlineMask >> (n - 1)) & 1)) aa |= 4;
        detail::RasterTriangle(target, tri, aa, texture, mode);
    }
}

void Painter::DrawTriangles(std::span<const Vertex2D> vertices, std::span<const uint32_t> indices,
                            const TextureSource* texture, BlendMode mode) {
    if (!target_.IsValid()) return;
    // Rounds down to whole triangles; one or two leftover indices are ignored.
    size_t count = indices.size() / 3 * 3;
    // Edges that appear once are the outline.
    std::vector<uint64_t> edges;
    edges.reserve(count);
    for (size_t i = 0; i < count; i += 3)
        for (int k = 0; k < 3; ++k)
            edges.push_back(EdgeKey(indices[i + k], indices[i + (k + 1) % 3]));
    // A sorted copy serves the lookups, while `edges` keeps index order so that edges[i + k] is
    // still side k of the triangle starting at i.
    std::vector<uint64_t> sorted = edges;
    std::sort(sorted.begin(), sorted.end());
    // Counts how often a key occurs by binary search. For triangles 0, 1, 2 and 0, 2, 3 the key of
    // 0-2 occurs twice, so that side is treated as interior and the other four as outline.
    auto isOutline = [&](uint64_t key) {
        auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), key);
        return hi - lo == 1;
    };
    Color32 tint = Effective(Color::White(), mode);
    detail::RasterTarget target{target_, state_.clip};
    for (size_t i = 0; i < count; i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Must come before the vertex reads below. A negative mesh index, converted to unsigned,
        // is also caught here.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        detail::RasterVertex tri[3] = {ToRaster(state_.transform, vertices[a], tint),
                                       ToRaster(state_.transform, vertices[b], tint),
                                       ToRaster(state_.transform, vertices[c], tint)};
        unsigned aa = 0;
        for (int k = 0; k < 3; ++k)
            if (isOutline(edges[i + k])) aa |= 1u << k;
        detail::RasterTriangle(target, tri, aa, texture, mode);
    }
}

void Painter::FillConvex(std::span<const Vector2> corners, Color32 color, BlendMode mode) {
    // The upper limit matches the fixed corner array below.
    if (!target_.IsValid() || corners.size() < 3 || corners.size() > 8) return;
    // The colour as a vertex colour of DrawTriangles would come out.
    Color32 tint = Effective(Color::White(), mode);
    // Adding 0.5 before the cast rounds to the nearest value instead of cutting off: 200 × 128 /
    // 255 is about 100.4 and gives 100, while 100.6 would give 101.
    auto mul = [](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::clamp(static_cast<float>(a) * b / 255.0f, 0.0f, 255.0f) +
                                    0.5f);
    };
    Color32 c{mul(color.r, tint.r), mul(color.g, tint.g), mul(color.b, tint.b),
              mul(color.a, tint.a)};
    float xy[8][2];
    for (size_t i = 0; i < corners.size(); ++i) {
        Vector2 p = state_.transform.Apply(corners[i]);
        xy[i][0] = p.x, xy[i][1] = p.y;
    }
    detail::RasterConvex({target_, state_.clip}, xy, static_cast<int>(corners.size()), c, mode);
}

void Painter::DrawLine(Vector2 from, Vector2 to, float width, Color color, BlendMode mode) {
    Color32 c(color);
    TrailPoint points[2] = {{from, width, c}, {to, width, c}};
    DrawLineStrip(points, mode);
}

void Painter::DrawLineStrip(std::span<const TrailPoint> points, BlendMode mode) {
    if (!target_.IsValid() || points.size() < 2) return;
    Color32 tint = Effective(Color::White(), mode);
    float scale = std::sqrt(std::fabs(state_.transform.Determinant()));
    // Work in pixels: positions, half widths, and colours with thin parts faded.
    struct P {
        Vector2 p;
        float half;
        detail::RasterVertex color;
    };
    std::vector<P> pts;
    pts.reserve(points.size());
    for (const TrailPoint& tp : points) {
        Vector2 p = state_.transform.Apply(tp.position);
        // One infinite or NaN point is left out and its neighbours are joined directly.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // Compares with the last point kept, not the last one given. Dropping near-duplicates
        // matters because dir divides by the distance between neighbours, which must not be zero.
        if (!pts.empty() &&
            std::fabs(p.x - pts.back().p.x) + std::fabs(p.y - pts.back().p.y) < 1e-3f)
            continue;
        float w = std::max(0.0f, tp.width * scale);
        // Only the colour is wanted here, so the position is a dummy; vert fills in the real one
        // later.
        detail::RasterVertex c = ToRaster(Matrix2D{}, {{}, {}, tp.color}, tint);
        if (w < 1) c.a *= w;  // thinner than a pixel: a pixel-wide line, fainter
        pts.push_back({p, std::max(w, 1.0f) * 0.5f, c});
    }
    // Checked again because the filtering above may have left fewer than two points.
    if (pts.size() < 2) return;
    size_t n = pts.size();
    // Unit direction of the segment from point i to the next; i must be at most n - 2.
    auto dir = [&](size_t i) {
        Vector2 d = pts[i + 1].p - pts[i].p;
        return d / d.Magnitude();
    };
    std::vector<Vector2> left(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        // End points follow their only segment. Inner points add the two unit directions, which
        // halves the angle of the bend whatever the segment lengths are.
        Vector2 d = i == 0 ? dir(0) : (i == n - 1 ? dir(n - 2) : dir(i - 1) + dir(i));
        float len = d.Magnitude();
        // When the strip doubles back on itself the two directions cancel, so the incoming
        // segment's direction is used instead.
        d = len > 1e-6f ? d / len : dir(i == 0 ? 0 : i - 1);
        Vector2 normal{-d.y, d.x};
        // Mitre: keep the strip's width across a bend, capped so sharp turns do not spike.
        float miter = 1;
        if (i > 0 && i < n - 1) {
            Vector2 d0 = dir(i - 1);
            // The dot product of the joint's normal and the incoming segment's normal, that is,
            // the cosine of half the bend. A right-angle bend gives about 0.71 and a factor of
            // 1.41; the floor of 0.5 caps the factor at 2.
            float cosHalf = std::fabs(normal.x * -d0.y + normal.y * d0.x);
            miter = 1.0f / std::max(cosHalf, 0.5f);
        }
        Vector2 off = normal * (pts[i].half * miter);
        left[i] = pts[i].p + off;
        right[i] = pts[i].p - off;
    }
    detail::RasterTarget target{target_, state_.clip};
    auto vert = [&](Vector2 p, const detail::RasterVertex& c) {
        detail::RasterVertex v = c;
        v.x = p.x, v.y = p.y;
        return v;
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto &c0 = pts[i].color, &c1 = pts[i + 1].color;
        // Each segment is a quad split along the line from left[i] to right[i + 1]. Neighbouring
        // segments reuse the same left and right points, so no gap opens at a joint.
        detail::RasterVertex t1[3] = {vert(left[i], c0), vert(right[i], c0),
                                      vert(right[i + 1], c1)};
        detail::RasterVertex t2[3] = {vert(left[i], c0), vert(right[i + 1], c1),
                                      vert(left[i + 1], c1)};
        // Sides are anti-aliased; the ends only at the strip's two caps.
        unsigned aa1 = 2 | (i == 0 ? 1 : 0);
        // In t1 bit 1 is the right side and bit 0 the starting cap; in t2 bit 2 is the left side
        // and bit 1 the final cap. The diagonal, bit 2 of t1 and bit 0 of t2, is never set.
        unsigned aa2 = 4 | (i + 2 == n ? 2 : 0);
        detail::RasterTriangle(target, t1, aa1, nullptr, mode);
        detail::RasterTriangle(target, t2, aa2, nullptr, mode);
    }
}

void Painter::DrawText(Font* font, std::string_view utf8, const Rect& box, const TextStyle& style) {
    if (!font || !target_.IsValid() || utf8.empty()) return;
    // Trimming comes before the layout is made, not between it and the loop that follows the
    // layout's glyph pointers.
    font->TrimCache();
    Rect px = ToPixels(box);
    float scale = state_.transform.ScaleY();
    // Glyphs are laid out at whole pixel sizes: style size 14 at scale 2 asks for 28. Text that
    // rounds below one pixel is not drawn.
    int size = static_cast<int>(std::lround(style.size * scale));
    if (size < 1) return;
    BlendMode mode = BlendMode::Alpha;
    Color32 c = Effective(style.color, mode);
    if (c.a == 0) return;
    TextLayout layout = LayoutText(*font, utf8, size, px.width, px.height, style);
    // Pushed before `target` is built, because that is where the current clip is picked up.
    if (style.clipToBox)
        PushClipRect(RectInt{static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)),
                             static_cast<int>(std::ceil(px.width)),
                             static_cast<int>(std::ceil(px.height))});
    detail::RasterTarget target{target_, state_.clip};
    float ox = std::round(px.x), oy = std::round(px.y);
    for (const LaidOutGlyph& g : layout.glyphs) {
        const Font::Glyph& glyph = *g.glyph;
        if (glyph.coverage.empty()) continue;
        // Glyph offsets run from the pen position: `left` to the right and `top` upward from the
        // baseline. With oy = 100, baseline 12 and top 9, the first row lands at y = 103.
        int x = static_cast<int>(std::lround(ox + g.x)) + glyph.left;
        int y = static_cast<int>(std::lround(oy + g.baseline)) - glyph.top;
        detail::RasterMask(target, x, y, glyph.coverage.data(), glyph.width, glyph.height,
                           glyph.width, c);
    }
    // Must test the same flag as the push above, or the clip stack would go out of step.
    if (style.clipToBox) PopClipRect();
}

}  // namespace engine
