#include "game/ui/widgets/button_blink.h"

#include "engine/core/log.h"
#include "engine/ui/button.h"

namespace game {

void buttonblink::Start() {
    button = GetComponent<engine::ui::Button>();
    cnt = 0;
}

void buttonblink::Update() {
    auto* b = button.get();
    const int n = static_cast<int>(colors.size());
    // A count that is not a positive multiple of the colours would divide by zero or index
    // past the list: the button then keeps its colour.
    if (!b || n == 0 || MAX_COUNT <= 0 || MAX_COUNT % n != 0) return;
    cnt = (cnt + 1) % MAX_COUNT;
    const int index = cnt / (MAX_COUNT / n);
    b->colors.normalColor = colors[index];
}

}  // namespace game
