#pragma once
// Grabs of the finished screen picture.

#include <filesystem>
#include <string>

#include "engine/render/texture2d.h"

namespace engine {

class RenderTexture;

class ScreenCapture {
public:
    // Copies the screen as it is now into `target`, stretched when the sizes differ. The rows
    // arrive top row first, as a GPU grab does: in the target's bottom-first order the picture
    // is upside down; Blit it with scale (1, −1) and offset (0, 1) to stand it upright.
    // Costs no copy until either picture is drawn on again.
    static void CaptureScreenshotIntoRenderTexture(RenderTexture* target);
    // An upright copy of the screen as it is now.
    static Texture2DPtr CaptureScreenshotAsTexture();
    // Writes a PNG of the finished frame (the overlay included) once this frame is done.
    // A relative path is taken inside the persistent data folder.
    static void CaptureScreenshot(const std::string& path, int superSize = 1);

    // Encodes `screen` upright and writes it atomically; false (logged) on failure.
    static bool WritePng(const RenderTexture& screen, const std::filesystem::path& path);
};

}  // namespace engine
