#pragma once
// ShareController: shares a fresh picture of the whole screen through the share sheet, with
// the scene's text and address.

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace game {

class ShareController : public engine::Component {
public:
    static constexpr const char* SCREENSHOT_FILE = "screenshot.png";

    std::string tweetText;
    std::string tweetURL;

    // Bound to a share control: starts the share routine.
    void ShareCaptureScreenshot();
    // Removes the last capture, has the finished frame written, waits for the file and opens
    // the share sheet with it.
    engine::Routine ShareRoutine();
};

}  // namespace game
