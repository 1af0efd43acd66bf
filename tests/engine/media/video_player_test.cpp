/*
 * Drives a player by hand with Advance, one clip frame time per step, so that each step has a
 * known frame to expect. Requests such as Prepare and Play take effect in a later Advance, which
 * is also where the events counted by the fixture are raised. Shown pictures are compared by hash
 * with those of a separate decoder reading the same clip. The last test lets the world's frame
 * loop do the advancing instead.
 */
#include "engine/media/video_player.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_texture.h"

namespace engine {
namespace {

constexpr double FRAME = 1.0 / 24;  // the clips' own frame time

std::string Clip(int n) {
    return std::string(YOMIBI_SOURCE_DIR) + "/assets/video/weather" + std::to_string(n) + ".mp4";
}

size_t Hash(const VideoFrame& f) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(f.Rgba.data()), f.Rgba.size()));
}

// Builds the reference by decoding straight through at the given size, which must equal the size
// the player decodes at or no hash will match. The check on Open is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<size_t> SequentialHashes(const std::string& file, int w, int h) {
    VideoDecoder d;
    EXPECT_TRUE(d.Open(file, w, h));
    std::vector<size_t> hashes;
    VideoFrame f;
    while (d.DecodeNext(f)) hashes.push_back(Hash(f));
    return hashes;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        player.url = Clip(0);
        // The handles are kept for the whole test. As subs is declared after player, it is
        // destroyed before it.
        subs.push_back(player.prepareCompleted.Subscribe([this](VideoPlayer&) { ++prepared; }));
        subs.push_back(player.loopPointReached.Subscribe([this](VideoPlayer&) { ++loops; }));
        subs.push_back(
            player.errorReceived.Subscribe([this](VideoPlayer&, const std::string&) { ++errors; }));
    }
    VideoPlayer player;
    std::vector<Subscription> subs;
    int prepared = 0, loops = 0, errors = 0;
};

TEST_F(VideoPlayerTest, PreparesOnTheNextUpdateAndStartsAtTheChosenFrame) {
    player.Prepare();
    EXPECT_FALSE(player.isPrepared());
    player.SetFrame(1);  // before preparation: applied once prepared
    player.Advance(FRAME);
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(player.isPrepared());
    EXPECT_EQ(player.frameCount(), 96u);
    EXPECT_DOUBLE_EQ(player.frameRate(), 24);
    EXPECT_EQ(player.frame(), 1);
    EXPECT_FALSE(player.isPlaying());

    auto expected = SequentialHashes(Clip(0), 270, 480);
    player.Play();
    // Frame 1 is already on show, so the first step brings frame 2 and the eighth brings frame 9.
    for (int i = 2; i < 10; ++i) {
        player.Advance(FRAME);
        EXPECT_EQ(player.frame(), i);
        EXPECT_EQ(Hash(player.CurrentFrame()), expected[i]) << i;
    }
    // Updates faster than the clip show each frame for several of them.
    player.Advance(FRAME / 3);
    EXPECT_EQ(player.frame(), 9);
    player.Pause();
    // A full second would be 24 frames if the player were still running.
    player.Advance(1);
    EXPECT_EQ(player.frame(), 9);
    EXPECT_EQ(prepared, 1);
}

TEST_F(VideoPlayerTest, LoopsOrStopsAtTheEnd) {
    player.isLooping = true;
    player.Play();  // prepares first
    player.Advance(FRAME);
    EXPECT_TRUE(player.isPlaying());
    // 96 steps are one whole clip length, so exactly one loop report is due and frame 0 is back on
    // show.
    for (int i = 0; i < 96; ++i) player.Advance(FRAME);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(player.frame(), 0);
    player.Advance(FRAME);
    EXPECT_EQ(player.frame(), 1);
    EXPECT_TRUE(player.isPlaying());

    player.isLooping = false;
    // 200 steps run well past the end, yet the count rises only from 1 to 2: the end is reported
    // once without looping too, and the last frame stays up.
    for (int i = 0; i < 200; ++i) player.Advance(FRAME);
    EXPECT_EQ(loops, 2);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.frame(), 95);
}

TEST_F(VideoPlayerTest, DrawsIntoTheTargetAtItsSize) {
    RenderTexture target(135, 240);
    player.targetTexture = &target;
    player.url = "file://" + Clip(2);
    player.Play();
    player.Advance(FRAME);
    player.Advance(FRAME);
    // The pixel checks below are made against frame 0, so any other frame ends the test here.
    ASSERT_EQ(player.frame(), 0);
    const VideoFrame& f = player.CurrentFrame();
    ASSERT_EQ(f.Width, 135);
    auto expected = SequentialHashes(Clip(2), 135, 240);
    EXPECT_EQ(Hash(f), expected[0]);
    // Top-left of the frame is the texture's top row (y counted from the bottom).
    for (int x : {0, 67, 134}) {
        for (int row : {0, 120, 239}) {
            // Rows are packed without gaps, four bytes per pixel: row 120, x 67 starts at (120 ×
            // 135 + 67) × 4 = 65068.
            const uint8_t* p = &f.Rgba[(static_cast<size_t>(row) * 135 + x) * 4];
            EXPECT_EQ(target.GetPixel32(x, 239 - row), Color32(p[0], p[1], p[2], p[3]));
        }
    }
}

TEST_F(VideoPlayerTest, AMissingClipReportsAnError) {
    LogCapture cap;
    player.url = "/no/such/V_AppIngame_Rainy_1.mp4";
    player.Play();
    player.Advance(FRAME);
    // The failure surfaces in Advance as one event, and the next Advance must not try again and
    // report it twice.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(prepared, 0);
    EXPECT_FALSE(player.isPrepared());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(cap.Contains("could not prepare"));
    player.Advance(FRAME);
    EXPECT_EQ(errors, 1);
    // Pointing it at a real clip afterwards works.
    player.url = Clip(1);
    player.Prepare();
    player.Advance(FRAME);
    EXPECT_EQ(prepared, 1);
}

TEST(VideoPlayerWorldTest, RunsAsAComponentOnTheFrameLoop) {
    Log::SetEcho(false);
    World world;
    auto* player = world.CreateGameObject("video")->AddComponent<VideoPlayer>();
    player->url = Clip(1);
    player->isLooping = true;
    player->Play();
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 24);
    EXPECT_TRUE(player->isPlaying());
    // A range, not an exact frame, because some of the 30 updates may go into preparing and
    // starting. 30 is far below the clip's 96 frames, so looping cannot blur the result.
    EXPECT_GE(player->frame(), 25);
    EXPECT_LE(player->frame(), 30);
}

}  // namespace
}  // namespace engine
