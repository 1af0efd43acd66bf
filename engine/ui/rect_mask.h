#pragma once
// RectMask2D: clips the drawing and the pointer hits of everything below this object to its
// rectangle (the viewport of a scroll view).

#include "engine/core/component.h"

namespace engine::ui {

class RectMask2D : public Component {};

}  // namespace engine::ui
