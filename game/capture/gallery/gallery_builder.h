#pragma once
// Builds a gallery into a HUD picture panel: a grid of slots (each a button that asks to
// delete its picture), a close control passing −1, and the confirmation panel with the
// picture, a confirm and a cancel button. Scene builders and tests use it.

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/ui/sprite.h"

namespace game {

class InGameScreenshotUI;

struct GalleryLayout {
    int SlotCount = 8;
    int Columns = 4;
    engine::Vector2 SlotSize{110, 196};
    float Spacing = 12;
    // Title over the slots; empty: none.
    const char* Title = "";
    const char* TitleEnglish = "";
    engine::SpritePtr DefaultSprite;
};

// The panel needs a RectTransform (it is under a canvas). The gallery component goes on the
// panel itself, so it refreshes whenever the panel is shown.
InGameScreenshotUI* BuildPictureGallery(engine::GameObject* panel,
                                        const GalleryLayout& layout = {});

}  // namespace game
