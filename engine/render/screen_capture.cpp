/*
 * Copies the current screen into render textures, textures and PNG files. The screen's rows are
 * top first and textures' are bottom first, so each path either turns the rows over or, for render
 * textures, deliberately delivers the picture upside down. The immediate grabs read the screen of
 * the current RenderContext, while CaptureScreenshot only queues a path with the render system,
 * because the frame is not finished when it is called.
 */
#include "engine/render/screen_capture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/render/graphics.h"
#include "engine/render/png_codec.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"

namespace engine {

namespace {

RenderTexture* CurrentScreen(const char* caller) {
    RenderTexture* screen = RenderContext::Current().screen;
    if (!screen) Log::Warning(std::string(caller) + ": there is no screen to capture");
    return screen;
}

// The block (x, y, w, h) of `screen` (y from the bottom) into `out` in bottom-first rows, as
// textures keep them. Each kept pixel is written once; the rest of the block is cleared.
void CopyBlockUpright(const RenderTexture& screen, int x, int y, int w, int h, PixelBuffer& out) {
    // The buffer's contents are not to be relied on after this, so each branch below must write
    // the full width of its row.
    out.ResetForOverwrite(w, h);
    if (out.IsEmpty()) return;
    w = out.Width();
    h = out.Height();
    Color32* dst = out.OverwriteData();
    TextureSource src(screen);
    // Both ends are clamped to the screen, which keeps the copy inside it. With x = −2, w = 5 and
    // a screen 10 wide, x0 is 0 and x1 is 3: two pixels are cleared, three copied, and nothing is
    // left to clear on the right.
    const int x0 = std::clamp(x, 0, screen.width()), x1 = std::clamp(x + w, 0, screen.width());
    for (int j = 0; j < h; ++j) {
        Color32* row = dst + static_cast<size_t>(j) * w;
        const int sy = y + j;
        // x1 <= x0 means the block lies wholly beside the screen; the offsets used below would
        // then fall outside the row.
        if (sy < 0 || sy >= screen.height() || x1 <= x0) {
            std::fill(row, row + w, Color32());
            continue;
        }
        std::fill(row, row + (x0 - x), Color32());
        std::memcpy(row + (x0 - x), src.Row(sy) + x0,
                    static_cast<size_t>(x1 - x0) * sizeof(Color32));
        std::fill(row + (x1 - x), row + w, Color32());
    }
}

PixelBuffer UprightCopy(const RenderTexture& screen) {
    PixelBuffer out;
    CopyBlockUpright(screen, 0, 0, screen.width(), screen.height(), out);
    return out;
}

}  // namespace

void ScreenCapture::CaptureScreenshotIntoRenderTexture(RenderTexture* target) {
    RenderTexture* screen = CurrentScreen("CaptureScreenshotIntoRenderTexture");
    if (!screen) return;
    if (!target) {
        Log::Warning(
            "CaptureScreenshotIntoRenderTexture: no render texture given; nothing captured");
        return;
    }
    if (target == screen) return;
    if (target->width() == screen->width() && target->height() == screen->height()) {
        // The screen's top-first bytes read bottom-first: the mirrored grab, shared for free.
        target->MutablePixels() = screen->Pixels();
        return;
    }
    // The negative scale maps v to 1 − v, so the target's bottom row samples the top of the
    // screen. This gives the same upside-down picture as the shared copy above, and callers need
    // not know which path ran.
    Graphics::Blit(TextureSource(*screen), target, {1, -1}, {0, 1});
}

bool ScreenCapture::CaptureScreenBlockIntoTexture(Texture2D& target, int x, int y, int width,
                                                  int height) {
    RenderTexture* screen = CurrentScreen("CaptureScreenBlockIntoTexture");
    if (screen) {
        CopyBlockUpright(*screen, x, y, width, height, target.MutablePixels());
    } else {
        target.Reinitialize(width, height);
    }
    // Needed on both paths, since the pixels were replaced either way and writing through
    // MutablePixels does not go through the texture's own setters.
    target.MarkChanged();
    return screen != nullptr;
}

Texture2DPtr ScreenCapture::CaptureScreenshotAsTexture() {
    RenderTexture* screen = CurrentScreen("CaptureScreenshotAsTexture");
    if (!screen) return nullptr;
    auto texture = std::make_shared<Texture2D>();
    texture->MutablePixels() = UprightCopy(*screen);
    return texture;
}

void ScreenCapture::CaptureScreenshot(const std::string& path, int) {
    RenderSystem* system = RenderSystem::Current();
    if (!system) {
        Log::Warning("CaptureScreenshot: no world is drawing; '" + path + "' not written");
        return;
    }
    system->RequestScreenshotFile(path);
}

bool ScreenCapture::WritePng(const RenderTexture& screen, const std::filesystem::path& path) {
    std::vector<uint8_t> png = Png::Encode(UprightCopy(screen));
    if (png.empty()) return false;
    AtomicFile file;
    // The tests stop at the first failure, so Commit is reached only after the whole PNG was
    // written.
    if (!file.Open(path) || !file.Write(png) || !file.Commit()) {
        Log::Warning("CaptureScreenshot: could not write '" + path.string() + "'");
        return false;
    }
    Log::Info("CaptureScreenshot: wrote '" + path.string() + "'");
    return true;
}

}  // namespace engine
