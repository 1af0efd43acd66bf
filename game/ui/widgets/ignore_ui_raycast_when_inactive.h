#pragma once
// IgnoreUiRaycastWhenInactive: the hit filter of a graphic that takes hits only while its
// object is active in the hierarchy.

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace game {

class IgnoreUiRaycastWhenInactive : public engine::Component,
                                    public engine::ui::ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(engine::Vector2 screenPoint) const override;
};

}  // namespace game
