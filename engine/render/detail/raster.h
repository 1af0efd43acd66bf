#pragma once
// Rasteriser primitives in pixel space (x right, y down, pixel (x, y) covering [x, x+1) ×
// [y, y+1)). The Painter transforms, clips and dispatches; these only fill pixels.

#include <cmath>
#include <cstdint>

#include "engine/render/blend_mode.h"
#include "engine/render/color.h"
#include "engine/render/pixel_buffer.h"
#include "engine/render/render_math.h"
#include "engine/render/texture_source.h"

namespace engine::detail {

// A coordinate as the index of a pixel, for spans that the clip then bounds. Converting NaN or
// a far-off value to int is undefined, so those saturate first; NaN goes to the far top-left,
// which leaves empty any span that it ends.
inline int SaturatedPixel(float whole) {
    constexpr int kLimit = 1 << 24;
    if (!(whole > -kLimit)) return -kLimit;
    if (!(whole < kLimit)) return kLimit;
    return static_cast<int>(whole);
}
inline int FloorPixel(float v) {
    return SaturatedPixel(std::floor(v));
}
inline int CeilPixel(float v) {
    return SaturatedPixel(std::ceil(v));
}

struct RasterTarget {
    Surface surface;
    RectInt clip;  // already inside the surface
};

// A vertex in pixel space; the colour in 0..255 per channel so it interpolates without scaling.
struct RasterVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    float r = 255, g = 255, b = 255, a = 255;
};

// Edge i joins vertex i to vertex (i + 1) % 3. Edges in the mask are anti-aliased (coverage
// falls off over one pixel across them); the others are hard and follow a fill rule, so two
// triangles sharing such an edge neither overlap nor leave a gap.
void RasterTriangle(const RasterTarget& target, const RasterVertex (&v)[3], unsigned aaEdges,
                    const TextureSource* texture, BlendMode mode);

// A convex polygon of one colour, corners xy[0..n) in order (either winding, n up to 8), every
// side anti-aliased as a triangle's: one pass over its rows however many sides it has.
void RasterConvex(const RasterTarget& target, const float (*xy)[2], int n, Color32 color,
                  BlendMode mode);

// Axis-aligned box [x0, x1) × [y0, y1) of one colour, edge pixels weighted by covered area.
void RasterRect(const RasterTarget& target, float x0, float y0, float x1, float y1, Color32 color,
                BlendMode mode);

// A box with corners rounded by `radius`, anti-aliased.
void RasterRoundedRect(const RasterTarget& target, float x0, float y0, float x1, float y1,
                       float radius, Color32 color, BlendMode mode);

// Axis-aligned picture: pixels whose centres fall in [x0, x1) × [y0, y1) sample the texture
// at u = u0 + (px − x0)·dudx and v = v0 + (py − y0)·dvdy (py the pixel centre, v up).
struct ImageMapping {
    float x0, y0, x1, y1;
    float u0, v0, dudx, dvdy;
};
void RasterImage(const RasterTarget& target, const TextureSource& texture, const ImageMapping& map,
                 Color32 tint, BlendMode mode);

// Anti-aliased disc.
void RasterCircle(const RasterTarget& target, float cx, float cy, float radius, Color32 color,
                  BlendMode mode);

// Soft radial glow: full colour at the centre fading smoothly to nothing at `radius`.
// `sharpness` 0 is a wide haze, 1 a tight hot core with a faint halo.
void RasterGlow(const RasterTarget& target, float cx, float cy, float radius, Color32 color,
                float sharpness, BlendMode mode);

// An 8-bit coverage mask (a glyph) drawn in one colour with its top-left at (x, y).
void RasterMask(const RasterTarget& target, int x, int y, const uint8_t* mask, int width,
                int height, int pitch, Color32 color);

}  // namespace engine::detail
