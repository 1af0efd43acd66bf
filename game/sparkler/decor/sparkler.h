#pragma once
// Sparkler: a decorative sparkler prop, lit once by the "Fire1" button; its stick slowly burns
// down (the detail texture's offset) while the glow at the burning end stretches.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/particles/particle_system.h"

namespace game {

class Sparkler : public engine::Component {
public:
    static constexpr const char* DETAIL_MAP = "_DetailAlbedoMap";
    static constexpr float START_OFFSET = 0.05f;
    static constexpr float END_OFFSET = 0.45f;
    static constexpr float BURN_RATE = 0.017f;  // offset per second
    static constexpr float LIGHT_WAIT = 0.4f;
    static constexpr float GLOW_FROM = 0.06f;  // the glow stretches once the burn passes this
    static constexpr float GLOW_STEP = 0.01f;  // per frame

    engine::Ref<engine::GameObject> sparklerFX;
    engine::Ref<engine::GameObject> sparklerAnim;
    engine::Ref<engine::GameObject> mainFX;
    engine::Ref<engine::GameObject> sparklerMesh;
    engine::Ref<engine::ParticleSystem> smokeParticles;
    engine::Ref<engine::GameObject> burnGlowTop;
    float offset = 0;
    int MatchLit = 0;
    float burnGlowScale = 0.5f;

    void Start() override;
    void Update() override;
    engine::Routine Fuse();

private:
    void ApplyOffset();
};

}  // namespace game
