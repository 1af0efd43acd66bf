/*
 * Runs one sparkler from ignition to respawn as a state machine driven by animation hooks. Fire
 * sets the first stage, FireSparkler presents it and StartParticle starts the stage's group with
 * values taken from the look. FireNext then steps through the stages and draws one of two ends;
 * EndSparkler hides the stick and leads to SparklerRespawn, whose restart makes it ready for Fire
 * again. The shared record SparklerNetworkInfo_ has to be set before FireSparkler is called,
 * because the stage group and the speed of the movements are chosen from the record, not from the
 * argument.
 */
#include "game/sparkler/sparkler_controller.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/services/name_tags.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "net/client/network_view.h"

#include "game/sparkler/respawn/sparkler_respawn.h"

namespace game {

namespace {

void HideResultButton(engine::World& world) {
    auto* ui = world.FindObjectOfType<InGameUIManager>();
    if (ui && ui->ToResultButton) ui->ToResultButton->SetActive(false);
}

}  // namespace

void SparklerController::Awake() {
    if (!networkView) networkView = GetComponent<net::NetworkView>();
    if (net::NetworkView* view = networkView.get()) {
        // Only the owner says what its sparkler does: the others' restarts and catch-ups would
        // overwrite the state it runs. Its own catch-up never moves its own sparkler either.
        view->RegisterRpc(
            RPC_SET_SPARKLER_INFO, [this](int32_t state, float animationTime, float currentTime,
                                          float oldCurrentTime, int32_t colorIndex) {
                if (!FromOwner() || catchingUp_) return;
                RPC_SetSparklerInfo(state, animationTime, currentTime, oldCurrentTime, colorIndex);
            });
        // The owner has put its look on its model itself.
        view->RegisterRpc(RPC_SET_MATERIAL_COLOR,
                          [this](int32_t materialIndex, int32_t sparklerColor) {
                              if (!FromOwner() || IsMine()) return;
                              RPC_SetMaterialColor(materialIndex, sparklerColor);
                          });
    }
    if (auto* client = world().GetService<net::IRoomClient>())
        client->OnPlayerEnteredRoom.Subscribe([this](const net::Player&) { OnPlayerEnteredRoom(); },
                                              this);
}

void SparklerController::Start() {
    SNSManager_ = world().FindObjectOfType<SNSManager>();
    // Each player's sparkler comes back to the place in the row where its owner created it.
    if (networkView && networkView->ViewID() != 0) SpawnPosition = networkView->CreationPosition();
    // A copy keeps a look number that reached it before start-up (the kept start-up look of an
    // owner that had not chosen yet when this player arrived): nothing would tell it again.
    const int32_t earlyLook = ColorIndex();
    // Replaces the whole record, so the early look has to be read before this line and put back
    // after it.
    SparklerNetworkInfo_ = SparklerNetworkInfo{};
    if (IsCopy()) SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = earlyLook;
    SetModelAlpha(0);
    FadeNamePlate(1, SpawnAndFadeTime);
    ApplyNamePlate();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { ApplyNamePlate(); }, this);
    if (IsCopy()) SetCollidersEnabled(false);
    const bool showPlates = [this] {
        auto* instance = world().FindObjectOfType<GameInstance>(true);
        return instance ? instance->bIsVisibleNameTag : true;
    }();
    // Goes through every tagged plate in the world, not just this sparkler's. Without a
    // GameInstance the plates are shown.
    for (engine::GameObject* plate : world().FindGameObjectsWithTag(NAME_PLATE_TAG))
        for (auto* canvas : plate->GetComponents<engine::ui::Canvas>())
            canvas->SetEnabled(showPlates);
    if (IsMine()) ChooseFirstLook();
    startedUp_ = true;
}

// Splits the owner's nickname at the slashes: "red cat/Mika" gives the tag "red cat" and the name
// "Mika". Without a slash the texts stay as they are, and pieces after the second are ignored. A
// language change runs this again from the nickname, not from the text already shown.
void SparklerController::ApplyNamePlate() {
    if (!networkView || !PlayerNameText_) return;
    net::Player owner = networkView->Owner();
    if (owner.ActorNumber == 0) return;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : owner.NickName) {
        if (c == '/') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
    if (pieces.size() < 2) return;
    // The tag's two words in this screen's language, whichever the owner's screen spoke.
    if (PlayerNameTagText_) PlayerNameTagText_->text = NameTagForDisplay(pieces[0]);
    PlayerNameText_->text = pieces[1];
}

void SparklerController::ChooseFirstLook() {
    SparklerRandomParamData* table = SparklerRandomParamData::Find(world());
    if (!table) return;
    const int colorIndex = world().random().Range(0, FIRST_LOOKS);
    SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = colorIndex;
    SetModelMesh(table->GetMeshOfLook(colorIndex));
    MaterialID = world().random().Range(0, static_cast<int>(table->Material_.size()));
    SetModelMaterial(table->GetMaterial(MaterialID));
    SendRPCMaterialColor(MaterialID, colorIndex, true);
}

void SparklerController::Update() {
    if (!pendingMessages_.empty()) {
        // Moved out before the loop: if applying a message queues another, that one waits for the
        // next frame instead of changing the vector being walked.
        auto pending = std::move(pendingMessages_);
        pendingMessages_.clear();
        for (auto& apply : pending) apply();
    }
    if (IsMine()) {
        // CheckDrop compares with the position of the previous frame, so it has to run before
        // OldPosition is renewed. OldPosition is renewed while unlit too, which keeps the first
        // burning frame from measuring against an old place. The burning test is repeated below
        // because CheckDrop may just have changed the state.
        if (IsBurning()) CheckDrop();
        OldPosition = transform()->position();
        if (IsBurning()) RequestAutoPictures();
    } else if (IsCopy()) {
        engine::Vector3 p = transform()->position();
        transform()->SetPosition({p.x, p.y, COPY_DEPTH});
    }
}

void SparklerController::CheckDrop() {
    const engine::Vector3 position = transform()->position();
    const float moved = engine::Vector3::Distance(position, OldPosition);
    // The distance is measured per frame, not per second: with the default of 0.06, a step of 0.07
    // drops the ember and one of 0.05 does not. Below the dead line it drops without any movement.
    if (moved > DropSparklerValueApp || position.y < DropSparklerDeadLine) {
        endShown_ = true;
        // Starts the drop animation, whose end hook later reaches EndSparkler through
        // OnAnimationEvent.
        DropParticle();
        SparklerNetworkInfo_.CurrentState = STATE5_END2;
        SendRPCSparklerInfo(STATE5_END2, 0, 0, 0, -1);
    }
}

void SparklerController::RequestAutoPictures() {
    // During a self capture the burning time does not advance either, since it is added on the
    // last line.
    if (SNSManager_ && SNSManager_->bIsSelfCapture) return;
    // One offset is drawn per frame and shared by all four times. The 5-second picture can be
    // asked for from 4.5 s on and is due by 5.5 s whatever the draw; its flag then keeps later
    // frames from asking again.
    const float r = world().random().Range(-0.5f, 0.5f);
    for (size_t k = 0; k < 4 && k < ScreenShots.size(); ++k) {
        if (ScreenShots[k] || ScreenshotTime < SCREENSHOT_TIMES[k] + r) continue;
        ScreenShots[k] = true;
        if (SNSManager_) SNSManager_->StartScreenShotAuto();
    }
    ScreenshotTime += world().time().deltaTime;
}

bool SparklerController::OnAnimationEvent(const std::string& hook) {
    // The model's drop animation ends the burn.
    if (hook != SparklerParticleInfo::HOOK_END) return false;
    EndSparkler();
    return true;
}

void SparklerController::Fire() {
    // Only an unlit sparkler can be lit, so further triggers during a burn or its respawn do
    // nothing.
    if (SparklerNetworkInfo_.CurrentState != STATE0_NONE) return;
    SparklerNetworkInfo_.CurrentState = STATE1_BOTAN;
    FireSparkler(STATE1_BOTAN, 0);
    SendRPCSparklerInfo(STATE1_BOTAN, 0, 0, 0, ColorIndex());
    // Each owner respawn shows the button again. In endless mode the burns with RepopNum 0, 1 and
    // 2 hide it and later ones leave it; a limited game does not count RepopNum here.
    if (RepopNum <= 2) HideResultButton(world());
}

void SparklerController::FireSparkler(SPARKLER_STATE CurrentState, float CurrentTime) {
    if (CurrentState == STATE0_NONE) return;
    // The running central effect marks a burn already presented, so later stages skip this block
    // and do not restart the sound or the movements.
    if (!CenterSparkler || !CenterSparkler->isPlaying()) {
        // Tells a fresh lighting from a burn joined later. With a move time of 1 the base takes 2
        // s and the alpha 1.5 s, against 0.1 s each when catching up.
        const bool lighting = SparklerNetworkInfo_.CurrentState == STATE1_BOTAN;
        if (Animator_) Animator_->SetBool(IS_DROP, false);
        if (CenterSparkler) CenterSparkler->Play(true);
        if (SparklerSound_) SparklerSound_->Play();
        // The model's time is normalised, so 1 is its end and larger values are cut to it.
        RestartModelAnimation(std::min(CurrentTime, 1.0f));
        if (engine::GameObject* base = SparkerBase_.get()) {
            engine::Transform* t = base->transform();
            BaseMoveTween =
                world()
                    .Tweens()
                    .To([t] { return t->localPosition.y; },
                        [t](float y) { t->localPosition.y = y; }, SparkerBaseMaxPositionY,
                        lighting ? SparkerBaseMoveTime * 2 : CATCH_UP_MOVE_TIME)
                    .SetLink(base);
        }
        ModelAlphaTween =
            world()
                .Tweens()
                .To([this] { return ModelAlpha(); }, [this](float a) { SetModelAlpha(a); },
                    SparkerBaseFadeMaxPositionY,
                    lighting ? SparkerBaseMoveTime * 3 * 0.5f : CATCH_UP_MOVE_TIME)
                .SetLink(gameObject());
    }
    if (game::IsBurning(CurrentState)) endShown_ = false;
    switch (CurrentState) {
        // A drop starts no stage group: the model's animation carries it to the end. Going dark
        // falls through to StartParticle, which plays an end group if the sparkler has one in that
        // slot.
        case STATE5_END2:
            endShown_ = true;
            DropParticle();
            return;
        case STATE5_END1:
            endShown_ = true;
            BlackOutParticle();
            [[fallthrough]];
        case STATE1_BOTAN:
        case STATE2_MATSUBA:
        case STATE3_YANAGI:
        case STATE4_TIRIGIKU:
            // A stage group starts at its own time: a catch-up carries the model's time in the
            // record, and a stage restarted past its 80 % point would never move on.
            StartParticle(SparklerNetworkInfo_, CurrentTime);
            return;
        default:
            return;
    }
}

void SparklerController::StartParticle(const SparklerNetworkInfo& SparklerInfo,
                                       float AnimationTime) {
    const int64_t slot = StageSlot(SparklerInfo.CurrentState);
    if (slot < 0 || slot >= static_cast<int64_t>(StateSparklers.size())) return;
    SparklerParticleInfo* group = StateSparklers[slot].get();
    if (!group) return;
    group->gameObject()->SetActive(true);
    group->StartFire(AnimationTime);
    const int32_t look = SparklerInfo.ColorIndex();
    // The group is already started here. With no look yet (-1) or no table it keeps its own
    // emission, speeds and colours.
    if (look == -1) return;
    SparklerRandomParamData* table = SparklerRandomParamData::Find(world());
    if (!table) return;
    const int s = static_cast<int>(slot);
    group->SetSparklerEmmition(table->GetSparklerEmmition(look, s));
    group->SetAnimationSpeed(table->GetAnimationSpeed(look, s));
    group->SetParticleParam(table->GetSparklerBaseParam(look, s));
}

void SparklerController::FireNext() {
    // The stage hooks also run on copies, but only the owner may advance; copies follow its
    // messages, so that a random end is drawn once for the whole room.
    if (!IsMine()) return;
    SPARKLER_STATE next;
    switch (SparklerNetworkInfo_.CurrentState) {
        case STATE1_BOTAN:
            next = STATE2_MATSUBA;
            break;
        case STATE2_MATSUBA:
            next = STATE3_YANAGI;
            break;
        case STATE3_YANAGI:
            next = STATE4_TIRIGIKU;
            break;
        case STATE4_TIRIGIKU: {
            // The end draw is reseeded from the wall clock, so it differs from burn to burn.
            const auto now = world().time().Now().time_since_epoch();
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
            // This reseeds the world's shared generator with a value from 0 to 999, so later draws
            // on this screen, such as the respawn look, also follow from it.
            world().random().InitState(static_cast<uint64_t>(ms));
            // With DropProb 7, draws 0 to 6 of 0 to 9 drop the ember and 7 to 9 let it go dark. A
            // value of 0 rules the drop out and 10 makes it certain.
            next = world().random().Range(0, 10) < DropProb ? STATE5_END2 : STATE5_END1;
            break;
        }
        // Unlit or already at an end, a late hook changes nothing.
        default:
            return;
    }
    SparklerNetworkInfo_.CurrentState = next;
    FireSparkler(next, 0);
    SendRPCSparklerInfo(next, 0, 0, 0, -1);
}

float SparklerController::OwnVolume() const {
    return IsCopy() ? AudioVolumeOnother_ : 1.0f;
}

// The source must not be null; both callers test it. The volume is set before playing, and the
// burning sound stops here for either end.
void SparklerController::PlayEndSound(engine::AudioSource* source) {
    source->volume = OwnVolume();
    source->Play();
    if (SparklerSound_) SparklerSound_->Stop();
}

void SparklerController::DropParticle() {
    if (Animator_) Animator_->SetBool(IS_DROP, true);
    if (AudioDropSparkler_) PlayEndSound(AudioDropSparkler_.get());
    // Freezes the burn mark where the ember fell. The central effect plays on until EndSparkler,
    // whereas going dark stops it at once.
    PauseModelTweens();
}

void SparklerController::BlackOutParticle() {
    StopCenterSparkler();
    if (AudioFireEndSparkler_) PlayEndSound(AudioFireEndSparkler_.get());
}

void SparklerController::EndSparkler() {
    // One end per burn: a second end hook would start a second respawn.
    if (burnOver_) return;
    burnOver_ = true;
    StopCenterSparkler();
    FadeOutSparkler();
}

void SparklerController::FadeOutSparkler() {
    // The stick vanishes at once and only the name plate fades. With the default fade of 1 s,
    // RepopSparkler runs about 1.5 s after the end: 0.5 s of delay, then the fade.
    SetModelAlpha(ALPHA_GONE);
    engine::Ref<SparklerController> self(this);
    world()
        .Tweens()
        .DelayedCall(FADE_OUT_DELAY,
                     [self] {
                         if (!self) return;
                         // The inner callback takes its own copy of the Ref and tests it again,
                         // since the sparkler can also go away during the fade.
                         self->FadeNamePlate(0, self->SpawnAndFadeTime).OnComplete([self] {
                             if (self) self->RepopSparkler();
                         });
                     })
        .SetLink(gameObject());
}

void SparklerController::RepopSparkler() {
    SparklerRespawn::RepopSparkler(*this);
}

void SparklerController::RestartSparkler() {
    SparklerRespawn::RestartSparkler(*this);
}

// Accepts any state number: one without a slot or a group gives 0, which a caller cannot tell from
// a group at its very start.
float SparklerController::GetStateAnimationTime(int32_t State) const {
    const int64_t slot = StageSlot(State);
    if (slot < 0 || slot >= static_cast<int64_t>(StateSparklers.size()) || !StateSparklers[slot])
        return 0;
    return StateSparklers[slot]->GetCurrentAnimationTime();
}

}  // namespace game
