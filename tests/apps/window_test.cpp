// The window's letterbox arithmetic and its sound queue, without a display or a sound card.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/world.h"
#include "engine/window/audio_feed.h"
#include "engine/window/letterbox.h"

namespace engine::window {
namespace {

TEST(Letterbox, FitsThePortraitPictureInAnyWindowShape) {
    struct Case {
        int ow, oh;
        PixelRect expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exact fit: no bars
        {1080, 1920, {0, 0, 1080, 1920}},  // high-density output of the same window
        {1000, 960, {230, 0, 540, 960}},   // wider: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // taller: bars above and below
        {270, 960, {0, 240, 270, 480}},    // narrow: half size
        {0, 960, {}},                      // minimised
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitLetterbox(c.ow, c.oh, 540, 960), c.expected) << c.ow << "x" << c.oh;
    }
    EXPECT_TRUE(IsWholeScale({0, 0, 1080, 1920}, 540, 960));
    EXPECT_FALSE(IsWholeScale({0, 0, 600, 1066}, 540, 960));
}

TEST(Letterbox, WindowPointsMapToFramebufferPixelsWithYUp) {
    // A 1000x960 window at twice the density: the picture is 1080x1920 output pixels at x 460.
    const PixelRect shown = FitLetterbox(2000, 1920, 540, 960);
    ASSERT_EQ(shown, (PixelRect{460, 0, 1080, 1920}));
    struct Case {
        Vector2 window, expected;
    } cases[] = {
        {{230, 0}, {0, 960}},      // top-left corner of the picture
        {{770, 960}, {540, 0}},    // bottom-right corner
        {{500, 480}, {270, 480}},  // centre
        {{10, 100}, {0, 860}},     // on the left bar: clamped to the edge
        {{990, 100}, {540, 860}},  // on the right bar
    };
    for (const Case& c : cases) {
        const Vector2 p = WindowToFramebuffer(c.window, 2.0f, shown, 540, 960);
        EXPECT_NEAR(p.x, c.expected.x, 0.01f) << c.window.x << "," << c.window.y;
        EXPECT_NEAR(p.y, c.expected.y, 0.01f) << c.window.x << "," << c.window.y;
    }
}

// A world playing one looping source of constant level through the master mixer.
struct Tone {
    World world;
    AudioSource* source = nullptr;
    explicit Tone(float level, int rate = 48000) {
        World::Scope scope(world);
        auto clip = std::make_shared<AudioClip>();
        clip->frequency = rate;
        clip->samples.assign(rate, level);
        source = world.CreateGameObject("Tone")->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = true;
        source->Play();
    }
};

TEST(AudioFeed, DeliversTheMixThroughTheMasterVolumeAfterACushionOfSilence) {
    Tone tone(0.5f);
    tone.world.audio().Master().SetFloat("Volume", -6.0206f);  // half the amplitude
    AudioFeed feed(48000, 0.1f);
    feed.MixFrame(tone.world.audio(), 0.01f);  // 480 frames after the empty queue's cushion
    const size_t cushion = 4800 / 4;
    ASSERT_EQ(feed.QueuedFrames(), cushion + 480);
    std::vector<float> out((cushion + 480 + 100) * 2, 9.0f);
    feed.Drain(out.data(), static_cast<int>(cushion + 480 + 100));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[(cushion - 1) * 2 + 1], 0.0f);
    EXPECT_NEAR(out[cushion * 2], 0.25f, 1e-3);
    EXPECT_NEAR(out[(cushion + 479) * 2 + 1], 0.25f, 1e-3);
    EXPECT_EQ(out[(cushion + 480) * 2], 0.0f);  // ran dry: silence, not old samples
    EXPECT_EQ(feed.QueuedFrames(), 0u);
}

TEST(AudioFeed, KeepsFractionalFramesAndNeverQueuesMoreThanItsLatency) {
    Tone tone(1.0f, 44100);
    AudioFeed feed(44100, 0.1f);
    std::vector<float> sink(44100 * 2);
    // 64 frames of 1/64 s (689.0625 sample frames each) while the device takes 689 a frame: the
    // fractions add up to exactly one second of sound, and only the first frame starts from empty.
    size_t mixed = 0;
    for (int i = 0; i < 64; ++i) {
        const size_t before = feed.QueuedFrames();
        feed.MixFrame(tone.world.audio(), 1.0f / 64.0f);
        mixed += feed.QueuedFrames() - before;
        feed.Drain(sink.data(), 689);
    }
    EXPECT_EQ(mixed, 44100u + 4410u / 4);
    // The game running far ahead of the device: the queue stays at its bound, and sound
    // louder than full scale is clipped.
    tone.source->volume = 3;
    for (int i = 0; i < 100; ++i) feed.MixFrame(tone.world.audio(), 1.0f / 60.0f);
    EXPECT_EQ(feed.QueuedFrames(), 4410u);
    feed.Drain(sink.data(), 4410);
    EXPECT_EQ(sink[4409 * 2], 1.0f);
}

}  // namespace
}  // namespace engine::window
