/*
 * Runs one sparkler from lighting to respawn and keeps its copies on other screens in step through
 * a three-value stream. On the owner, Fire and FireNext move CurrentState through the burning
 * stages, and EndSparkler starts a chain of tween callbacks: plate fade, RepopSparkler, Continue
 * and RestartSparkler, which makes it ready to be lit again. A copy takes state, speed and
 * material from ReadStream and starts the matching particle group when the state changes. The
 * delayed steps hold a Ref and test it, since the sparkler may be gone when they run.
 */
#include "game/sparkler/variant/sparkler_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "game/capture/sns_manager.h"
#include "game/services/fade_manager.h"
#include "game/services/game_instance.h"
#include "game/services/name_tags.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/variant/sparkler_particle.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "net/client/network_view.h"

namespace game {

namespace {

engine::Renderer* FirstRenderer(engine::GameObject* root) {
    return root ? root->GetComponentInChildren<engine::Renderer>(true) : nullptr;
}

engine::GameObject* ParticleOf(const engine::Ref<SparklerParticle>& group) {
    return group ? group->Particle_.get() : nullptr;
}

void ResetPosition(const engine::Ref<SparklerParticle>& group) {
    if (group && group->ResetPosObject) group->ResetPosObject->transform()->SetPosition({0, 0, 0});
}

}  // namespace

// IsMine and IsCopy are both false without a network view; Update then does nothing, and
// RepopSparkler takes the same path as for a copy.
bool SparklerManager::IsMine() const {
    return networkView && networkView->IsMine();
}
bool SparklerManager::IsCopy() const {
    return networkView && !networkView->IsMine();
}

// The plate begins invisible here so that the fade at the end of Start has something to fade in
// from.
void SparklerManager::Awake() {
    if (CanvasGroup_) CanvasGroup_->SetAlpha(0);
    // The stream is observed at once: a copy's first tick may arrive before its start-up.
    if (!networkView) networkView = GetComponent<net::NetworkView>();
    if (networkView) {
        engine::Ref<SparklerManager> self(this);
        networkView->Observe(
            [self](net::Array& values) {
                if (self) self->WriteStream(values);
            },
            [self](const net::Array& values) {
                if (self) self->ReadStream(values);
            });
    }
}

void SparklerManager::Start() {
    if (!networkView) networkView = GetComponent<net::NetworkView>();
    SNSManager_ = engine::FindObjectOfType<SNSManager>();
    if (!bIsBeginPlay)
        for (auto& group : SparklerParticles_)
            if (engine::GameObject* particle = ParticleOf(group)) particle->SetActive(false);
    // Filled in now and again at each change of language, because the words of the tag are
    // translated.
    ApplyNamePlate();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { ApplyNamePlate(); }, this);
    // A copy takes its state from the stream, so contacts on this screen must not act on it.
    if (IsCopy()) SetCollidersEnabled(false);
    auto* instance = engine::FindObjectOfType<GameInstance>(true);
    const bool showTags =
        instance ? instance->bIsVisibleNameTag : true;  // the game instance's default
    // This goes over the tagged objects of the scene, not just this sparkler's own plate.
    for (engine::GameObject* tagged : world().FindGameObjectsWithTag(NAME_TAG_TAG))
        for (auto* canvas : tagged->GetComponents<engine::ui::Canvas>())
            canvas->SetEnabled(showTags);
    // The owner draws the material and the stream carries its number to the copies, so they show
    // the same stick. An empty list gives -1, which is not applied.
    if (IsMine()) {
        SparklerInfo_[0].Speed = 1;
        const int count = static_cast<int>(SparklerMaterials_.size());
        MaterialID = count > 0 ? world().random().Range(0, count) : -1;
    }
    if (MaterialID >= 0) ApplyMaterial(gameObject());
    FadeNamePlate(1, NAME_PLATE_FADE_TIME);
}

// The nickname has the form tag/name: "Red#Fox/Guest" gives the tag "Red#Fox" and the name
// "Guest". Further pieces after a second slash are ignored. Without an owner or a slash the texts
// stay as they are.
void SparklerManager::ApplyNamePlate() {
    if (!PlayerNameText_ || !networkView) return;
    const net::Player owner = networkView->Owner();
    if (owner.ActorNumber == 0) return;
    std::vector<std::string> pieces(1);
    for (char c : owner.NickName) {
        if (c == '/')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    if (pieces.size() < 2) return;
    // The tag as it came, "#" and all, its words in this screen's language.
    if (PlayerNameTagText_) {
        const std::string& tag = pieces[0];
        const auto hash = tag.find('#');
        // Split at the first "#": "Red" is translated as word 0 and "Fox" as word 1, then they are
        // joined again. A tag without "#" is shown untranslated.
        PlayerNameTagText_->text = hash == std::string::npos
                                       ? tag
                                       : TagWordForDisplay(0, tag.substr(0, hash)) + "#" +
                                             TagWordForDisplay(1, tag.substr(hash + 1));
    }
    PlayerNameText_->text = pieces[1];
}

void SparklerManager::Update() {
    if (IsMine() && IsBurning(CurrentState)) {
        // The offset is drawn anew each frame. A planned time of 10 therefore triggers no earlier
        // than 9.5 and at the latest in the first frame at or past 10.5.
        const float r = world().random().Range(-0.5f, 0.5f);
        for (std::size_t k = 0; k < 4 && k < ScreenShots.size(); ++k) {
            if (ScreenShots[k] || ScreenshotTime < SCREENSHOT_TIMES[k] + r) continue;
            // Marked before the shot is requested, so the following frames skip this slot.
            ScreenShots[k] = true;
            if (SNSManager_) SNSManager_->StartScreenShot();
        }
        // Added after the comparison, so the first burning frame is tested with time 0. Time
        // outside the burning states is not counted.
        ScreenshotTime += world().time().deltaTime;
    } else if (IsCopy()) {
        engine::Vector3 p = transform()->position();
        // Repeated each frame, so whatever moves a copy keeps its x and y but cannot shift its
        // depth.
        transform()->SetPosition({p.x, p.y, COPY_DEPTH});
    }
}

// Order and types must match the check in ReadStream, which drops a tick that differs.
void SparklerManager::WriteStream(net::Array& values) const {
    values = {static_cast<std::int32_t>(CurrentState),
              SparklerInfo_.empty() ? 0.0f : SparklerInfo_[0].Speed, MaterialID};
}

void SparklerManager::ReadStream(const net::Array& values) {
    // The owner always writes (int, float, int); a number where a float goes may be whole.
    if (values.size() != 3 || !values[0].IsInt() || !values[1].IsNumber() || !values[2].IsInt()) {
        engine::Log::Warning(
            "SparklerManager: dropped a state stream tick that is not (int, float, int)");
        return;
    }
    // The old values are kept because the stream repeats the same state tick after tick; starting
    // the particles without this comparison would throw the animation back to its beginning each
    // time.
    const SPARKLER_STATE oldState = CurrentState;
    const int oldMaterial = MaterialID;
    CurrentState = static_cast<SPARKLER_STATE>(values[0].AsInt());
    if (!SparklerInfo_.empty()) SparklerInfo_[0].Speed = static_cast<float>(values[1].AsDouble());
    MaterialID = static_cast<int>(values[2].AsInt());
    if (MaterialID != oldMaterial) ApplyMaterial(gameObject());
    // STATE5_END2 has no group to start. A reset to STATE0_NONE does reach StartParticle, where
    // slot -1 is turned away, as is a number beyond the groups.
    if (CurrentState != oldState && CurrentState != STATE5_END2) StartParticle(CurrentState);
}

void SparklerManager::ApplyMaterial(engine::GameObject* root) {
    engine::Renderer* renderer = FirstRenderer(root);
    if (!renderer) return;
    // An index outside the list leaves the renderer as it is.
    if (MaterialID < 0 || MaterialID >= static_cast<int>(SparklerMaterials_.size())) return;
    renderer->SetMaterial(SparklerMaterials_[static_cast<std::size_t>(MaterialID)]);
}

// Starts a stage from its beginning. The slot is the state minus one, so STATE1_BOTAN uses group 0
// and STATE5_END1 uses group 4; a slot without a group does nothing.
void SparklerManager::StartParticle(SPARKLER_STATE index) {
    const int slot = static_cast<int>(index) - 1;
    if (slot < 0 || slot >= static_cast<int>(SparklerParticles_.size())) return;
    const auto& group = SparklerParticles_[static_cast<std::size_t>(slot)];
    if (!group) return;
    if (engine::GameObject* particle = ParticleOf(group)) particle->SetActive(true);
    if (engine::Animator* animator = group->FindAnimator()) {
        animator->SetEnabled(true);
        if (const engine::AnimatorState* state = animator->currentState())
            animator->Play(state->name, 0, 0);
    }
    ResetPosition(group);
    // The speed is the streamed value on a copy, or 1 when there is no stage record.
    group->SetAnimSpeed(SparklerInfo_.empty() ? 1.0f : SparklerInfo_[0].Speed);
    // The first stage of a burn also starts the group that runs through the whole burn.
    if (SparklerParticles_.size() > 4) {
        engine::GameObject* whole = ParticleOf(SparklerParticles_[4]);
        // The nested call switches this particle object on before it comes to the same test, so it
        // finds it active and the recursion ends after one step. A copy that first sees a later
        // stage, say state 3, starts the group here too, from its beginning.
        if (whole && !whole->activeSelf()) StartParticle(STATE5_END1);
    }
}

void SparklerManager::Fire() {
    // A burning or finished sparkler cannot be lit again until RestartSparkler has put the state
    // back to STATE0_NONE.
    if (CurrentState != STATE0_NONE) return;
    CurrentState = STATE1_BOTAN;
    StartParticle(STATE1_BOTAN);
    ScreenshotTime = 0;
    if (SparklerSound_) SparklerSound_->Play();
}

void SparklerManager::FireNext() {
    // A copy must not advance by itself: it would run ahead of the owner, whose next stage arrives
    // through the stream.
    if (!IsMine()) return;
    switch (CurrentState) {
        case STATE1_BOTAN:
            CurrentState = STATE2_MATSUBA;
            break;
        case STATE2_MATSUBA:
            CurrentState = STATE3_YANAGI;
            break;
        case STATE3_YANAGI:
            CurrentState = STATE4_TIRIGIKU;
            break;
        // STATE4_TIRIGIKU has no successor here; the burn is closed by EndSparkler. Returning also
        // keeps StartParticle from restarting the current stage.
        default:
            return;
    }
    StartParticle(CurrentState);
}

// The state is set before the fade, so the stream reports the end while the plate is still fading.
// The colliders stay off until RestartSparkler, which switches them on for the owner.
void SparklerManager::EndSparkler() {
    CurrentState = STATE5_END2;
    SetCollidersEnabled(false);
    FadeOutSparkler();
}

// The respawn waits for the end of the fade, so the sparkler does not move while its plate is
// still visible.
void SparklerManager::FadeOutSparkler() {
    engine::Ref<SparklerManager> self(this);
    FadeNamePlate(0, NAME_PLATE_FADE_TIME).OnComplete([self] {
        if (self) self->RepopSparkler();
    });
}

void SparklerManager::RepopSparkler() {
    auto* hand = world().FindObjectOfType<PlayerController>();
    if (!hand) return;
    engine::Ref<SparklerManager> self(this);
    // A copy waits as long as the owner but leaves the hand and its spares alone. Its material
    // arrives through the stream.
    if (!IsMine()) {
        world()
            .Tweens()
            .DelayedCall(RESPAWN_WAIT,
                         [self] {
                             if (!self) return;
                             // A fade of length 0 shows the plate and still gives a completion to
                             // hang the restart on.
                             self->FadeNamePlate(1, 0).OnComplete([self] {
                                 if (self) self->RestartSparkler();
                             });
                         })
            .SetLink(gameObject());
        return;
    }
    hand->HoldObject.reset();
    // Slot 1 goes before slot 0. With both filled, the first respawn uses 1, the second uses 0,
    // and the third finds -1 and leads to the result scene.
    const int slot = hand->NextSparklers_[1] ? 1 : hand->NextSparklers_[0] ? 0 : -1;
    if (slot < 0) {
        if (auto* fader = FadeManager::Instance())
            return fader->StartFadeInDisconnect(std::string(game::SceneNames::DemoResult));
        // No fader in this game: leave and change at once rather than stay on a finished room.
        if (auto* client = world().GetService<net::IRoomClient>(); client && client->IsConnected())
            client->Disconnect();
        world().LoadScene(std::string(game::SceneNames::DemoResult));
        return;
    }
    engine::GameObject* spare = hand->NextSparklers_[static_cast<std::size_t>(slot)].get();
    const engine::Vector3 at = spare->transform()->position();
    const engine::Vector3 own = transform()->position();
    // Takes the place of the spare in x and y but keeps its own depth. The move comes before the
    // wait, while the spare is still there.
    transform()->SetPosition({at.x, at.y, own.z});
    // The number is taken now, so the stream can pass it to the copies during the wait; the model
    // on this screen gets it in Continue. A spare without this component leaves the old number.
    if (auto* look = spare->GetComponent<SparklerMaterial>()) MaterialID = look->MaterialID;
    engine::Ref<PlayerController> handRef(hand);
    world()
        .Tweens()
        .DelayedCall(RESPAWN_WAIT,
                     [self, handRef, slot] {
                         // Either object may be destroyed during the wait, so both are tested.
                         if (self && handRef) self->Continue(slot);
                     })
        .SetLink(gameObject());
}

// Finishes the owner's respawn: the sparkler puts on the spare's material and the spare disappears
// in the same step, so the two are not seen side by side afterwards.
void SparklerManager::Continue(int spareSlot) {
    ApplyMaterial(SparklerModel_.get());
    if (auto* hand = world().FindObjectOfType<PlayerController>()) {
        auto& spare = hand->NextSparklers_[static_cast<std::size_t>(spareSlot)];
        if (spare) spare->SetActive(false);
        // Emptying the slot is what makes the next RepopSparkler move on to the other spare or to
        // the result scene.
        spare.reset();
    }
    engine::Ref<SparklerManager> self(this);
    FadeNamePlate(1, 0).OnComplete([self] {
        if (self) self->RestartSparkler();
    });
    auto* hud = world().FindObjectOfType<InGameUIManager>();
    if (hud && hud->ToResultButton) hud->ToResultButton->SetActive(true);
}

// The copies' colliders stay off, as Start left them, and the camera is centred in x for the owner
// alone.
void SparklerManager::RestartSparkler() {
    if (IsMine()) {
        SetCollidersEnabled(true);
        if (auto* camera = engine::Camera::main()) {
            const engine::Vector3 c = camera->transform()->position();
            camera->transform()->SetPosition({0, c.y, c.z});
        }
    }
    for (auto& group : SparklerParticles_) {
        if (!group) continue;
        group->gameObject()->SetActive(true);
        // This also applies to the group that spans the whole burn: StartParticle starts it again
        // only when it finds its particle object inactive.
        if (engine::GameObject* particle = ParticleOf(group)) particle->SetActive(false);
        if (engine::Animator* animator = group->FindAnimator()) animator->SetEnabled(false);
        ResetPosition(group);
    }
    // This reopens Fire, so it comes after the groups are back at rest.
    CurrentState = STATE0_NONE;
}

void SparklerManager::SetCollidersEnabled(bool enabled) {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(enabled);
    for (auto* capsule : gameObject()->GetComponentsInChildren<engine::CapsuleCollider>(true))
        capsule->SetEnabled(enabled);
}

// Killing the old fade keeps it from working against the new one. Callers attach the next step of
// the respawn to the returned handle.
engine::TweenHandle SparklerManager::FadeNamePlate(float alpha, float duration) {
    NamePlateTween.Kill();
    NamePlateTween = engine::ui::CanvasGroup::Fade(CanvasGroup_, alpha, duration, gameObject(),
                                                   engine::Ease::Linear);
    return NamePlateTween;
}

}  // namespace game
