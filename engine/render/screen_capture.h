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
    // The block of the screen as it is now at column x, row y counted from the bottom, of
    // width × height pixels, upright in `target` (which takes that size): one copy of the kept
    // rows, turned to bottom-first order in the copy; no intermediate target. Parts of the
    // block outside the screen are transparent black. False (logged) when there is no screen;
    // `target` is then transparent black.
    static bool CaptureScreenBlockIntoTexture(Texture2D& target, int x, int y, int width,
                                              int height);
    // An upright copy of the screen as it is now.
    static Texture2DPtr CaptureScreenshotAsTexture();
    // Writes a PNG of the finished frame (the overlay included) once this frame is done.
    // A relative path is taken inside the persistent data folder.
    static void CaptureScreenshot(const std::string& path, int superSize = 1);

    // Encodes `screen` upright and writes it atomically; false (logged) on failure.
    static bool WritePng(const RenderTexture& screen, const std::filesystem::path& path);
};

}  // namespace engine
