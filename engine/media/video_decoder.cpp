/*
 * Turns a video file into numbered RGBA pictures with FFmpeg. Opening probes the file, decodes one
 * frame to learn which timestamp counts as frame 0, then rewinds. After that, packets go from the
 * demuxer into the codec, decoded frames get their index from their timestamp, and the scaler
 * writes the requested output size. Sequential reads and seeks share one position, lastIndex,
 * which decides whether a request continues forward or jumps to a key frame first. The public
 * class forwards to a hidden implementation that owns the FFmpeg objects.
 */
#include "engine/media/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Decoding forward is cheaper than a seek for short hops.
constexpr int FORWARD_DECODE_LIMIT = 48;
// Refused packets tolerated within one Receive call; the 33rd ends that call with false.
constexpr int MAX_BAD_PACKETS = 32;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Applied to both the clip's own size and the requested output size, so the RGBA buffer size
// computed in Convert stays bounded. Exactly MAX_SIZE is still accepted.
bool ValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= VideoDecoder::MAX_SIZE &&
           height <= VideoDecoder::MAX_SIZE;
}

}  // namespace

// Owns the raw FFmpeg objects. Each pointer is null while closed, and a non-null format is what
// marks the decoder as open.
struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0;  // seconds per timestamp tick
    double fps = 0;
    int frameCount = 0;
    // Timestamp of the first decoded frame, subtracted from later ones so that numbering starts at
    // 0.
    int64_t baseTimestamp = 0;
    // Index of the last frame taken from the codec: -1 after a rewind or seek, frameCount once the
    // end is reached.
    int lastIndex = -1;
    int outWidth = 0, outHeight = 0;
    bool inputDone = false;  // the demuxer is drained and the decoder was told so
    std::string name;

    ~Impl() { Close(); }

    // Works on a partly opened or already closed state, because the FFmpeg free functions accept
    // null and reset the pointers they are given. sws_freeContext takes its pointer by value, so
    // scaler is cleared by hand.
    void Close() {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        stream = -1;
        lastIndex = -1;
        frameCount = 0;
        inputDone = false;
    }

    // Releases whatever Open had built so far and returns false, which lets each step of Open end
    // with a single return.
    bool Fail(const std::string& what) {
        Log::Warning("Video " + name + ": " + what + "; the clip is not played");
        Close();
        return false;
    }

    bool Open(const std::filesystem::path& file) {
        name = file.filename().string();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return Fail("no such file");
        // Local files in the MP4 container only: no other protocol, no references elsewhere.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const AVInputFormat* mp4 = av_find_input_format("mp4");
        // The explicit "file:" prefix stops FFmpeg from reading a colon inside the path as the end
        // of a protocol name.
        std::string url = "file:" + std::filesystem::absolute(file, ec).string();
        int rc = avformat_open_input(&format, url.c_str(), mp4, &options);
        // Entries the demuxer did not consume stay in the dictionary, so it is freed on success
        // and failure alike.
        av_dict_free(&options);
        if (rc < 0) return Fail("cannot be opened (" + AvError(rc) + ")");
        if ((rc = avformat_find_stream_info(format, nullptr)) < 0)
            return Fail("has no readable streams (" + AvError(rc) + ")");
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return Fail("holds no video we can decode");
        AVStream* st = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, st->codecpar) < 0)
            return Fail("has unusable codec parameters");
        codec->thread_count = 1;  // one frame in, one frame out: exact seeks stay simple
        if ((rc = avcodec_open2(codec, decoder, nullptr)) < 0)
            return Fail("cannot be decoded (" + AvError(rc) + ")");
        if (!ValidSize(codec->width, codec->height)) return Fail("has an unusable picture size");
        timeBase = av_q2d(st->time_base);
        // The average rate is preferred; r_frame_rate stands in when the container gives no
        // average.
        AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        // Written as negated ranges so that NaN is refused too. Seek and Duration divide by these
        // values and rely on them being positive.
        if (!(fps > 0 && fps <= 1000) || !(timeBase > 0)) return Fail("has no frame rate");
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet) return Fail("could not get decoding memory");
        // The container's own count is used when present; otherwise the whole file is read once to
        // count packets.
        frameCount = st->nb_frames > 0 ? static_cast<int>(st->nb_frames) : CountFrames();
        if (frameCount <= 0) return Fail("holds no frames");
        // The first frame's timestamp is frame 0, whatever the container's offsets.
        if (!Receive()) return Fail("holds no decodable frame");
        baseTimestamp = Timestamp();
        lastIndex = 0;
        // The probe above consumed frame 0, so go back and let the first DecodeNext deliver it
        // again.
        return Rewind();
    }

    // Counts the video stream's packets without decoding them, taking one packet as one frame. The
    // codec has received nothing yet, so moving the demuxer back needs no codec flush.
    int CountFrames() {
        int count = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) ++count;
            av_packet_unref(packet);
        }
        av_seek_frame(format, stream, StartTimestamp(), AVSEEK_FLAG_BACKWARD);
        return count;
    }

    int64_t StartTimestamp() const {
        int64_t start = format->streams[stream]->start_time;
        return start == AV_NOPTS_VALUE ? 0 : start;
    }

    int64_t Timestamp() const {
        int64_t ts = frame->best_effort_timestamp;
        return ts == AV_NOPTS_VALUE ? frame->pts : ts;
    }

    // Converts ticks to seconds to frames, rounded to the nearest. With a time base of 1/15360 and
    // 30 fps, a timestamp 1024 ticks after the base gives 1024 / 15360 * 30 = frame 2. A frame
    // without a timestamp is taken as the successor of the last one.
    int IndexOfFrame() const {
        int64_t ts = Timestamp();
        if (ts == AV_NOPTS_VALUE) return lastIndex + 1;
        return static_cast<int>(
            std::llround(static_cast<double>(ts - baseTimestamp) * timeBase * fps));
    }

    // The next decoded picture into `frame`; false at the end or on a hard error.
    bool Receive() {
        int badPackets = 0;
        while (true) {
            // Ask for output before feeding input: one packet may yield no frame yet, or several,
            // and EAGAIN is the codec's request for more data.
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) return true;
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) {
                Log::Warning("Video " + name + ": decoding stopped (" + AvError(rc) + ")");
                return false;
            }
            if (inputDone) return false;
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                inputDone = true;
                // A null packet switches the codec to draining: it hands out its delayed frames
                // and then reports EOF. It takes no new packets until SeekTimestamp flushes it.
                avcodec_send_packet(codec, nullptr);  // drain the frames still inside
                continue;
            }
            if (packet->stream_index == stream) {
                rc = avcodec_send_packet(codec, packet);
                if (rc < 0 && rc != AVERROR(EAGAIN) && ++badPackets > MAX_BAD_PACKETS) {
                    av_packet_unref(packet);
                    Log::Warning("Video " + name + ": too many damaged packets; decoding stopped");
                    return false;
                }
            }
            av_packet_unref(packet);
        }
    }

    bool Convert(VideoFrame& out) {
        // Reuses the scaler while sizes and format stay the same and rebuilds it otherwise, so a
        // new output size takes effect with the next picture. The source size comes from the frame
        // itself.
        scaler = sws_getCachedContext(
            scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            outWidth, outHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            Log::Warning("Video " + name + ": frame cannot be converted to RGBA");
            return false;
        }
        out.Width = outWidth;
        out.Height = outHeight;
        // Rows are packed without padding: 540 x 960 gives strides of 2160 bytes and a buffer of
        // 2,073,600 bytes.
        out.Rgba.resize(static_cast<size_t>(outWidth) * outHeight * 4);
        uint8_t* planes[4] = {out.Rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {outWidth * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        return true;
    }

    bool Next(VideoFrame& out, bool convert) {
        if (!format) return false;
        if (!Receive()) {
            // Marks the end, so NextFrameIndex reports frameCount from here on.
            lastIndex = frameCount;
            return false;
        }
        lastIndex = IndexOfFrame();
        out.Index = lastIndex;
        // The frame still had to be decoded, since later frames may be predicted from it; just the
        // colour conversion and scaling are saved.
        if (!convert) {
            out.Rgba.clear();
            out.Width = out.Height = 0;
            return true;
        }
        return Convert(out);
    }

    bool SeekTimestamp(int64_t ts) {
        int rc = av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            Log::Warning("Video " + name + ": seek failed (" + AvError(rc) + ")");
            return false;
        }
        // Drops frames and references from the old position and ends draining. Without it, stale
        // pictures could come out after the jump.
        avcodec_flush_buffers(codec);
        inputDone = false;
        lastIndex = -1;
        return true;
    }

    // Takes the earlier of the two timestamps, as the stream's declared start and its first
    // decoded frame can differ.
    bool Rewind() { return SeekTimestamp(std::min(StartTimestamp(), baseTimestamp)); }

    // Decodes forward until frame `index` (or the first one past it) is in `out`.
    bool DecodeUntil(int index, VideoFrame& out) {
        while (Receive()) {
            lastIndex = IndexOfFrame();
            // Frames before the target are decoded but not converted, which keeps long runs from a
            // key frame cheaper.
            if (lastIndex < index) continue;
            out.Index = lastIndex;
            return Convert(out);
        }
        lastIndex = frameCount;
        return false;
    }

    bool Seek(int index, VideoFrame& out) {
        if (!format) return false;
        if (index < 0) index = 0;
        if (index >= frameCount) index = frameCount - 1;
        // With lastIndex 10, frames 11 to 58 are reached by decoding on, while 59 goes through a
        // seek. Asking for the current or an earlier frame also seeks, because the codec cannot
        // step back.
        if (index > lastIndex && index - lastIndex <= FORWARD_DECODE_LIMIT &&
            lastIndex < frameCount)
            return DecodeUntil(index, out);
        // The inverse of IndexOfFrame: frame 90 at 30 fps is 3 s, or 46080 ticks of 1/15360 s. The
        // backward flag then lands on a key frame at or before it.
        int64_t ts = baseTimestamp + std::llround(index / fps / timeBase);
        if (!SeekTimestamp(ts)) return false;
        if (!Receive()) return false;
        int first = IndexOfFrame();
        if (first > index) {  // the container's index put us past the frame: start over
            if (!Rewind()) return false;
            return DecodeUntil(index, out);
        }
        lastIndex = first;
        if (first == index) {
            out.Index = first;
            return Convert(out);
        }
        return DecodeUntil(index, out);
    }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
VideoDecoder::~VideoDecoder() = default;

// The output size is settled after the clip is open, since 0 x 0 takes the size from the codec. A
// single zero, such as 540 x 0, is refused and closes the clip again.
bool VideoDecoder::Open(const std::filesystem::path& file, int outputWidth, int outputHeight) {
    impl_->Close();
    if (!impl_->Open(file)) return false;
    if (outputWidth == 0 && outputHeight == 0) {
        outputWidth = impl_->codec->width;
        outputHeight = impl_->codec->height;
    }
    if (!SetOutputSize(outputWidth, outputHeight)) {
        impl_->Close();
        return false;
    }
    return true;
}

void VideoDecoder::Close() {
    impl_->Close();
}
bool VideoDecoder::IsOpen() const {
    return impl_->format != nullptr;
}
int VideoDecoder::Width() const {
    return impl_->codec ? impl_->codec->width : 0;
}
int VideoDecoder::Height() const {
    return impl_->codec ? impl_->codec->height : 0;
}
int VideoDecoder::OutputWidth() const {
    return impl_->outWidth;
}
int VideoDecoder::OutputHeight() const {
    return impl_->outHeight;
}

// A refused size leaves the previous one in force.
bool VideoDecoder::SetOutputSize(int width, int height) {
    if (!ValidSize(width, height)) {
        Log::Warning("Video output size " + std::to_string(width) + "x" + std::to_string(height) +
                     " refused");
        return false;
    }
    impl_->outWidth = width;
    impl_->outHeight = height;
    return true;
}

int VideoDecoder::FrameCount() const {
    return IsOpen() ? impl_->frameCount : 0;
}
double VideoDecoder::FrameRate() const {
    return IsOpen() ? impl_->fps : 0;
}
double VideoDecoder::Duration() const {
    return IsOpen() ? impl_->frameCount / impl_->fps : 0;
}
// After opening, lastIndex is -1 and this gives 0; at the end the minimum holds it at frameCount
// instead of one more.
int VideoDecoder::NextFrameIndex() const {
    return IsOpen() ? std::min(impl_->lastIndex + 1, impl_->frameCount) : 0;
}

bool VideoDecoder::DecodeNext(VideoFrame& frame, bool convert) {
    return impl_->Next(frame, convert);
}
bool VideoDecoder::SeekToFrame(int index, VideoFrame& frame) {
    return impl_->Seek(index, frame);
}

}  // namespace engine
