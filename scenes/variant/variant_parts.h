#pragma once
// Pieces of the demo room shared by its builder files.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace game {
class SparklerManager;
}

namespace scenes::variant {

// The look of one stage group over its animation: the stage curve scales the emission rates
// and the glow. The group that runs through the whole burn goes out once the burn has ended.
class StageLook : public engine::Component {
public:
    struct Emitter {
        engine::Ref<engine::ParticleSystem> system;
        float rate = 0;
    };
    std::vector<Emitter> emitters;
    engine::Ref<engine::ParticleSystem> glow;
    float glowSize = 0;
    bool wholeBurn = false;

    void Apply(float v);
};

// Painted scenery: bands, discs and glows in the object's space.
class BackdropRenderer : public engine::Renderer {
public:
    struct Shape {
        enum class Kind { Rect, Circle, Glow } kind = Kind::Rect;
        engine::Rect rect;  // for circles and glows x, y is the centre and width the radius
        engine::Color color;
    };
    std::vector<Shape> shapes;
    void Render(engine::Painter& painter, const engine::Camera& camera) override;
};

// The overlay's live parts: the light button lights the player's own sparkler; the labels show
// its stage and the spare sticks left.
class VariantOverlay : public engine::Component {
public:
    engine::Ref<engine::ui::Button> LightButton_;
    engine::Ref<engine::ui::Text> StageText_;
    engine::Ref<engine::ui::Text> SparesText_;

    void Update() override;
    // Bound to the light button: Fire() of the player's own sparkler.
    void Light();
    game::SparklerManager* OwnSparkler() const;
};

// The stage animation of a group (slot 0 to 3 for the stages, 4 for the whole burn).
engine::AnimatorControllerPtr VariantStageAnimation(int slot);

}  // namespace scenes::variant
