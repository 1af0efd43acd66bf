/*
 * Checks that AudioManager plays a button's sound through a copy on its own object, so the sound
 * goes on when the button's scene is unloaded. PlaySound adds the copy to AudioSources_, and later
 * frames remove it once it has finished. With sound switched off in the game instance, the copy
 * still plays but at volume 0. The tests step frames of fixed length, so the moment a copy ends
 * can be worked out from clip length and pitch.
 */
#include "game/services/audio_manager.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"

namespace game {
namespace {

using engine::GameObject;
using engine::World;

constexpr float kDt = 0.01f;

std::shared_ptr<engine::AudioClip> Clip(float seconds) {
    auto clip = std::make_shared<engine::AudioClip>();
    // At 1000 samples a second, 0.2 s becomes 200 samples.
    clip->frequency = 1000;
    clip->samples.assign(static_cast<size_t>(seconds * 1000), 0.1f);
    return clip;
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        world.RegisterScene("Title", [this](World& w) {
            GameObject* go = w.CreateGameObject("AudioManager");
            go->tag = AudioManager::TAG;
            manager = go->AddComponent<AudioManager>();
            GameObject* gi = w.CreateGameObject("GameInstance");
            gi->tag = GameInstance::TAG;
            gameInstance = gi->AddComponent<GameInstance>();
            button = w.CreateGameObject("Button")->AddComponent<engine::AudioSource>();
            button->clip = Clip(0.2f);
            // Volume and pitch are given uncommon values so that the first test can tell whether
            // the copy took them over.
            button->volume = 0.7f;
            button->pitch = 1.5f;
        });
        world.RegisterScene("Room", [](World& w) { w.CreateGameObject("content"); });
        world.LoadScene("Title");
        world.Frame(kDt);
    }

    World world;
    AudioManager* manager = nullptr;
    GameInstance* gameInstance = nullptr;
    engine::AudioSource* button = nullptr;
};

TEST_F(AudioManagerTest, CopyOutlivesItsSceneAndGoesTheFrameAfterItEnds) {
    World::Scope scope(world);
    manager->PlaySound(button);
    ASSERT_EQ(manager->AudioSources_.size(), 1u);
    // A Ref, because it is tested again after the source is destroyed, when it must read as false;
    // a plain pointer would dangle.
    engine::Ref<engine::AudioSource> copy = manager->AudioSources_[0];
    EXPECT_EQ(copy->gameObject(), manager->gameObject());
    EXPECT_EQ(copy->clip, button->clip);
    EXPECT_FLOAT_EQ(copy->volume, 0.7f);
    EXPECT_FLOAT_EQ(copy->pitch, 1.5f);

    world.LoadScene("Room");  // the button's scene goes away
    world.Frame(kDt);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isPlaying());

    int frames = 0;
    // The frame cap ends the loop if the copy never stops, and the length check below then fails.
    while (copy->isPlaying() && frames < 1000) {
        world.Frame(kDt);
        ++frames;
    }
    // 0.2 / 1.5 is about 0.133 s, so 13 or 14 frames, with two frames of tolerance.
    EXPECT_NEAR(frames * kDt, 0.2f / 1.5f, 2 * kDt);  // pitch 1.5 plays the clip faster
    EXPECT_TRUE(copy) << "still there in the frame it ended";
    world.Frame(kDt);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(manager->AudioSources_.empty());
}

TEST_F(AudioManagerTest, SoundOffStillPlaysTheCopySilently) {
    World::Scope scope(world);
    gameInstance->SetActiveSound(0);
    manager->PlaySound(button);
    ASSERT_EQ(manager->AudioSources_.size(), 1u);
    EXPECT_TRUE(manager->AudioSources_[0]->isPlaying());
    EXPECT_FLOAT_EQ(manager->AudioSources_[0]->volume, 0);
}

TEST_F(AudioManagerTest, SoundOffIsReadFromThisWorldsGameInstance) {
    World other;  // with another world current, its (absent) game instance must not be asked
    World::Scope scope(other);
    gameInstance->SetActiveSound(0);
    manager->PlaySound(button);
    ASSERT_EQ(manager->AudioSources_.size(), 1u);
    EXPECT_FLOAT_EQ(manager->AudioSources_[0]->volume, 0);
}

TEST_F(AudioManagerTest, ManyCopiesEachGoWhenTheirOwnEnds) {
    World::Scope scope(world);
    auto shortSound = world.CreateGameObject("Short")->AddComponent<engine::AudioSource>();
    shortSound->clip = Clip(0.05f);
    manager->PlaySound(button);
    manager->PlaySound(shortSound);
    manager->PlaySound(nullptr);  // logged, nothing added
    EXPECT_EQ(manager->AudioSources_.size(), 2u);
    // After 0.1 s the 0.05 s clip has ended and its copy is gone, while the button's copy needs
    // about 0.133 s and remains.
    world.RunFor(0.1f, kDt);
    ASSERT_EQ(manager->AudioSources_.size(), 1u);
    EXPECT_EQ(manager->AudioSources_[0]->clip, button->clip);
}

}  // namespace
}  // namespace game
