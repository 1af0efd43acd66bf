/*
 * Subscribes to its button's click and passes the text shown on the button's label at that moment
 * to the city manager; without a manager or label the click does nothing.
 */
#include "game/ui/widgets/button_selected_city.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/rooms/lobby/select_city_manager.h"

namespace game {

void ButtonSelectedCity::Start() {
    if (auto* button = GetComponent<engine::ui::Button>())
        button->onClick.Subscribe([this] { SelectTag(); }, this);
}

void ButtonSelectedCity::SelectTag() {
    auto* manager = world().FindObjectOfType<SelectCityManager>();
    auto* label = gameObject()->GetComponentInChildren<engine::ui::Text>();
    if (manager && label) manager->SelectTag(label->text);
}

}  // namespace game
