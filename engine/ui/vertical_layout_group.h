#pragma once
// VerticalLayoutGroup: stacks its active children top-down with padding and spacing, keeping
// their heights; a list whose rows are added at run time (the lobby's rooms) grows downwards.

#include "engine/core/component.h"
#include "engine/ui/horizontal_layout_group.h"  // RectOffset, LayoutElement

namespace engine::ui {

class VerticalLayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    // Children take the group's inner width.
    bool childControlWidth = true;
    // The group's own height follows its rows (a scrolling list's content).
    bool fitHeightToChildren = false;

    // Height of the column with padding and spacing.
    float preferredHeight() const;
    // Places the children. The UI pass runs it before layout each frame.
    void SetLayout();
};

}  // namespace engine::ui
