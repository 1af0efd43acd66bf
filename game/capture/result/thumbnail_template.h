#pragma once
// Copies of a scene template object (the result screen's thumbnail): the object and its
// children with their rectangles, images, texts, buttons, layout elements and canvas groups.
// The copy is active whatever the template's own state (templates are kept hidden).

#include "engine/core/game_object.h"

namespace game {

engine::GameObject* CopyTemplate(const engine::GameObject& source, engine::Transform* parent);

}  // namespace game
