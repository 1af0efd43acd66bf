#pragma once
// ConfirmationDelete: the panel that shows the picture about to be deleted, with confirm and
// cancel controls.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "game/services/screen_shot_info.h"

namespace game {

class InGameScreenshotUI;

class ConfirmationDelete : public engine::Component {
public:
    engine::Ref<InGameScreenshotUI> InGameScreenshotUI_;
    engine::Ref<engine::ui::Image> ScreenShotImage_;
    // Position in the picture list of the picture awaiting confirmation; kept between openings.
    int32_t CurrentIndex = 0;

    void OpenConfimation(int Index);
    // Confirm: deletes the picture the panel shows.
    void DeletePicture();
    // Cancel: hides the panel, nothing else.
    void ReturnUI();

private:
    // The picture shown when the panel opened. The list can shrink under an open panel (a
    // picture taken by hand drops the automatic ones), so the confirmation deletes this
    // picture wherever it now is, and nothing once it has left the list.
    std::weak_ptr<ScreenShotInfo> shown_;
    bool showsPicture_ = false;
};

}  // namespace game
