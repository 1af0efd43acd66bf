#pragma once
// A picture cameras and Blit draw into, and the pool of temporary ones.
//
// Rows are stored bottom row first like Texture2D, except for the screen framebuffer, which
// keeps its rows top first because that is the order a window shows them in.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/color.h"
#include "engine/render/pixel_buffer.h"
#include "engine/render/texture2d.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, Default };
enum class RenderTextureReadWrite { Default, Linear, sRGB };

class RenderTexture {
public:
    // Depth and format are accepted for code written against a GPU; every target is RGBA8.
    RenderTexture(int width, int height, int depth = 0,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // The window's framebuffer (rows top first). Made by the render system.
    static std::unique_ptr<RenderTexture> CreateScreen(int width, int height);

    int width() const { return pixels_.Width(); }
    int height() const { return pixels_.Height(); }
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    bool IsScreen() const { return screen_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    std::string name;

    // Pixel (x, y), y counted from the bottom edge; outside reads clamp to the edge.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 color);
    void Clear(Color color);
    // New size; contents become transparent black. Sizes below 1 count as 1.
    void Resize(int width, int height);

    // The bytes in storage order.
    const PixelBuffer& Pixels() const { return pixels_; }
    PixelBuffer& MutablePixels() { return pixels_; }
    // Top-down view for the painter.
    Surface TopDownSurface();
    // Pointer to the bottom row and the step to the row above it.
    const Color32* BottomRow() const;
    std::ptrdiff_t UpwardStride() const { return screen_ ? -width() : width(); }

    // The target ReadPixels reads from, as on a GPU; none means the screen. Per thread.
    static inline thread_local RenderTexture* active = nullptr;

    // A target of at least this size from the current pool; give it back with ReleaseTemporary.
    // Its contents are whatever the last user left.
    static RenderTexture* GetTemporary(
        int width, int height, int depthBuffer = 0,
        RenderTextureFormat format = RenderTextureFormat::ARGB32,
        RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default, int antiAliasing = 1);
    static void ReleaseTemporary(RenderTexture* texture);

private:
    struct ScreenTag {};
    RenderTexture(ScreenTag, int width, int height);

    PixelBuffer pixels_;
    int depth_ = 0;
    RenderTextureFormat format_ = RenderTextureFormat::ARGB32;
    bool screen_ = false;
};

// Temporary targets handed out by GetTemporary. One per render system; a target released
// here and not asked for again for a few frames is freed.
class RenderTexturePool {
public:
    static constexpr int IDLE_FRAMES_BEFORE_FREE = 15;

    RenderTexturePool() = default;
    ~RenderTexturePool();
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;

    RenderTexture* Get(int width, int height, int depth, RenderTextureFormat format);
    // False (and a warning) for a target this pool did not hand out or that is already back.
    bool Release(RenderTexture* texture);
    // Ages idle targets and frees the old ones; the render system calls it once a frame.
    void EndFrame();

    int Count() const { return static_cast<int>(entries_.size()); }
    int InUseCount() const;

private:
    struct Entry {
        std::unique_ptr<RenderTexture> texture;
        bool inUse = false;
        int idleFrames = 0;
    };
    std::vector<Entry> entries_;
};

// What static calls work with on this thread: the pool GetTemporary draws from and the
// screen that ReadPixels reads when no target is active. In order: a context made current by
// a RenderContextScope, else the render system of the current world, else a pool of the
// thread's own and no screen.
struct RenderContext {
    RenderTexturePool* pool = nullptr;
    RenderTexture* screen = nullptr;

    static RenderContext Current();
    static RenderTexturePool& Pool();
};

// Makes a context current for its lifetime and then restores the one before.
class RenderContextScope {
public:
    explicit RenderContextScope(RenderContext context);
    ~RenderContextScope();
    RenderContextScope(const RenderContextScope&) = delete;
    RenderContextScope& operator=(const RenderContextScope&) = delete;

private:
    RenderContext previous_;
};

}  // namespace engine
