/*
 * Stores the pixels that cameras and blits draw into, recycles temporary targets between frames,
 * and picks the pool and screen that static calls use. The screen keeps its top row first and
 * other targets their bottom row first, so pixel access depends on screen_. GetTemporary and
 * ReleaseTemporary look up the pool anew at each call, so both calls for one target must run under
 * the same context.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/render_system.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : pixels_(std::max(width, 1), std::max(height, 1)), depth_(depth), format_(format) {}

RenderTexture::RenderTexture(ScreenTag, int width, int height)
    : pixels_(std::max(width, 1), std::max(height, 1), Color32(0, 0, 0, 255)), screen_(true) {
    name = "Screen";
}

RenderTexture::~RenderTexture() {
    if (active == this) active = nullptr;
}

std::unique_ptr<RenderTexture> RenderTexture::CreateScreen(int width, int height) {
    return std::unique_ptr<RenderTexture>(new RenderTexture(ScreenTag{}, width, height));
}

const Color32* RenderTexture::BottomRow() const {
    const Color32* p = pixels_.Data();
    // In a 4 × 3 screen the bottom row starts at index 12 − 4 = 8 and UpwardStride is −4, so
    // GetPixel32(1, 2) reads index 8 − 8 + 1 = 1, in the top row.
    return screen_ ? p + (pixels_.PixelCount() - width()) : p;
}

Surface RenderTexture::TopDownSurface() {
    Color32* p = pixels_.MutableData();
    return screen_ ? Surface::TopDown(p, width(), height())
                   : Surface::BottomUp(p, width(), height());
}

Color32 RenderTexture::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    return BottomRow()[static_cast<std::ptrdiff_t>(y) * UpwardStride() + x];
}

void RenderTexture::SetPixel32(int x, int y, Color32 color) {
    // Writes outside the picture are dropped, not clamped as reads are, so a shape crossing the
    // edge does not smear along it.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    int storageRow = screen_ ? height() - 1 - y : y;
    pixels_.MutableData()[static_cast<size_t>(storageRow) * width() + x] = color;
}

void RenderTexture::Clear(Color color) {
    pixels_.Fill(Color32(color));
}

void RenderTexture::Resize(int width, int height) {
    pixels_.Reset(std::max(width, 1), std::max(height, 1),
                  screen_ ? Color32(0, 0, 0, 255) : Color32());
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBuffer,
                                           RenderTextureFormat format, RenderTextureReadWrite,
                                           int) {
    return RenderContext::Pool().Get(width, height, depthBuffer, format);
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    if (texture) RenderContext::Pool().Release(texture);
}

// ---- pool

RenderTexturePool::~RenderTexturePool() {
    for (auto& e : entries_)
        if (RenderTexture::active == e.texture.get()) RenderTexture::active = nullptr;
}

RenderTexture* RenderTexturePool::Get(int width, int height, int depth,
                                      RenderTextureFormat format) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    for (auto& e : entries_) {
        RenderTexture& t = *e.texture;
        // Size, depth and format must match exactly; a larger idle target is not handed out. The
        // old pixels stay, so a caller that does not cover the whole target must clear it.
        if (!e.inUse && t.width() == width && t.height() == height && t.depth() == depth &&
            t.format() == format) {
            e.inUse = true;
            e.idleFrames = 0;
            return &t;
        }
    }
    Entry e;
    e.texture = std::make_unique<RenderTexture>(width, height, depth, format);
    e.texture->name = "TempBuffer " + std::to_string(entries_.size());
    e.inUse = true;
    // Growing or erasing the vector moves the entries but not the textures they own, so pointers
    // already handed out stay valid.
    entries_.push_back(std::move(e));
    return entries_.back().texture.get();
}

bool RenderTexturePool::Release(RenderTexture* texture) {
    for (auto& e : entries_) {
        if (e.texture.get() != texture) continue;
        if (!e.inUse) {
            Log::Warning("ReleaseTemporary: '" + texture->name + "' was already released");
            return false;
        }
        e.inUse = false;
        e.idleFrames = 0;
        return true;
    }
    // No entry owns this pointer and its target may be gone, so it is compared but not
    // dereferenced.
    Log::Warning("ReleaseTemporary: the render texture was not taken with GetTemporary; ignored");
    return false;
}

void RenderTexturePool::EndFrame() {
    std::erase_if(entries_, [](Entry& e) {
        // A target in use does not age, because the test stops at inUse. Release sets the count to
        // 0, so an idle target survives 15 calls and is freed in the 16th.
        if (e.inUse || ++e.idleFrames <= IDLE_FRAMES_BEFORE_FREE) return false;
        if (RenderTexture::active == e.texture.get()) RenderTexture::active = nullptr;
        return true;
    });
}

int RenderTexturePool::InUseCount() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.inUse; }));
}

// ---- context

namespace {
thread_local RenderContext currentContext;
}

RenderContext RenderContext::Current() {
    // A scope's context is taken whole: one with a pool but no screen gives a null screen and does
    // not borrow the world's.
    if (currentContext.pool || currentContext.screen) return currentContext;
    if (RenderSystem* system = RenderSystem::Current()) return system->Context();
    return {};
}

RenderTexturePool& RenderContext::Pool() {
    if (RenderTexturePool* pool = Current().pool) return *pool;
    thread_local RenderTexturePool threadPool;
    return threadPool;
}

RenderContextScope::RenderContextScope(RenderContext context) : previous_(currentContext) {
    currentContext = context;
}

RenderContextScope::~RenderContextScope() {
    currentContext = previous_;
}

}  // namespace engine
