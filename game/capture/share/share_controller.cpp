/*
 * Uses the existence of one file as the signal that a capture is done, so the routine can span
 * several frames between asking for the picture and opening the share sheet.
 */
#include "game/capture/share/share_controller.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/screen_capture.h"
#include "game/capture/share/share_sheet_request.h"

namespace game {

void ShareController::ShareCaptureScreenshot() {
    StartCoroutine(ShareRoutine());
}

engine::Routine ShareController::ShareRoutine() {
    std::filesystem::path path = PersistentDataPath(world(), SCREENSHOT_FILE);
    if (path.empty()) co_return;
    // An old capture must never be the one shared.
    std::error_code ec;
    // If the old file stayed, the wait below would end at once. A file that does not exist is no
    // error for this call, so a first capture logs no warning.
    std::filesystem::remove(path, ec);
    if (ec)
        engine::Log::Warning("Share: could not remove the old " + path.string() + ": " +
                             ec.message());

    engine::ScreenCapture::CaptureScreenshot(SCREENSHOT_FILE);
    while (!std::filesystem::exists(path, ec)) co_await engine::NextFrame();

    engine::ShareRequest request;
    request.FilePath = path.string();
    request.Text = tweetText;
    request.Url = tweetURL;
    OpenShareSheet(world(), request);
}

}  // namespace game
