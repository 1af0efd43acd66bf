#pragma once
// Decodes an MP4 (H.264) file into RGBA frames of a chosen size, in order or at any frame
// exactly. Frames are numbered from 0 by their presentation time.
//
//   VideoDecoder d;
//   if (d.Open(path, 540, 960)) while (d.DecodeNext(frame)) Show(frame);
//
// Only local files in the MP4 container are opened. Every failure is logged and answered with
// false; the decoder is then closed or at its end.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

struct VideoFrame {
    int Index = -1;
    int Width = 0, Height = 0;
    // Width × Height RGBA pixels, top row first. Empty when the frame was skipped unconverted.
    std::vector<uint8_t> Rgba;
};

class VideoDecoder {
public:
    static constexpr int MAX_SIZE = 8192;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Output size 0 × 0 means the clip's own size.
    bool Open(const std::filesystem::path& file, int outputWidth = 0, int outputHeight = 0);
    void Close();
    bool IsOpen() const;

    int Width() const;
    int Height() const;
    int OutputWidth() const;
    int OutputHeight() const;
    bool SetOutputSize(int width, int height);
    int FrameCount() const;
    double FrameRate() const;
    // FrameCount / FrameRate, in seconds.
    double Duration() const;
    // The index the next DecodeNext gives (FrameCount at the end).
    int NextFrameIndex() const;

    // The next frame in order; false at the end of the clip or on an error. With convert off
    // the pixels are not produced (fast skipping).
    bool DecodeNext(VideoFrame& frame, bool convert = true);
    // Exactly frame `index` (clamped to the clip): seeks back to a key frame and decodes
    // forward. Afterwards DecodeNext continues from index + 1.
    bool SeekToFrame(int index, VideoFrame& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
