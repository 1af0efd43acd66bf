// The sparkler's sounds, generated: the crackle of a burning sparkler, the hiss of a dropping
// ball and the soft fizz of a ball going dark.

#include <cmath>

#include "scenes/sparkler/sparkler_prefab.h"

namespace scenes {

namespace {

constexpr int RATE = 22050;

// A small repeatable noise source, so every run sounds the same.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

std::shared_ptr<engine::AudioClip> MakeClip(const char* name, float seconds) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->frequency = RATE;
    clip->channels = 1;
    clip->samples.assign(static_cast<size_t>(seconds * RATE), 0.0f);
    return clip;
}

// Noise shaped by an envelope, softened by a one-pole filter (0: none, near 1: dull).
void Hiss(engine::AudioClip& clip, uint32_t seed, float dull, float gain,
          float (*envelope)(float)) {
    Noise noise{seed};
    float smooth = 0;
    const float n = static_cast<float>(clip.samples.size());
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        smooth = smooth * dull + noise.Next() * (1 - dull);
        clip.samples[i] += smooth * gain * envelope(static_cast<float>(i) / n);
    }
}

}  // namespace

std::shared_ptr<engine::AudioClip> CrackleClip() {
    auto clip = MakeClip("SparklerCrackle", 2.0f);
    Hiss(*clip, 7, 0.6f, 0.05f, [](float) { return 1.0f; });
    // Sharp pops at irregular moments, each a short decaying click.
    Noise noise{99};
    for (int pop = 0; pop < 70; ++pop) {
        const size_t at =
            static_cast<size_t>((noise.Next() * 0.5f + 0.5f) * (clip->samples.size() - 400));
        const float loud = 0.25f + 0.35f * (noise.Next() * 0.5f + 0.5f);
        for (size_t k = 0; k < 400 && at + k < clip->samples.size(); ++k)
            clip->samples[at + k] += noise.Next() * loud * std::exp(-static_cast<float>(k) / 40.0f);
    }
    return clip;
}

std::shared_ptr<engine::AudioClip> DropClip() {
    auto clip = MakeClip("SparklerDrop", 0.7f);
    Hiss(*clip, 3, 0.3f, 0.5f,
         [](float t) { return std::exp(-5 * t) * (t < 0.02f ? t / 0.02f : 1.0f); });
    return clip;
}

std::shared_ptr<engine::AudioClip> FireEndClip() {
    auto clip = MakeClip("SparklerFireEnd", 0.9f);
    Hiss(*clip, 11, 0.85f, 0.35f, [](float t) { return (1 - t) * (1 - t); });
    return clip;
}

}  // namespace scenes
