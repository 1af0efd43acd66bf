/*
 * Burns a sparkler down as a coroutine and, separately, spawns an effect on "Jump". Update starts
 * Fuse while MatchLit is 0; Fuse sets it to 1 and leaves it there, so later presses start no
 * second burn. Fuse then advances offset frame by frame, and ApplyOffset hands it to the mesh's
 * material.
 */
#include "game/sparkler/decor/sparkler.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/sparkler/decor/expload.h"

namespace game {

void Sparkler::Start() {
    if (sparklerFX) sparklerFX->SetActive(false);
    if (burnGlowTop) burnGlowTop->transform()->localScale.y *= 0.5f;
}

void Sparkler::Update() {
    if (MatchLit == 0 && world().input().GetButtonDown("Fire1")) StartCoroutine(Fuse());
}

void Sparkler::ApplyOffset() {
    if (!sparklerMesh) return;
    auto* renderer = sparklerMesh->GetComponent<engine::Renderer>();
    if (engine::Material* m = renderer ? renderer->material() : nullptr)
        m->SetTextureOffset(DETAIL_MAP, {offset, offset});
}

engine::Routine Sparkler::Fuse() {
    MatchLit = 1;
    if (sparklerFX) sparklerFX->SetActive(true);
    if (smokeParticles) smokeParticles->Play();
    offset = START_OFFSET;
    ApplyOffset();
    if (sparklerAnim)
        if (auto* anim = sparklerAnim->GetComponent<engine::Animator>())
            if (const engine::AnimatorState* s = anim->currentState()) anim->Play(s->name, 0, 0);
    co_await engine::WaitForSeconds(LIGHT_WAIT);
    // From 0.05 to 0.45 at 0.017 per second the burn takes about 23.5 seconds, whatever the frame
    // rate.
    while (offset < END_OFFSET) {
        offset += world().time().deltaTime * BURN_RATE;
        ApplyOffset();
        if (offset > END_OFFSET && mainFX) mainFX->SetActive(false);
        if (offset > GLOW_FROM) {
            // Growth is per frame, not per second: from 0.5 the glow reaches full height after
            // about 50 frames.
            if (burnGlowScale < 1) burnGlowScale += GLOW_STEP;
            if (burnGlowTop) burnGlowTop->transform()->localScale = {1, burnGlowScale, 1};
        }
        co_await engine::NextFrame();
    }
    // Burnt down: the stick stays as it is.
    offset = 0;
}

void Expload::Update() {
    if (!world().input().GetButtonDown("Jump") || !ExploadObj) return;
    engine::GameObject* effect = ExploadObj(world());
    if (!effect) return;
    const engine::Vector3 at = ExploadPos ? ExploadPos->transform()->position() : engine::Vector3{};
    effect->transform()->SetPosition(at);
    effect->transform()->localRotation = engine::Quaternion::Identity();
}

}  // namespace game
