// Axis-aligned pictures: sprites, particles, backgrounds. The hot path of a frame.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/detail/raster.h"
#include "engine/render/detail/sampler.h"

namespace engine::detail {

namespace {

// Fills the part of an axis-aligned textured rectangle that survives the clip. RasterImage turns
// the float mapping into one Span: the clipped pixels plus 16.16 texel coordinates, taken at the
// first surviving pixel, and their steps. An opaque, untinted picture at one texel per pixel is
// first tried as plain row copies. Otherwise, or when the copy declines, ImageLoop walks the same
// Span with blend mode, filter and tint settled before its loops start.
struct Span {
    int x0, x1, y0, y1;    // pixels to fill
    int32_t u, v, du, dv;  // fixed-point texel coordinates at (x0, y0) and their steps
};

template <BlendMode M, bool BILINEAR, bool TINTED>
void ImageLoop(const RasterTarget& target, const TextureSource& tex, const Span& s, uint32_t tint) {
    int32_t v = s.v;
    for (int y = s.y0; y < s.y1; ++y, v += s.dv) {
        Color32* row = target.surface.Row(y);
        int32_t u = s.u;
        for (int x = s.x0; x < s.x1; ++x, u += s.du) {
            uint32_t c = BILINEAR ? SampleBilinear(tex, u, v) : SamplePoint(tex, u, v);
            if constexpr (TINTED) c = Modulate(c, tint);
            if constexpr (M == BlendMode::Opaque) {
                Store(row + x, c | 0xFF000000u);
            } else {
                // The tint is already in c, so its alpha fades the texel here; a texel left at
                // zero alpha would not change the target.
                uint32_t a = AlphaOf(c);
                if (a) BlendPixel<M>(row + x, c, To256(a));
            }
        }
    }
}

// Rows copied texel for texel: the background case.
bool TryCopyRows(const RasterTarget& target, const TextureSource& tex, const Span& s) {
    int tx = s.u >> 16, ty = s.v >> 16;
    // Bounds are settled before a row is written, so a refusal leaves the target untouched for
    // ImageLoop. Texel rows run from ty down to ty - (rows - 1): ty = 63 with 64 rows ends exactly
    // at row 0.
    int n = s.x1 - s.x0, rows = s.y1 - s.y0;
    // Rows go down the screen while texel rows go down the texture (dv = −1 texel).
    if (tx < 0 || tx + n > tex.width || ty >= tex.height || ty - (rows - 1) < 0) return false;
    for (int i = 0; i < rows; ++i)
        std::memcpy(target.surface.Row(s.y0 + i) + s.x0, tex.Row(ty - i) + tx, n * sizeof(Color32));
    return true;
}

bool NearlyInteger(float f) {
    return std::fabs(f - std::round(f)) < 1e-3f;
}

}  // namespace

void RasterImage(const RasterTarget& target, const TextureSource& tex, const ImageMapping& map,
                 Color32 tint, BlendMode mode) {
    if (!tex.IsValid()) return;
    const RectInt& clip = target.clip;
    // Pixels whose centres lie inside the rectangle.
    int x0 = std::max(clip.x, CeilPixel(map.x0 - 0.5f));
    int x1 = std::min(clip.xMax(), CeilPixel(map.x1 - 0.5f));
    int y0 = std::max(clip.y, CeilPixel(map.y0 - 0.5f));
    int y1 = std::min(clip.yMax(), CeilPixel(map.y1 - 0.5f));
    if (x1 <= x0 || y1 <= y0) return;

    float texelsPerPixelX = map.dudx * tex.width, texelsPerPixelY = map.dvdy * tex.height;
    // Taken at the centre of the first clipped pixel, so clipping hides part of the picture
    // without shifting it: with map.x0 = -10, a clip from 0 and one texel per pixel, u starts 10.5
    // texels past u0.
    float u = (map.u0 + (x0 + 0.5f - map.x0) * map.dudx) * tex.width;
    float v = (map.v0 + (y0 + 0.5f - map.y0) * map.dvdy) * tex.height;
    // One texel per pixel landing on texel centres: bilinear would return the texel itself.
    bool oneToOne = std::fabs(texelsPerPixelX - 1) < 1e-5f &&
                    std::fabs(texelsPerPixelY + 1) < 1e-5f && NearlyInteger(u - 0.5f) &&
                    NearlyInteger(v - 0.5f);
    bool bilinear = tex.filter == FilterMode::Bilinear && !oneToOne;
    float half = bilinear ? 0.5f : 0.0f;
    // Snapping to the exact texel centre leaves half a texel of slack either way, which absorbs a
    // step that truncates to 65535 instead of 65536.
    if (oneToOne) {
        u = std::round(u - 0.5f) + 0.5f;
        v = std::round(v - 0.5f) + 0.5f;
    }
    // 16.16 fixed point; the clamp keeps the conversion in range, since 30000 × 65536 is about
    // 1.97e9, below the int32 limit.
    auto fixed = [](float t) {
        return static_cast<int32_t>(std::clamp(t, -30000.0f, 30000.0f) * 65536.0f);
    };
    Span s{x0,
           x1,
           y0,
           y1,
           fixed(u - half),
           fixed(v - half),
           fixed(texelsPerPixelX),
           fixed(texelsPerPixelY)};

    uint32_t tintPacked = Pack(tint);
    bool tinted = tintPacked != 0xFFFFFFFFu;
    if (mode == BlendMode::Opaque && !tinted && oneToOne && TryCopyRows(target, tex, s)) return;

    DispatchBlend(mode, [&]<BlendMode M>() {
        if (bilinear) {
            tinted ? ImageLoop<M, true, true>(target, tex, s, tintPacked)
                   : ImageLoop<M, true, false>(target, tex, s, tintPacked);
        } else {
            tinted ? ImageLoop<M, false, true>(target, tex, s, tintPacked)
                   : ImageLoop<M, false, false>(target, tex, s, tintPacked);
        }
    });
}

}  // namespace engine::detail
