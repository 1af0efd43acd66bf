/*
 * Decodes the sample clips under the source folder and checks the frames against each other, not
 * against stored pictures. A straight run from first frame to last gives the reference hashes, and
 * each seek must then land on the same pixels. The last test feeds in damaged, empty and absent
 * files, which must be refused with a log message or, for a half clip, give fewer frames.
 */
#include "engine/media/video_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/log.h"

namespace engine {
namespace {

std::filesystem::path Clip(int n) {
    return std::filesystem::path(YOMIBI_SOURCE_DIR) / "assets/video" /
           ("weather" + std::to_string(n) + ".mp4");
}

// Covers the pixel bytes only, so index and size need their own checks. std::hash promises equal
// results only within one program run, so these values must not be stored as constants.
size_t Hash(const VideoFrame& f) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(f.Rgba.data()), f.Rgba.size()));
}

TEST(VideoDecoderTest, DecodesEveryFrameOfAGeneratedClip) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip(1)));
    EXPECT_EQ(decoder.Width(), 270);
    EXPECT_EQ(decoder.Height(), 480);
    EXPECT_EQ(decoder.FrameCount(), 96);
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 24);
    // 96 frames at 24 per second make 4 seconds.
    EXPECT_DOUBLE_EQ(decoder.Duration(), 4);
    VideoFrame frame;
    int n = 0;
    while (decoder.DecodeNext(frame)) {
        EXPECT_EQ(frame.Index, n++);
        // Four bytes per pixel with no padding between rows: 270 × 480 × 4 = 518400.
        ASSERT_EQ(frame.Rgba.size(), 270u * 480 * 4);
    }
    EXPECT_EQ(n, 96);
    EXPECT_EQ(decoder.NextFrameIndex(), 96);
    EXPECT_FALSE(decoder.DecodeNext(frame));
}

TEST(VideoDecoderTest, SeeksToExactlyTheFrameAndLoops) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip(2), 135, 240));
    std::vector<size_t> sequential;
    VideoFrame frame;
    while (decoder.DecodeNext(frame)) {
        EXPECT_EQ(frame.Width, 135);
        sequential.push_back(Hash(frame));
    }
    // Has to stop the test on failure, because the loop below indexes this list up to 95.
    ASSERT_EQ(sequential.size(), 96u);
    // Backward, forward, short hop, long jump, the ends, and past the end (clamped).
    for (int target : {0, 95, 1, 37, 38, 40, 90, 5, 60, 0, 200}) {
        ASSERT_TRUE(decoder.SeekToFrame(target, frame)) << target;
        int expected = std::min(target, 95);
        EXPECT_EQ(frame.Index, expected);
        EXPECT_EQ(Hash(frame), sequential[expected]) << "frame " << target;
        // A seek hands over the target frame itself, so decoding continues with the one after it:
        // after a seek to 37 the next is 38, and after the clamped 200 it is 96.
        EXPECT_EQ(decoder.NextFrameIndex(), expected + 1);
    }
    // After the end, a seek to 0 plays the clip again from the start.
    while (decoder.DecodeNext(frame, false)) {
    }
    ASSERT_TRUE(decoder.SeekToFrame(0, frame));
    ASSERT_TRUE(decoder.DecodeNext(frame));
    EXPECT_EQ(frame.Index, 1);
    EXPECT_EQ(Hash(frame), sequential[1]);
}

TEST(VideoDecoderTest, BadFilesAreLoggedAndRefused) {
    Log::SetEcho(false);
    // The process id keeps test processes running at the same time out of each other's folder.
    auto folder =
        std::filesystem::temp_directory_path() / ("yomibi-video-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "garbage.mp4") << std::string(5000, 'x');
    // Opening the stream is enough to create a file of zero bytes.
    std::ofstream(folder / "empty.mp4");
    {  // the first half of a real clip
        std::ifstream in(Clip(0), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder / "half.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    LogCapture cap;
    for (const char* name : {"garbage.mp4", "empty.mp4", "missing.mp4"}) {
        VideoDecoder decoder;
        EXPECT_FALSE(decoder.Open(folder / name)) << name;
        EXPECT_FALSE(decoder.IsOpen());
        VideoFrame frame;
        EXPECT_FALSE(decoder.DecodeNext(frame));
        EXPECT_FALSE(decoder.SeekToFrame(3, frame));
        // One capture serves all three files, so the message must carry the name; otherwise an
        // earlier failure could satisfy the check for a later one.
        EXPECT_TRUE(cap.Contains(std::string("Video ") + name)) << name;
    }
    VideoDecoder
        truncated;  // may open or not; must never crash, and never report 96 frames decoded
    if (truncated.Open(folder / "half.mp4")) {
        VideoFrame frame;
        int n = 0;
        while (truncated.DecodeNext(frame, false)) ++n;
        EXPECT_LT(n, 96);
        // The result is ignored on purpose: frame 80 may lie beyond the cut, and the call only has
        // to return.
        truncated.SeekToFrame(80, frame);
    }
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip(0)));
    EXPECT_FALSE(decoder.SetOutputSize(0, 10));
    EXPECT_FALSE(decoder.SetOutputSize(100000, 10));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine
