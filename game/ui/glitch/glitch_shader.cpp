/*
 * Computes the glitch picture pixel by pixel on the CPU. DrawGlitch reads the material once into
 * Params, works out what is constant for the frame, then for each pixel bends the sampling
 * position, fetches colour and applies channel split, grey, grain, shading and tint in that order.
 * Randomness comes from hashing integers and time slices, so the same inputs and time give the
 * same picture.
 */
#include "game/ui/glitch/glitch_shader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/core/clock.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_source.h"

namespace game::glitch {
namespace {

using engine::Color;
using engine::Color32;
using engine::TextureSource;

constexpr int SHIFT_BANDS = 32;
constexpr double PIXELATE_SLICE = 0.1;
constexpr double GRAIN_RATE = 60;

uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// A repeatable value in [0, 1) for a few integers.
float Hash(int64_t a, int64_t b, uint32_t salt) {
    uint32_t h = Mix(static_cast<uint32_t>(a) * 0x9E3779B1U ^
                     Mix(static_cast<uint32_t>(b) + salt * 0x85EBCA77U));
    // Keeps the top 24 bits, which a float holds exactly, so the result cannot round up to 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1 << 24);
}

float Frac(float x) {
    return x - std::floor(x);
}

// Nearest texel at texture coordinates, repeating past the edges (a slid row comes back in
// from the other side).
Color32 Fetch(const TextureSource& t, float u, float v) {
    int x = static_cast<int>(std::floor(Frac(u) * t.width));
    int y = static_cast<int>(std::floor(Frac(v) * t.height));
    // For a tiny negative coordinate Frac can round to exactly 1, which would index one past the
    // last texel; the clamp catches that.
    x = std::clamp(x, 0, t.width - 1);
    y = std::clamp(y, 0, t.height - 1);
    return t.Row(y)[x];
}

struct Params {
    Color tint;
    bool gray;
    float xScale, xRate, yScale, yRate;
    bool useNoiseTex;
    TextureSource noise;
    engine::Vector2 noiseScale, noiseOffset;
    float scanSpeed, scanPower;
    bool pixelate;
    float pixelateLevel, pixelateRate;
    float grain, vignette;
    bool rgbNoise;
    float rgbXScale, rgbXRate, rgbYScale, rgbYRate, rgbGrain;

    explicit Params(const engine::Material& m)
        : tint(m.HasProperty("_Color") ? m.GetColor("_Color") : Color::White()),
          gray(m.GetFloat("_GrayScale") > 0.5f),
          xScale(m.GetFloat("_GlitchXScale")),
          xRate(m.GetFloat("_GlitchXNoiseRate")),
          yScale(m.GetFloat("_GlitchYScale")),
          yRate(m.GetFloat("_GlitchYNoiseRate")),
          useNoiseTex(m.GetFloat("_UseNoiseTex") > 0.5f),
          noise(m.GetTextureSlot("_NoiseTex").Source()),
          noiseScale(m.GetTextureScale("_NoiseTex")),
          noiseOffset(m.GetTextureOffset("_NoiseTex")),
          scanSpeed(m.GetFloat("_ScanSpeed")),
          scanPower(m.GetFloat("_ScanPower")),
          pixelate(m.GetFloat("_UVPixelate") > 0.5f),
          pixelateLevel(m.GetFloat("_PixelateLevel")),
          pixelateRate(m.GetFloat("_PixelateRate")),
          grain(m.GetFloat("_GrainStrength")),
          vignette(m.GetFloat("_Vignette")),
          rgbNoise(m.GetFloat("_UseRGBNoise") > 0.5f),
          rgbXScale(m.GetFloat("_RGBNoiseScaleX")),
          rgbXRate(m.GetFloat("_RGBNoiseRateX")),
          rgbYScale(m.GetFloat("_RGBNoiseScaleY")),
          rgbYRate(m.GetFloat("_RGBNoiseRateY")),
          rgbGrain(m.GetFloat("_RGBGrain")) {}

    // Noise in [0, 1) for a band at a moment: from the noise texture when it is in use.
    float Noise(int band, int64_t slice, uint32_t salt) const {
        if (useNoiseTex && noise.IsValid()) {
            // Samples at the middle of the band's share of the texture: band 0 reads at 0.5 / 32 =
            // 0.0156 before scale and offset.
            float u = (band + 0.5f) / SHIFT_BANDS * noiseScale.x + noiseOffset.x;
            float v = Frac(static_cast<float>(slice) * 0.618034f + salt * 0.25f) * noiseScale.y +
                      noiseOffset.y;
            // Dividing by 256 rather than 255 keeps the value below 1, as with the hash: 255 gives
            // 0.996.
            return Fetch(noise, u, v).r / 256.0f;
        }
        return Hash(band, slice, salt);
    }
};

// Number of the time step that a moment falls in; noise holds still within a step. At rate 30,
// time 1.02 gives 30.6 and so step 30. A rate of 0 stays on step 0, which freezes the pattern.
int64_t Slice(double time, float rate) {
    return static_cast<int64_t>(std::floor(time * rate));
}

float Channel(float c) {
    return std::clamp(c, 0.0f, 1.0f);
}

}  // namespace

void DrawGlitch(const engine::Material& material, const TextureSource& src,
                engine::RenderTexture& dst, double time) {
    const Params p(material);
    const int w = dst.width(), h = dst.height();
    engine::Surface out = dst.TopDownSurface();

    // One draw per 0.1 s slice decides for the whole frame. The hash stays below 1, so a rate of
    // 100 passes in each slice and a rate of 0 in none.
    bool pixelateNow =
        p.pixelate && p.pixelateLevel > 0 &&
        Hash(Slice(time, static_cast<float>(1 / PIXELATE_SLICE)), 0, 7) * 100 < p.pixelateRate;
    float blocksX = std::max(1.0f, std::floor(p.pixelateLevel));
    // Scales the count by the picture's aspect to keep blocks nearly square: level 100 at 1920 x
    // 1080 gives 56 rows of blocks.
    float blocksY = std::max(1.0f, std::floor(p.pixelateLevel * h / std::max(1, w)));
    int64_t xSlice = Slice(time, p.xRate), ySlice = Slice(time, p.yRate);
    int64_t grainSlice = Slice(time, static_cast<float>(GRAIN_RATE));
    float rgbDx = 0, rgbDy = 0;
    if (p.rgbNoise) {
        // The factor runs from 0.5 up to 1, so a scale of 0.02 splits the channels by 0.01 to 0.02
        // and the split never closes while the scale is set.
        rgbDx = p.rgbXScale * (0.5f + 0.5f * p.Noise(0, Slice(time, p.rgbXRate), 11));
        rgbDy = p.rgbYScale * (0.5f + 0.5f * p.Noise(0, Slice(time, p.rgbYRate), 13));
    }
    float scanPhase = static_cast<float>(time * p.scanSpeed);

    for (int j = 0; j < h; ++j) {
        // j counts from the bottom of the picture, while the surface's rows run from the top.
        Color32* row = out.Row(h - 1 - j);
        float v0 = (j + 0.5f) / h;
        for (int i = 0; i < w; ++i) {
            float u = (i + 0.5f) / w, v = v0;
            if (pixelateNow) {
                // Snaps to the centre of the block: with 4 blocks, u = 0.3 falls in block 1 and
                // becomes 1.5 / 4 = 0.375.
                u = (std::floor(u * blocksX) + 0.5f) / blocksX;
                v = (std::floor(v * blocksY) + 0.5f) / blocksY;
            }
            if (p.xScale != 0) {
                int band = std::min(SHIFT_BANDS - 1, static_cast<int>(v * SHIFT_BANDS));
                // Maps noise from 0..1 to -1..1: scale 0.1 and noise 0.75 slide the row by 0.05 of
                // the width.
                u += p.xScale * (2 * p.Noise(band, xSlice, 1) - 1);
            }
            if (p.yScale != 0) {
                // Uses u after the row slide, so the two slides compound and swapping these steps
                // changes the picture. A slid u can be negative and give a negative band, which
                // the hash accepts and Fetch wraps.
                int band = std::min(SHIFT_BANDS - 1, static_cast<int>(u * SHIFT_BANDS));
                v += p.yScale * (2 * p.Noise(band, ySlice, 2) - 1);
            }
            Color c = Fetch(src, u, v);
            if (p.rgbNoise) {
                c.r = Color(Fetch(src, u + rgbDx, v + rgbDy)).r;
                c.b = Color(Fetch(src, u - rgbDx, v - rgbDy)).b;
                if (p.rgbGrain != 0) {
                    // The multiplier gives each pixel its own number as long as the picture has at
                    // most 7919 rows; a separate salt per channel makes the noise coloured.
                    c.r += (Hash(i * 7919 + j, grainSlice, 21) - 0.5f) * p.rgbGrain;
                    c.g += (Hash(i * 7919 + j, grainSlice, 22) - 0.5f) * p.rgbGrain;
                    c.b += (Hash(i * 7919 + j, grainSlice, 23) - 0.5f) * p.rgbGrain;
                }
            }
            // Channel grain may have pushed values outside 0..1, so they are clamped before the
            // luminance is taken.
            if (p.gray)
                c.r = c.g = c.b = Color(Channel(c.r), Channel(c.g), Channel(c.b)).Grayscale();
            if (p.grain != 0) {
                float n = (Hash(i * 7919 + j, grainSlice, 31) - 0.5f) * p.grain;
                c.r += n, c.g += n, c.b += n;
            }
            float shade = 1;
            if (p.scanPower != 0) {
                // Even rows (from the bottom) dark, odd rows clear, at rest.
                float s = 0.5f + 0.5f * std::sin(3.14159265f * (j + 0.5f + scanPhase));
                shade *= 1 - p.scanPower * s;
            }
            if (p.vignette != 0) {
                // Measured from the output pixel, not from the bent u and v, so the vignette stays
                // put while the picture glitches. At strength 1 a corner keeps 0.25 of its light
                // and the middle of an edge 0.8125.
                float dx = (i + 0.5f) / w - 0.5f, dy = (j + 0.5f) / h - 0.5f;
                float r2 = (dx * dx + dy * dy) * 2;  // 0 at the centre, 1 in the corners
                shade *= std::clamp(1 - p.vignette * 0.75f * r2 * r2, 0.0f, 1.0f);
            }
            c.r *= shade, c.g *= shade, c.b *= shade;
            row[i] = Color32(c * p.tint);
        }
    }
}

void RegisterGlitchShader() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::Shader::Register(std::make_shared<engine::Shader>(
            SHADER_NAME, engine::ShaderKind::Image, engine::BlendMode::Opaque,
            engine::Shader::QUEUE_OPAQUE,
            [](const engine::Material& material, const TextureSource& src,
               engine::RenderTexture& dst) {
                DrawGlitch(material, src, dst, engine::Time::time());
            }));
    });
}

}  // namespace game::glitch
