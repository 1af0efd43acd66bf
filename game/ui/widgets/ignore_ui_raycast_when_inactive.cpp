/*
 * Answers hit tests by the object's active state alone, whatever the point.
 */
#include "game/ui/widgets/ignore_ui_raycast_when_inactive.h"

#include "engine/core/game_object.h"

namespace game {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(engine::Vector2) const {
    return gameObject()->activeInHierarchy();
}

}  // namespace game
