#pragma once
// InGameScreenshotUI: the pictures of this visit in a fixed row of slots on a HUD picture
// panel; slot i shows picture i of GameInstance::ScreenShotInfoList. The slots are filled each
// time the panel becomes visible; pressing a slot asks for confirmation before deleting.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/sprite.h"
#include "game/services/screen_shot_info.h"

namespace game {

class CapturedPictureInfo;
class ConfirmationDelete;

class InGameScreenshotUI : public engine::Component {
public:
    std::vector<engine::Ref<CapturedPictureInfo>> ImageSS_;
    // Shown in a slot whose picture has just been deleted.
    engine::SpritePtr DefaultSprite_;
    engine::Ref<ConfirmationDelete> ConfirmationDelete_;
    // Shown while there is no picture to show.
    engine::Ref<engine::GameObject> NoPictures_;

    // The panel became visible: refill the slots.
    void OnEnable() override;
    void Refresh();

    // A slot was pressed (slot i passes i); a negative index closes both picture panels.
    void DeletePicture(int Index);
    // Removes picture Index when it exists and has a texture, then closes both panels.
    void RealDeletePicture(int Index);
};

// A picture as the gallery and the result screen show it: a sprite cut from its texture by
// ScreenRect with the pivot at the lower-left corner; null when the picture has no texture.
engine::SpritePtr PictureSprite(const ScreenShotInfo* picture);

// Picture `index` of the game's list, or null when there is none.
std::shared_ptr<ScreenShotInfo> PictureAt(int index);

}  // namespace game
