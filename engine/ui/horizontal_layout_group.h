#pragma once
// HorizontalLayoutGroup: places its active children in a row with padding and spacing.

#include "engine/core/component.h"
#include "engine/ui/text.h"  // TextAnchor

namespace engine::ui {

class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Optional sizes a child asks a layout group for.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1;  // -1: the element's current width
    float preferredHeight = -1;
    float flexibleWidth = -1;  // > 0: takes a share of the spare width when expanding
    float flexibleHeight = -1;
};

class HorizontalLayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Control: the group sets children's sizes. Force expand: children share spare space.
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    // Width of the row with padding and spacing: what a content-size fitter would use.
    float preferredWidth() const;
    // Places the children. The UI pass runs it before layout each frame.
    void SetLayout();
};

// Sizes this object's rectangle to what its layout group or text prefers.
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout();
};

}  // namespace engine::ui
