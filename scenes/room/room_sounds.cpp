// The room's generated sounds: rain for wet weather and the small rustle of taking a sparkler.

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/audio.h"
#include "scenes/room/room_sounds.h"

namespace scenes {

namespace {

constexpr int RATE = 22050;

float Noise(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2 - 1;
}

}  // namespace

std::shared_ptr<engine::AudioClip> RainClip() {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "Rain";
    clip->frequency = RATE;
    const int n = RATE * 2;
    clip->samples.resize(n);
    uint32_t seed = 99;
    float low = 0;
    for (int i = 0; i < n; ++i) {
        // Soft hiss with sparse drops; the ends fade into each other so the loop has no click.
        low += 0.25f * (Noise(seed) - low);
        float drop = (seed % 1900 == 0) ? 0.6f : 0;
        float edge = std::min(1.0f, std::min(i, n - 1 - i) / (RATE * 0.05f));
        clip->samples[i] = (0.18f * low + drop * Noise(seed)) * edge;
    }
    return clip;
}

std::shared_ptr<engine::AudioClip> TakeClip() {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "TakeSparkler";
    clip->frequency = RATE;
    const int n = RATE / 10;
    clip->samples.resize(n);
    uint32_t seed = 7;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / n;
        clip->samples[i] =
            0.35f * Noise(seed) * std::exp(-t * 9) + 0.15f * std::sin(i * 0.31f) * (1 - t);
    }
    return clip;
}

}  // namespace scenes
