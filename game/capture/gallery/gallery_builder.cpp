/*
 * Assembles the widget tree in code and wires it up. InGameScreenshotUI goes on the panel first,
 * because the slots, the close control and the confirmation all need a pointer to it. A slot press
 * calls DeletePicture with the slot's number, which opens the confirmation; its two buttons call
 * ConfirmationDelete, which holds a link back to the gallery. The callbacks capture engine::Ref
 * handles and test them, so a press after the component is gone does nothing.
 */
#include "game/capture/gallery/gallery_builder.h"

#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/element_builders.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/capture/gallery/captured_picture_info.h"
#include "game/capture/gallery/confirmation_delete.h"
#include "game/capture/gallery/in_game_screenshot_ui.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/play_sound_button.h"

namespace game {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

ui::Image* Panel(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                 Color color, float radius = 0) {
    return ui::CreateImage(parent, name, size, position, color, radius);
}

ui::Text* Label(GameObject* parent, const std::string& text, Vector2 size, Vector2 position,
                int fontSize) {
    return ui::CreateLabel(parent, "Text", text, size, position, {fontSize});
}

// Close, Delete and Cancel are made here and so carry a PlaySoundButton; the slots get a plain
// Button in the grid loop and do not.
ui::Button* TextButton(GameObject* parent, const std::string& name, const std::string& text,
                       Vector2 size, Vector2 position, Color color) {
    auto* button = ui::CreateTextButton(parent, name, text, size, position, color, 12, {26});
    button->gameObject()->AddComponent<PlaySoundButton>();
    return button;
}

}  // namespace

InGameScreenshotUI* BuildPictureGallery(GameObject* panel, const GalleryLayout& layout) {
    auto* gallery = panel->AddComponent<InGameScreenshotUI>();
    gallery->DefaultSprite_ = layout.DefaultSprite;
    engine::Ref<InGameScreenshotUI> ref(gallery);

    // A column count of zero or less becomes 1, since it divides below and in the slot loop.
    int columns = layout.Columns > 0 ? layout.Columns : 1;
    // Rounds up so that a partly filled last row still counts: 8 slots in 4 columns give 2 rows, 9
    // give 3.
    int rows = (layout.SlotCount + columns - 1) / columns;
    Vector2 step = layout.SlotSize + Vector2{layout.Spacing, layout.Spacing};
    // Centre of slot 0, chosen so that the grid is centred on {0, 0}. With the default layout the
    // step is 122 by 208, so the origin is {-183, 104}.
    Vector2 origin{-(columns - 1) * step.x / 2, (rows - 1) * step.y / 2};
    // The title keeps clear of the close control at the top right and wraps within its box.
    if (layout.Title && *layout.Title) {
        auto* title = Label(panel, layout.Title, {390, 70}, {-50, origin.y + step.y / 2 + 38}, 22);
        if (layout.TitleEnglish && *layout.TitleEnglish) Localize(title, layout.TitleEnglish);
    }

    for (int i = 0; i < layout.SlotCount; ++i) {
        // Fills row by row, downwards. In the default layout slot 5 is column 1, row 1, and lands
        // at {-61, -104}.
        Vector2 at = origin + Vector2{(i % columns) * step.x, -(i / columns) * step.y};
        ui::Image* frame = Panel(panel, "Slot" + std::to_string(i), layout.SlotSize, at,
                                 {0.1f, 0.1f, 0.16f, 0.9f}, 6);
        auto* slot = frame->gameObject()->AddComponent<CapturedPictureInfo>();
        auto* picture =
            Panel(frame->gameObject(), "Image_Screenshot", layout.SlotSize, {0, 0}, Color::White());
        // The picture covers its whole frame, so it must let presses through to the button on the
        // frame.
        picture->raycastTarget = false;
        slot->Image_Screenshot = picture;
        frame->gameObject()->AddComponent<ui::Button>()->onClick.Subscribe(
            [ref, i] {
                if (ref) ref->DeletePicture(i);
            },
            gallery);
        // The order matters: the callback passes i, and the gallery uses that same number for
        // ImageSS_ and for the picture list.
        gallery->ImageSS_.push_back(slot);
    }
    auto* none = Label(panel, "まだ写真がありません", {420, 60}, {0, 0}, 24);
    Localize(none, "No pictures yet");
    none->color = {0.75f, 0.77f, 0.85f, 1};
    gallery->NoPictures_ = none->gameObject();
    // Lower edge of the grid, half a spacing included. The close control negates it to get the
    // upper edge: by default bottom is -208, so the control sits at {191, 244}, just above and
    // beyond the last column.
    float bottom = -(rows * step.y) / 2;
    TextButton(panel, "Close", "×", {64, 64}, {origin.x + (columns - 1) * step.x + 8, -bottom + 36},
               {0.25f, 0.25f, 0.3f, 0.95f})
        ->onClick.Subscribe(
            [ref] {
                // A negative index skips the confirmation and just closes the picture panels.
                if (ref) ref->DeletePicture(-1);
            },
            gallery);

    // The confirmation sits over the slots.
    ui::Image* back =
        Panel(panel, "ConfirmationDelete", {460, 620}, {0, 0}, {0.05f, 0.05f, 0.08f, 0.96f}, 16);
    auto* confirmation = back->gameObject()->AddComponent<ConfirmationDelete>();
    confirmation->InGameScreenshotUI_ = gallery;
    Localize(Label(back->gameObject(), "この写真を削除しますか？", {420, 50}, {0, 260}, 28),
             "Delete this picture?");
    auto* shown = Panel(back->gameObject(), "ScreenShotImage", {240, 426}, {0, 20}, Color::White());
    shown->preserveAspect = true;
    shown->raycastTarget = false;
    confirmation->ScreenShotImage_ = shown;
    engine::Ref<ConfirmationDelete> confirm(confirmation);
    Localize(TextButton(back->gameObject(), "Delete", "削除", {180, 64}, {-100, -250},
                        {0.75f, 0.2f, 0.2f, 1}),
             "Delete")
        ->onClick.Subscribe(
            [confirm] {
                if (confirm) confirm->DeletePicture();
            },
            confirmation);
    Localize(TextButton(back->gameObject(), "Cancel", "キャンセル", {180, 64}, {100, -250},
                        {0.3f, 0.3f, 0.36f, 1}),
             "Cancel")
        ->onClick.Subscribe(
            [confirm] {
                if (confirm) confirm->ReturnUI();
            },
            confirmation);
    gallery->ConfirmationDelete_ = confirmation;
    // Hidden once its children and links are in place; DeletePicture shows it again for a slot
    // press.
    back->gameObject()->SetActive(false);
    return gallery;
}

}  // namespace game
