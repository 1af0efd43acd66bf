/*
 * Keeps a fixed set of slots in step with the game's picture list, using one index for both.
 * Showing the panel runs Refresh, which hides everything and then turns on the slots that have a
 * picture. Deleting takes two steps: DeletePicture opens the confirmation, and RealDeletePicture
 * changes the list and closes the panels.
 */
#include "game/capture/gallery/in_game_screenshot_ui.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "game/capture/gallery/captured_picture_info.h"
#include "game/capture/gallery/confirmation_delete.h"
#include "game/services/game_instance.h"
#include "game/ui/hud/in_game_ui_manager.h"

namespace game {

engine::SpritePtr PictureSprite(const ScreenShotInfo* picture) {
    if (!picture || !picture->texture) return nullptr;
    return engine::Sprite::Create(picture->texture, picture->ScreenRect, {0, 0});
}

// An index out of range, or no GameInstance, gives null. A valid index can still give null when
// the entry itself is empty, so callers test the result either way.
std::shared_ptr<ScreenShotInfo> PictureAt(int index) {
    auto* instance = GameInstance::Instance();
    if (!instance || index < 0 || index >= static_cast<int>(instance->ScreenShotInfoList.size()))
        return nullptr;
    return instance->ScreenShotInfoList[index];
}

void InGameScreenshotUI::OnEnable() {
    Refresh();
}

// Starts from all slots hidden, so slots left over from a longer list do not stay visible. With 8
// slots and 10 pictures the last two are not shown.
void InGameScreenshotUI::Refresh() {
    if (ConfirmationDelete_) ConfirmationDelete_->gameObject()->SetActive(false);
    for (auto& slot : ImageSS_)
        if (slot) slot->gameObject()->SetActive(false);

    auto* instance = GameInstance::Instance();
    if (NoPictures_) NoPictures_->SetActive(!instance || instance->ScreenShotInfoList.empty());
    if (!instance) return;
    const auto& list = instance->ScreenShotInfoList;
    for (size_t i = 0; i < ImageSS_.size() && i < list.size(); ++i) {
        CapturedPictureInfo* slot = ImageSS_[i].get();
        engine::SpritePtr sprite = PictureSprite(list[i].get());
        // A picture without a sprite leaves its slot hidden instead of moving later ones up, so
        // slot i still means picture i.
        if (!slot || !sprite) continue;
        slot->gameObject()->SetActive(true);
        engine::ui::Image* image = slot->Image_Screenshot.get();
        if (!image) continue;
        image->sprite = sprite;

        // A picture at least as tall as the slot fills its height with the picture's shape.
        auto* slotRect = slot->GetComponent<engine::ui::RectTransform>();
        auto* imageRect = image->rectTransform();
        if (!slotRect || !imageRect) continue;
        float slotHeight = slotRect->rect().height;
        engine::Rect pixels = sprite->textureRect();
        // A 1080 by 1920 picture in a slot 196 high becomes 110.25 wide and 196 high. A picture
        // with fewer rows than the slot's height leaves the image's size as it was.
        if (pixels.height >= slotHeight && pixels.height > 0) {
            imageRect->SetSizeWithCurrentAnchors(0, pixels.width * slotHeight / pixels.height);
            imageRect->SetSizeWithCurrentAnchors(1, slotHeight);
        }
    }
}

void InGameScreenshotUI::DeletePicture(int Index) {
    if (Index < 0) {
        RealDeletePicture(Index);
        return;
    }
    // Without a confirmation panel a slot press does nothing, so no picture goes without being
    // confirmed.
    if (!ConfirmationDelete_) return;
    ConfirmationDelete_->gameObject()->SetActive(true);
    ConfirmationDelete_->OpenConfimation(Index);
}

// The HUD panels close whatever the index was, which is how -1 serves as a plain close.
void InGameScreenshotUI::RealDeletePicture(int Index) {
    auto* hud = world().FindObjectOfType<InGameUIManager>();
    auto* instance = GameInstance::Instance();
    if (instance && Index >= 0 && Index < static_cast<int>(instance->ScreenShotInfoList.size())) {
        auto& list = instance->ScreenShotInfoList;
        if (list[Index] && list[Index]->texture) {
            // Must come before the erase, while Index still names the same picture in both the
            // slot and the list.
            if (Index < static_cast<int>(ImageSS_.size()) && ImageSS_[Index] &&
                ImageSS_[Index]->Image_Screenshot)
                ImageSS_[Index]->Image_Screenshot->sprite = DefaultSprite_;
            // Later pictures move down by one: after erasing 2, the old picture 3 is picture 2.
            // The slots are not refilled here; the next Refresh matches them to the list again.
            list.erase(list.begin() + Index);
        }
        if (ConfirmationDelete_) ConfirmationDelete_->gameObject()->SetActive(false);
    }
    if (hud) {
        hud->CloseDeletePictureUI();
        hud->CloseCapturedPictureUI();
    }
}

}  // namespace game
