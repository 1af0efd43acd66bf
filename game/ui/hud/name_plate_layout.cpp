/*
 * Lays the tagged plates out in rows as horizontal intervals, once per frame. LateUpdate puts
 * hidden plates back at their own height, measures the others, sorts them by left edge and assigns
 * rows greedily. NamePlateSlot carries each plate's base height from frame to frame, so every
 * offset is worked out from that height and offsets never add up.
 */
#include "game/ui/hud/name_plate_layout.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/ui/hud/in_game_ui_manager.h"

namespace game {
namespace {

struct Placed {
    engine::GameObject* plate;
    NamePlateSlot* slot;
    float left, right;
};

bool Shows(engine::GameObject* plate) {
    if (!plate->activeInHierarchy()) return false;
    auto* canvas = plate->GetComponent<engine::ui::Canvas>();
    if (canvas && !canvas->enabled()) return false;
    auto* group = plate->GetComponent<engine::ui::CanvasGroup>();
    return !group || group->alpha > 0.01f;
}

// The plate's width in world units: its widest text.
float WidthOf(engine::GameObject* plate) {
    // A plate without text keeps width 0 and takes part as a single point at its x.
    float widest = 0;
    for (auto* text : plate->GetComponentsInChildren<engine::ui::Text>())
        if (!text->text.empty()) widest = std::max(widest, text->preferredWidth());
    return widest * plate->transform()->lossyScale().x;
}

}  // namespace

void NamePlateLayout::LateUpdate() {
    std::vector<Placed> plates;
    for (engine::GameObject* plate :
         world().FindGameObjectsWithTag(InGameUIManager::NAME_PLATE_TAG)) {
        auto* slot = plate->GetComponent<NamePlateSlot>();
        // The slot is added before the layout first moves the plate, so BaseY holds the untouched
        // height.
        if (!slot) {
            slot = plate->AddComponent<NamePlateSlot>();
            slot->BaseY = plate->transform()->localPosition.y;
        }
        if (!Shows(plate)) {
            slot->Row = 0;
            plate->transform()->localPosition.y = slot->BaseY;
            continue;
        }
        const float x = plate->transform()->position().x, half = WidthOf(plate) / 2;
        plates.push_back({plate, slot, x - half, x + half});
    }
    // With the plates in left order, one right edge per row is enough to test for overlap.
    std::sort(plates.begin(), plates.end(),
              [](const Placed& a, const Placed& b) { return a.left < b.left; });
    std::vector<float> rowEnds;
    for (const Placed& p : plates) {
        int row = -1;
        for (int r = 0; r < static_cast<int>(rowEnds.size()); ++r)
            if (rowEnds[r] + GAP <= p.left) {
                row = r;
                break;
            }
        if (row < 0 && static_cast<int>(rowEnds.size()) < MAX_ROWS) {
            row = static_cast<int>(rowEnds.size());
            rowEnds.push_back(p.right);
        } else if (row < 0) {
            // All rows are taken: with ends 2.0, 1.5 and 1.8 the plate goes to row 1.
            row = static_cast<int>(std::min_element(rowEnds.begin(), rowEnds.end()) -
                                   rowEnds.begin());
        }
        // A plate forced into a taken row may end before its neighbour, so the row's end must not
        // move back.
        rowEnds[row] = std::max(rowEnds[row], p.right);
        p.slot->Row = row;
        p.plate->transform()->localPosition.y = p.slot->BaseY - ROW_STEP * static_cast<float>(row);
    }
}

}  // namespace game
