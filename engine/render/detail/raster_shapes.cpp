// Solid shapes: boxes, rounded boxes, discs, glows and coverage masks.

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/raster.h"

namespace engine::detail {

namespace {

// Fills solid shapes row by row, turning geometry into a blend weight of 0 to 256 per pixel. The
// shape functions clip their rows and columns first, then pick the blend mode once outside the
// loops. Boxes weigh pixels by covered area, while rounded corners and discs use the distance from
// the pixel centre to the outline. Pixels known to share one weight go through BlendSpan, leaving
// the costlier per-pixel work to the edges. Glows read their weights from tables built on first
// use, and masks bring their own coverage.
float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Alpha that a blend uses for a colour: Opaque replaces, so only coverage weighs.
uint32_t BaseAlpha256(Color32 color, BlendMode mode) {
    return mode == BlendMode::Opaque ? 256 : To256(color.a);
}

// Rounds to nearest and clamps the coverage, so callers may pass a raw distance that lies below 0
// or above 1. A base of 129 at half coverage gives 65.
uint32_t Weighted(uint32_t base256, float coverage) {
    return static_cast<uint32_t>(base256 * Clamp01(coverage) + 0.5f);
}

// Pixel columns [ix0, ix1) of a row, edge columns weighted by the part of [x0, x1) they hold.
template <BlendMode M>
void CoveredRow(Color32* row, int ix0, int ix1, float x0, float x1, uint32_t src, uint32_t a256) {
    // For x0 = 2.25 and x1 = 5.5, column 2 gets 0.75, columns 3 and 4 are full and column 5 gets
    // 0.5. A box inside one column, 2.25 to 2.75, has no full columns: the first loop draws it
    // with coverage 0.5 and the last loop finds nothing left.
    int full0 = std::max(ix0, CeilPixel(x0));
    int full1 = std::min(ix1, FloorPixel(x1));
    if (full1 < full0) full1 = full0;
    for (int x = ix0; x < std::min(full0, ix1); ++x) {
        float cov = std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0);
        BlendPixel<M>(row + x, src, Weighted(a256, cov));
    }
    BlendSpan<M>(row, full0, full1, src, a256);
    for (int x = std::max(full1, full0); x < ix1; ++x) {
        float cov = std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0);
        BlendPixel<M>(row + x, src, Weighted(a256, cov));
    }
}

struct RowRange {
    int y0, y1;
};

RowRange Rows(const RectInt& clip, float y0, float y1) {
    return {std::max(FloorPixel(y0), clip.y), std::min(CeilPixel(y1), clip.yMax())};
}

// Falloff tables of the glow, one per step of sharpness, indexed by distance² / radius².
constexpr int GLOW_STEPS = 16;
constexpr int GLOW_LUT = 256;

struct GlowTables {
    // The extra entry in each table holds the rim itself, where the weight is 0. Entries need 16
    // bits because the centre reaches 256.
    std::array<std::array<uint16_t, GLOW_LUT + 1>, GLOW_STEPS + 1> lut{};
    GlowTables() {
        for (int s = 0; s <= GLOW_STEPS; ++s) {
            float sharp = static_cast<float>(s) / GLOW_STEPS;
            float k = 1.0f + 14.0f * sharp;
            for (int i = 0; i <= GLOW_LUT; ++i) {
                float t = static_cast<float>(i) / GLOW_LUT;
                // The window makes the edge reach zero with a flat slope: no visible rim.
                float window = (1 - t) * (1 - t);
                // Sharpness steepens the decay but also adds a small floor, which is the faint
                // halo. At a quarter of the squared radius the weight is 112 for sharpness 0 and
                // 12 for sharpness 1.
                float f = window * (std::exp(-k * t) + 0.06f * sharp);
                lut[s][i] = static_cast<uint16_t>(std::lround(256 * std::min(f, 1.0f)));
            }
        }
    }
};

const GlowTables& Glow() {
    static const GlowTables tables;
    return tables;
}

}  // namespace

void RasterRect(const RasterTarget& target, float x0, float y0, float x1, float y1, Color32 color,
                BlendMode mode) {
    if (!(x1 > x0 && y1 > y0)) return;
    const RectInt& clip = target.clip;
    RowRange rows = Rows(clip, y0, y1);
    int ix0 = std::max(FloorPixel(x0), clip.x);
    int ix1 = std::min(CeilPixel(x1), clip.xMax());
    if (rows.y1 <= rows.y0 || ix1 <= ix0) return;
    uint32_t src = Pack(color), base = BaseAlpha256(color, mode);
    DispatchBlend(mode, [&]<BlendMode M>() {
        for (int y = rows.y0; y < rows.y1; ++y) {
            // Row coverage goes into the weight before CoveredRow applies column coverage, so a
            // corner pixel gets their product: from 256, a row covered by 0.75 gives 192, and a
            // half-covered column in it 96.
            float covY = std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0);
            CoveredRow<M>(target.surface.Row(y), ix0, ix1, x0, x1, src, Weighted(base, covY));
        }
    });
}

void RasterRoundedRect(const RasterTarget& target, float x0, float y0, float x1, float y1,
                       float radius, Color32 color, BlendMode mode) {
    if (!(x1 > x0 && y1 > y0)) return;
    // A radius beyond half the shorter side would make the inner box negative; a 10 × 4 box is
    // held to a radius of 2.
    float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    if (r < 0.5f) return RasterRect(target, x0, y0, x1, y1, color, mode);
    const RectInt& clip = target.clip;
    RowRange rows = Rows(clip, y0, y1);
    int ix0 = std::max(FloorPixel(x0), clip.x);
    int ix1 = std::min(CeilPixel(x1), clip.xMax());
    if (rows.y1 <= rows.y0 || ix1 <= ix0) return;
    uint32_t src = Pack(color), base = BaseAlpha256(color, mode);
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;  // inner box half sizes
    DispatchBlend(mode, [&]<BlendMode M>() {
        for (int y = rows.y0; y < rows.y1; ++y) {
            Color32* row = target.surface.Row(y);
            float qy = std::fabs(y + 0.5f - cy) - hy;
            // The row centre lies within the inner box and r is at least 0.5 here, so the row's
            // full height is inside the shape and needs no vertical weight.
            if (qy <= 0) {
                // Between the corners the shape is a plain box.
                CoveredRow<M>(row, ix0, ix1, x0, x1, src, base);
                continue;
            }
            // Signed distance to the rounded box: coverage at the pixel centre.
            float rowCov = Clamp01(r - qy + 0.5f);
            // Pixels whose centres lie between the corner centres share one distance to the edge,
            // hence one weight. A box from 0 to 10 with r = 3 has cx = 5 and hx = 2, giving pixels
            // 3 to 6.
            int straight0 = std::max(ix0, CeilPixel(cx - hx - 0.5f));
            int straight1 = std::min(ix1, FloorPixel(cx + hx - 0.5f) + 1);
            auto corner = [&](int x) {
                float qx = std::max(0.0f, std::fabs(x + 0.5f - cx) - hx);
                float d = std::sqrt(qx * qx + qy * qy) - r;
                BlendPixel<M>(row + x, src, Weighted(base, 0.5f - d));
            };
            for (int x = ix0; x < std::min(straight0, ix1); ++x) corner(x);
            if (straight1 > straight0)
                BlendSpan<M>(row, straight0, straight1, src, Weighted(base, rowCov));
            // Starting past both the straight run and ix0 keeps a pixel from being blended twice
            // or left of the clip when the clip cuts the run away.
            for (int x = std::max(straight1, std::max(straight0, ix0)); x < ix1; ++x) corner(x);
        }
    });
}

void RasterCircle(const RasterTarget& target, float cx, float cy, float radius, Color32 color,
                  BlendMode mode) {
    if (!(radius > 0)) return;
    uint32_t base = BaseAlpha256(color, mode);
    // Below a pixel the disc keeps its area as a fainter pixel-sized dot.
    if (radius < 0.5f) {
        // Weight follows the area ratio to a dot of radius 0.5: a radius of 0.25 keeps a quarter
        // of the base.
        base = Weighted(base, radius * radius * 4.0f);
        radius = 0.5f;
    }
    const RectInt& clip = target.clip;
    // Coverage falls from 1 to 0 between these radii: for radius 3, centres within 2.5 are full
    // and those at 3.5 or beyond get nothing.
    float outer = radius + 0.5f, inner = radius - 0.5f;
    RowRange rows = Rows(clip, cy - outer, cy + outer);
    uint32_t src = Pack(color);
    DispatchBlend(mode, [&]<BlendMode M>() {
        for (int y = rows.y0; y < rows.y1; ++y) {
            float dy = y + 0.5f - cy;
            float dy2 = dy * dy;
            if (dy2 >= outer * outer) continue;
            float wo = std::sqrt(outer * outer - dy2);
            int xo0 = std::max(clip.x, CeilPixel(cx - wo - 0.5f));
            int xo1 = std::min(clip.xMax(), FloorPixel(cx + wo - 0.5f) + 1);
            int xi0 = xo1, xi1 = xo1;
            if (inner > 0 && dy2 < inner * inner) {
                float wi = std::sqrt(inner * inner - dy2);
                xi0 = std::max(xo0, CeilPixel(cx - wi - 0.5f));
                xi1 = std::min(xo1, FloorPixel(cx + wi - 0.5f) + 1);
                // An inner run lying outside the clip is emptied at xo1, so the first edge loop
                // takes the whole row. Left alone, a run starting right of the clip would carry
                // that loop past xo1.
                if (xi1 < xi0) xi0 = xi1 = xo1;
            }
            Color32* row = target.surface.Row(y);
            auto edge = [&](int x) {
                float dx = x + 0.5f - cx;
                float cov = radius + 0.5f - std::sqrt(dx * dx + dy2);
                BlendPixel<M>(row + x, src, Weighted(base, cov));
            };
            for (int x = xo0; x < xi0; ++x) edge(x);
            BlendSpan<M>(row, xi0, xi1, src, base);
            for (int x = std::max(xi1, xo0); x < xo1; ++x) edge(x);
        }
    });
}

void RasterGlow(const RasterTarget& target, float cx, float cy, float radius, Color32 color,
                float sharpness, BlendMode mode) {
    // Also keeps r2 well above zero for the division below.
    if (!(radius > 0.5f)) return RasterCircle(target, cx, cy, radius, color, mode);
    int step = static_cast<int>(std::lround(Clamp01(sharpness) * GLOW_STEPS));
    const uint16_t* lut = Glow().lut[step].data();
    // Unlike the other shapes, a glow heeds the colour's alpha even when the caller asks for
    // Opaque.
    uint32_t base = To256(color.a);
    if (mode == BlendMode::Opaque) mode = BlendMode::Alpha;  // a glow is all falloff
    const RectInt& clip = target.clip;
    RowRange rows = Rows(clip, cy - radius, cy + radius);
    float r2 = radius * radius, scale = GLOW_LUT / r2;
    uint32_t src = Pack(color);
    DispatchBlend(mode, [&]<BlendMode M>() {
        for (int y = rows.y0; y < rows.y1; ++y) {
            float dy = y + 0.5f - cy;
            float rest = r2 - dy * dy;
            if (rest <= 0) continue;
            float w = std::sqrt(rest);
            int x0 = std::max(clip.x, CeilPixel(cx - w - 0.5f));
            int x1 = std::min(clip.xMax(), FloorPixel(cx + w - 0.5f) + 1);
            Color32* row = target.surface.Row(y);
            float dy2 = dy * dy;
            for (int x = x0; x < x1; ++x) {
                float dx = x + 0.5f - cx;
                // Indexing by squared distance spares a square root per pixel. With radius 8 the
                // scale is 4, so a squared distance of 16 reads entry 64.
                int i = static_cast<int>((dx * dx + dy2) * scale);
                // Float rounding at the rim could otherwise index past the table.
                if (i > GLOW_LUT) i = GLOW_LUT;
                uint32_t a = (lut[i] * base) >> 8;
                if (a) BlendPixel<M>(row + x, src, a);
            }
        }
    });
}

void RasterMask(const RasterTarget& target, int x, int y, const uint8_t* mask, int width,
                int height, int pitch, Color32 color) {
    const RectInt& clip = target.clip;
    int x0 = std::max(x, clip.x), x1 = std::min(x + width, clip.xMax());
    int y0 = std::max(y, clip.y), y1 = std::min(y + height, clip.yMax());
    if (x1 <= x0 || y1 <= y0) return;
    uint32_t src = Pack(color), base = To256(color.a);
    for (int py = y0; py < y1; ++py) {
        Color32* row = target.surface.Row(py);
        // Shifted back by x so that target columns index the mask directly: with x = 10, m[10] is
        // the first byte of the mask row.
        const uint8_t* m = mask + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
        for (int px = x0; px < x1; ++px) {
            uint32_t cov = m[px];
            // Both factors run to 256, so full coverage leaves the colour's own weight intact;
            // coverage 128 with alpha 128 gives 129 × 129 >> 8 = 65.
            if (cov) BlendPixel<BlendMode::Alpha>(row + px, src, (To256(cov) * base) >> 8);
        }
    }
}

}  // namespace engine::detail
