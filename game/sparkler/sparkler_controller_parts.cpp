// The sparkler's parts as the lifecycle, the respawn and the hand change them: the stick
// model, the stage groups, the colliders and the name plate.

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/network_view.h"

namespace game {

namespace {

// Null when there is no model or no renderer under it; the callers below test for that, so a
// sparkler without a stick passes through them quietly.
engine::Renderer* ModelRenderer(const engine::GameObject* model) {
    return model ? model->GetComponentInChildren<engine::Renderer>(true) : nullptr;
}

}  // namespace

// Both this and IsCopy are false without a network view, so IsCopy is not the same as !IsMine.
bool SparklerController::IsMine() const {
    return networkView && networkView->IsMine();
}

bool SparklerController::IsCopy() const {
    return networkView && !networkView->IsMine();
}

engine::Material* SparklerController::ModelMaterial() const {
    engine::Renderer* renderer = ModelRenderer(SparklerModel_.get());
    return renderer ? renderer->material() : nullptr;
}

void SparklerController::SetModelAlpha(float alpha) {
    if (engine::Material* m = ModelMaterial()) m->SetFloat(ALPHA, alpha);
}

// Reads 0 when there is no material, the same value as a stick that has faded out completely.
float SparklerController::ModelAlpha() const {
    engine::Material* m = ModelMaterial();
    return m ? m->GetFloat(ALPHA) : 0;
}

// Example: the stick stands at alpha 0.3 and the new material carries 1. The 0.3 is read first and
// written back after the swap. With no earlier material there is nothing to carry over, so the new
// one keeps its own alpha.
void SparklerController::SetModelMaterial(engine::MaterialPtr material) {
    engine::Renderer* renderer = ModelRenderer(SparklerModel_.get());
    if (!renderer) return;
    // The stick keeps how far it has burnt (or that it is gone) under its new material.
    const bool had = renderer->sharedMaterial != nullptr;
    // Has to be read before SetMaterial, because afterwards ModelAlpha would answer for the new
    // material.
    const float alpha = had ? ModelAlpha() : 0;
    renderer->SetMaterial(std::move(material));
    if (had && renderer->sharedMaterial && renderer->sharedMaterial->GetFloat(ALPHA) != alpha)
        SetModelAlpha(alpha);
}

engine::MaterialPtr SparklerController::ModelSharedMaterial() const {
    engine::Renderer* renderer = ModelRenderer(SparklerModel_.get());
    return renderer ? renderer->sharedMaterial : nullptr;
}

// A null mesh is stored as well and leaves the stick without a shape. That can happen when
// RPC_SetMaterialColor passes on an empty answer from GetMeshOfLook.
void SparklerController::SetModelMesh(engine::MeshPtr mesh) {
    if (!SparklerModel_) return;
    if (auto* filter = SparklerModel_->GetComponentInChildren<engine::MeshFilter>(true))
        filter->mesh = std::move(mesh);
}

engine::MeshPtr SparklerController::ModelMesh() const {
    if (!SparklerModel_) return nullptr;
    auto* filter = SparklerModel_->GetComponentInChildren<engine::MeshFilter>(true);
    return filter ? filter->mesh : nullptr;
}

void SparklerController::PauseModelTweens() {
    if (ModelAlphaTween.IsPlaying()) ModelAlphaTween.Pause();
}

void SparklerController::PauseBaseTweens() {
    if (BaseMoveTween.IsPlaying()) BaseMoveTween.Pause();
}

void SparklerController::StopCenterSparkler() {
    if (CenterSparkler) CenterSparkler->Stop(true);
}

// Brings the stage groups back to idle from whatever point of a burn they had reached; empty slots
// are skipped.
void SparklerController::ResetStages() {
    for (auto& group : StateSparklers) {
        if (!group) continue;
        // EndParticle100 switches the group's own object off and Reset does not switch it on
        // again, so without this line a finished stage would stay hidden in the next burn.
        group->gameObject()->SetActive(true);
        group->Reset();
    }
    StopCenterSparkler();
}

// The box sits on the sparkler's own object, the capsules are gathered from the hierarchy; they
// change together so that no part stays touchable alone.
void SparklerController::SetCollidersEnabled(bool enabled) {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(enabled);
    for (auto* capsule : gameObject()->GetComponentsInChildren<engine::CapsuleCollider>(true))
        capsule->SetEnabled(enabled);
}

// The running fade is killed first, otherwise two tweens would write the same alpha. The new
// handle is stored for the next call to kill and returned so that a caller can wait for its end.
engine::TweenHandle SparklerController::FadeNamePlate(float alpha, float duration) {
    NamePlateTween.Kill();
    NamePlateTween = engine::ui::CanvasGroup::Fade(CanvasGroup_, alpha, duration, gameObject(),
                                                   engine::Ease::Linear);
    return NamePlateTween;
}

}  // namespace game
