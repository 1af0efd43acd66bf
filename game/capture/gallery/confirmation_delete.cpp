/*
 * Remembers a picture when the panel opens and, on confirmation, looks up its current list
 * position to pass to the gallery UI.
 */
#include "game/capture/gallery/confirmation_delete.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/capture/gallery/in_game_screenshot_ui.h"
#include "game/services/game_instance.h"

namespace game {

void ConfirmationDelete::OpenConfimation(int Index) {
    CurrentIndex = Index;
    // Cleared before the lookup, so an earlier opening's picture does not remain the target when
    // no sprite is found.
    shown_.reset();
    showsPicture_ = false;
    auto picture = PictureAt(Index);
    engine::SpritePtr sprite = PictureSprite(picture.get());
    if (!sprite) return;  // the panel keeps its previous image
    shown_ = picture;
    showsPicture_ = true;
    if (ScreenShotImage_) {
        ScreenShotImage_->gameObject()->SetActive(true);
        ScreenShotImage_->sprite = sprite;
    }
}

void ConfirmationDelete::DeletePicture() {
    int index = CurrentIndex;
    if (showsPicture_) {
        // Delete the picture the player was shown, wherever the list has moved it.
        index = -1;
        auto* instance = GameInstance::Instance();
        // The weak pointer locks to null once the picture's last owner is gone, which leaves index
        // at -1.
        if (auto picture = shown_.lock(); picture && instance) {
            auto& list = instance->ScreenShotInfoList;
            auto it = std::find(list.begin(), list.end(), picture);
            // Opened at 5 with three earlier entries since removed, the picture is found at 2, so
            // 2 is passed on.
            if (it != list.end()) index = static_cast<int>(it - list.begin());
        }
        if (index < 0)
            engine::Log::Warning(
                "ConfirmationDelete: the picture shown is no longer in the list; nothing deleted");
    }
    // -1 deletes nothing and still closes both panels.
    if (InGameScreenshotUI_) InGameScreenshotUI_->RealDeletePicture(index);
    gameObject()->SetActive(false);
}

void ConfirmationDelete::ReturnUI() {
    gameObject()->SetActive(false);
}

}  // namespace game
