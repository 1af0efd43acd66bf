/*
 * Each fixed step computes the offset afresh as time times speed instead of adding to it, and a
 * missing renderer switches the component off at start.
 */
#include "game/weather/scroll_uv_clouds.h"

#include "engine/core/world.h"

namespace game {

void ScrollUV_Clouds::Start() {
    myRenderer_ = GetComponent<engine::Renderer>();
    if (!myRenderer_) SetEnabled(false);
}

void ScrollUV_Clouds::FixedUpdate() {
    if (!scroll || !myRenderer_) return;
    auto t = static_cast<float>(world().time().time);
    if (auto* m = myRenderer_->material())
        m->SetMainTextureOffset({t * horizontalScrollSpeed, t * verticalScrollSpeed});
}

}  // namespace game
