#pragma once
// ScrollUV_Clouds: drifts the main texture of its own renderer's material. The offset is a
// function of game time alone, so pausing the drift freezes the clouds and resuming makes
// them jump to where they would have been.

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace game {

class ScrollUV_Clouds : public engine::Component {
public:
    float horizontalScrollSpeed = 0.25f;  // texture widths per second
    float verticalScrollSpeed = 0.25f;    // texture heights per second
    engine::Ref<engine::Renderer> myRenderer_;
    bool scroll = true;

    void Start() override;
    void FixedUpdate() override;
    // For a trigger or control of the scene: switches the drift on and off.
    void DoActivateTrigger() { scroll = !scroll; }
};

}  // namespace game
