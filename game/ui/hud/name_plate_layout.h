#pragma once
// NamePlateLayout: keeps the name plates over the sparklers from covering each other. Every
// frame it takes the plates that show, left to right, and puts each one in the highest row
// where it does not overlap the plate before it; a plate that finds no free row takes the row
// whose last plate ends furthest left. Rows stack downwards from each plate's own place.

#include <vector>

#include "engine/core/component.h"

namespace game {

class NamePlateLayout : public engine::Component {
public:
    // World units between two rows, and the gap kept between two plates of one row.
    static constexpr float ROW_STEP = 0.6f;
    static constexpr float GAP = 0.12f;
    static constexpr int MAX_ROWS = 3;

    void LateUpdate() override;
};

// The place a plate was built at (its local height), kept when the layout first moves it.
class NamePlateSlot : public engine::Component {
public:
    float BaseY = 0;
    int Row = 0;
};

}  // namespace game
