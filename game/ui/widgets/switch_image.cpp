/*
 * Keeps an icon and its flag in step with the volume by flipping both when they disagree with it.
 */
#include "game/ui/widgets/switch_image.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "game/services/game_instance.h"

namespace game {

void SwitchImage::Start() {
    if (!bIsSound) return;
    auto* gi = GameInstance::Instance();
    if (!gi) return;
    gi->CurrentVolume.Subscribe(
        [this](float volume) {
            // A volume going from 0.3 to 0.6 while the flag is true flips nothing; reaching 0
            // flips once, and further zeros leave it.
            if ((volume <= 0 && bOnSwitch) || (volume > 0 && !bOnSwitch)) SwitchImageIcon();
        },
        this);
}

void SwitchImage::SwitchImageIcon() {
    const bool wasOn = bOnSwitch;
    bOnSwitch = !bOnSwitch;
    if (auto* image = GetComponent<engine::ui::Image>())
        image->sprite = wasOn ? SwitchImage_ : BaseImage_;
}

}  // namespace game
