// The log, the random generator, observable values, localization and the audio model.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/audio.h"
#include "engine/core/log.h"
#include "engine/core/reactive_property.h"
#include "engine/core/text_asset.h"
#include "engine/core/world.h"

namespace engine {
namespace {

TEST(Log, CapturesLevelsAndMasksSecrets) {
    LogCapture log;
    // Registered before the line that contains it is logged, so that the line is stored masked.
    Log::AddSecret("s3cr3t-key");
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("GET https://example.test/?appid=s3cr3t-key failed");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "hello"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "careful"));
    // Contains matches level and text together: the same text at another level is not found.
    EXPECT_FALSE(log.Contains(LogLevel::Info, "careful"));
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find("s3cr3t-key"), std::string::npos) << line.text;
    // Only the secret is replaced; the rest of the line is still there.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "failed"));
}

TEST(Random, ReseedingRepeatsTheSequenceAndRangesHold) {
    RandomGenerator a(7), b(7);
    // Equal seeds give equal sequences as long as both generators make the same calls.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    a.InitState(99);
    b.InitState(99);
    EXPECT_EQ(a.Value(), b.Value());
    for (int i = 0; i < 1000; ++i) {
        // The integer range excludes its upper bound, so 3 to 6 gives 3, 4 or 5. The float range
        // below may return both bounds.
        int n = a.Range(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        float f = a.Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(a.Range(5, 5), 5);  // an empty range gives its minimum
}

TEST(ReactiveProperty, SubscribersGetTheCurrentValueThenChanges) {
    ReactiveProperty<int> p(1);
    std::vector<int> seen;
    {
        // Subscribing calls back at once with the current value, which is the 1 in the expected
        // list. The subscription ends when s leaves the inner scope, so the later 4 is not
        // recorded.
        Subscription s = p.Subscribe([&](const int& v) { seen.push_back(v); });
        p.SetValue(2);
        p.SetValue(2);  // no change, no notice
        p.SetValue(3);
    }
    p.SetValue(4);  // unsubscribed
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    World world;
    class Owner : public Component {};
    GameObject* go = world.CreateGameObject("o");
    ReadOnlyReactiveProperty<int> ro(p);
    // Tied to a component instead of a Subscription object: the result is dropped, yet the
    // observer stays until its owner goes. The immediate callback records 4.
    ro.Subscribe([&](const int& v) { seen.push_back(v); }, go->AddComponent<Owner>());
    world.Destroy(go);
    // Destruction is carried out in the frame, so the observer is gone only after this call.
    world.Frame(0.02f);
    p.SetValue(5);  // the subscription ended with its owner
    EXPECT_EQ(seen.back(), 4);
    EXPECT_EQ(p.ObserverCount(), 0);
}

TEST(Localization, StartsAsynchronouslyAndAnnouncesChanges) {
    World world;
    Localization& loc = world.localization();
    // Start-up needs a frame of the world, so code that runs earlier has to cope with an
    // uninitialised localization.
    EXPECT_FALSE(loc.IsInitialized());
    world.Frame(0.02f);
    EXPECT_TRUE(loc.IsInitialized());
    // Fatal on failure, since the index 1 expected below needs at least two locales.
    ASSERT_GE(loc.AvailableLocales().size(), 2u);

    std::vector<std::string> changes;
    // Kept in a variable because the subscription ends with the returned object.
    auto sub =
        loc.SelectedLocaleChanged.Subscribe([&](const Locale& l) { changes.push_back(l.code); });
    loc.SetSelectedLocale("en");
    EXPECT_EQ(loc.SelectedLocale().code, "en");
    EXPECT_EQ(loc.SelectedIndex(), 1);
    LogCapture log;
    loc.SetSelectedLocale("xx");  // not available: ignored
    EXPECT_EQ(loc.SelectedLocale().code, "en");
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(changes, (std::vector<std::string>{"en"}));
}

TEST(Audio, SilentPlaybackKeepsTimeAndTheMixerSpeaksDecibels) {
    World world;
    auto clip = std::make_shared<AudioClip>();
    clip->frequency = 1000;
    // 500 samples at 1000 a second.
    clip->samples.assign(500, 0.25f);  // half a second
    auto* src = world.CreateGameObject("s")->AddComponent<AudioSource>();
    src->clip = clip;
    src->pitch = 1;
    src->Play();
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);
    EXPECT_TRUE(src->isPlaying());
    // 20 frames of 0.02 s make 0.4 s; the tolerance allows for one frame more or less. Six further
    // frames reach 0.52 s, past the end of the clip.
    EXPECT_NEAR(src->time(), 0.4f, 0.021f);
    for (int i = 0; i < 6; ++i) world.Frame(0.02f);
    EXPECT_FALSE(src->isPlaying());

    AudioMixer mixer;
    float level = 1;
    EXPECT_TRUE(mixer.SetFloat("Volume", -10));
    EXPECT_TRUE(mixer.GetFloat("Volume", level));
    EXPECT_FLOAT_EQ(level, -10);
    // Decibels become a linear factor of 10^(dB/20), about 0.316 for -10.
    EXPECT_NEAR(mixer.Gain(), std::pow(10.0f, -10.0f / 20), 1e-4);
    EXPECT_FALSE(mixer.SetFloat("Pitch", 1));  // not exposed
    // The bottom of the scale is true silence: the formula would still give 0.0001 here.
    mixer.SetFloat("Volume", -80);
    EXPECT_FLOAT_EQ(mixer.Gain(), 0);
}

TEST(TextAsset, LoadsFilesAndMissingOnesAreNull) {
    // The process id in the name keeps test runs side by side from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("yomibi-text-asset-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "a,b\n";
    auto asset = TextAsset::Load(path.string());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->text, "a,b\n");
    std::filesystem::remove(path);
    LogCapture log;
    EXPECT_EQ(TextAsset::Load(path.string()), nullptr);
    EXPECT_FALSE(log.Lines().empty());
}

}  // namespace
}  // namespace engine
