#include "engine/render/screen_capture.h"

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

// The screen upright in bottom-first rows, as textures keep them.
PixelBuffer UprightCopy(const RenderTexture& screen) {
    PixelBuffer out(screen.width(), screen.height());
    TextureSource src(screen);
    Color32* dst = out.MutableData();
    for (int j = 0; j < screen.height(); ++j)
        std::memcpy(dst + static_cast<size_t>(j) * screen.width(), src.Row(j),
                    screen.width() * sizeof(Color32));
    return out;
}

}  // namespace

void ScreenCapture::CaptureScreenshotIntoRenderTexture(RenderTexture* target) {
    RenderTexture* screen = CurrentScreen("CaptureScreenshotIntoRenderTexture");
    if (!screen) return;
    if (!target) {
        Log::Warning("CaptureScreenshotIntoRenderTexture: no render texture given; nothing captured");
        return;
    }
    if (target == screen) return;
    if (target->width() == screen->width() && target->height() == screen->height()) {
        // The screen's top-first bytes read bottom-first: the mirrored grab, shared for free.
        target->MutablePixels() = screen->Pixels();
        return;
    }
    Graphics::Blit(TextureSource(*screen), target, {1, -1}, {0, 1});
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
    if (!file.Open(path) || !file.Write(png) || !file.Commit()) {
        Log::Warning("CaptureScreenshot: could not write '" + path.string() + "'");
        return false;
    }
    Log::Info("CaptureScreenshot: wrote '" + path.string() + "'");
    return true;
}

}  // namespace engine
