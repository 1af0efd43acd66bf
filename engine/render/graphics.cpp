/*
 * Copies a whole picture into a render target, or into the current screen when no target is given.
 * The material overload runs the shader's image function if there is one and otherwise falls back
 * to the scale and offset overload. That one copies rows directly when source and target pixels
 * line up, and samples each pixel when they do not. Rows are addressed from the bottom up on both
 * sides.
 */
#include "engine/render/graphics.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/render/detail/sampler.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

namespace {

// Writable pointer to row j of a target counted from the bottom.
struct UpwardRows {
    Color32* bottom;
    std::ptrdiff_t stride;
    Color32* Row(int j) const { return bottom + j * stride; }
};

// Starts at the last row of the top-down surface and steps backwards: with height 3, Row(0) is
// surface row 2 and Row(2) is surface row 0.
UpwardRows WritableRows(RenderTexture& t) {
    Surface s = t.TopDownSurface();
    return {s.Row(s.height - 1), -s.stride};
}

// Tests where the source begins, which is enough to notice a target being blitted onto itself.
bool Overlaps(const TextureSource& src, const RenderTexture& dst) {
    const Color32* begin = dst.Pixels().Data();
    const Color32* end = begin + dst.Pixels().PixelCount();
    return src.pixels >= begin && src.pixels < end;
}

// Computes v afresh for each row but steps u in 16.16. Stretching 4 texels over 8 pixels at scale
// 1 gives du = 0.125 and a step of 0.5 texel, or 32768.
void SampledCopy(const TextureSource& src, const UpwardRows& out, int w, int h, Vector2 scale,
                 Vector2 offset) {
    bool bilinear = src.filter == FilterMode::Bilinear;
    float du = scale.x / w;
    int32_t uStep = static_cast<int32_t>(du * src.width * 65536.0f);
    for (int j = 0; j < h; ++j) {
        float v = (j + 0.5f) / h * scale.y + offset.y;
        int32_t tv = detail::ToTexel(v, src.height, bilinear);
        int32_t tu = detail::ToTexel(0.5f * du + offset.x, src.width, bilinear);
        Color32* row = out.Row(j);
        if (bilinear) {
            for (int x = 0; x < w; ++x, tu += uStep)
                detail::Store(row + x, detail::SampleBilinear(src, tu, tv));
        } else {
            for (int x = 0; x < w; ++x, tu += uStep)
                detail::Store(row + x, detail::SamplePoint(src, tu, tv));
        }
    }
}

}  // namespace

void Graphics::Blit(const TextureSource& src, RenderTexture* dst) {
    Blit(src, dst, {1, 1}, {0, 0});
}

void Graphics::Blit(const TextureSource& src, RenderTexture* dst, Vector2 scale, Vector2 offset) {
    if (!dst) dst = RenderContext::Current().screen;
    if (!dst) {
        Log::Warning("Blit: no destination and no screen; nothing was drawn");
        return;
    }
    if (!src.IsValid()) {
        Log::Warning("Blit: the source has no pixels; '" + dst->name + "' is unchanged");
        return;
    }
    // Drawing into the picture being read: keep the old bytes alive and read from them.
    PixelBuffer keepAlive;
    // This must come before OverwriteData, which is free to discard the old contents.
    if (Overlaps(src, *dst)) keepAlive = dst->Pixels();

    // Every destination pixel is written, so a shared buffer needs no copy first.
    dst->MutablePixels().OverwriteData();
    UpwardRows out = WritableRows(*dst);

    int w = dst->width(), h = dst->height();
    bool sameSize = src.width == w && src.height == h;
    bool straightX = scale.x == 1 && offset.x == 0;
    // With scale -1 and offset 1, v becomes 1 − v, so target row j reads source row h − 1 − j.
    bool upright = scale.y == 1 && offset.y == 0, mirrored = scale.y == -1 && offset.y == 1;
    if (sameSize && straightX && (upright || mirrored)) {
        // Texel centres land on texel centres: plain row copies whatever the filter.
        for (int j = 0; j < h; ++j)
            std::memcpy(out.Row(j), src.Row(mirrored ? h - 1 - j : j), w * sizeof(Color32));
        return;
    }
    SampledCopy(src, out, w, h, scale, offset);
}

void Graphics::Blit(const TextureSource& src, RenderTexture* dst, const Material& material) {
    if (!dst) dst = RenderContext::Current().screen;
    const auto* function = material.shader ? &material.shader->imageFunction() : nullptr;
    // Covers both a material without a shader and a shader whose image function is empty.
    if (!function || !*function) {
        Blit(src, dst, material.mainTextureScale(), material.mainTextureOffset());
        return;
    }
    if (!dst) {
        Log::Warning("Blit: no destination and no screen; nothing was drawn");
        return;
    }
    if (!src.IsValid()) {
        Log::Warning("Blit: the source has no pixels; '" + dst->name + "' is unchanged");
        return;
    }
    (*function)(material, src, *dst);
}

}  // namespace engine
