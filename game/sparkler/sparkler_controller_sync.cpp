// The sparkler's messages: the state message and the look message, and the catch-up for a
// player who enters the room.

#include <algorithm>

#include "engine/core/world.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "net/client/network_view.h"

namespace game {

void SparklerController::SendRPCSparklerInfo(int CurrentState, float AnimationTime,
                                             float CurrentTime, float OldCurrentTime,
                                             int ColorIndex) {
    if (!networkView) return;
    networkView->RPC(RPC_SET_SPARKLER_INFO, net::RpcMode::AllLocalFirst,
                     static_cast<int32_t>(CurrentState), AnimationTime, CurrentTime, OldCurrentTime,
                     static_cast<int32_t>(ColorIndex));
}

void SparklerController::SendRPCMaterialColor(int MaterialIndex, int SparklerColor, bool kept) {
    if (!networkView) return;
    networkView->RPC(RPC_SET_MATERIAL_COLOR,
                     kept ? net::RpcMode::AllBufferedViaServer : net::RpcMode::AllViaServer,
                     static_cast<int32_t>(MaterialIndex), static_cast<int32_t>(SparklerColor));
}

void SparklerController::RPC_SetSparklerInfo(int CurrentState, float AnimationTime,
                                             float CurrentTime, float, int ColorIndex) {
    if (!startedUp_) {
        pendingMessages_.push_back([this, CurrentState, AnimationTime, CurrentTime, ColorIndex] {
            RPC_SetSparklerInfo(CurrentState, AnimationTime, CurrentTime, 0, ColorIndex);
        });
        return;
    }
    SparklerNetworkInfo_.CurrentState = static_cast<SPARKLER_STATE>(CurrentState);
    SparklerNetworkInfo_.AnimationTime = AnimationTime;
    if (ColorIndex != -1) SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = ColorIndex;
    // While this screen's own end and respawn run, the state waits in the record: the restart
    // shows it. An end this screen has already shown is not played again (a catch-up during the
    // fade-out would relight the gone ball and end the burn twice).
    if (burnOver_) return;
    const bool endState = CurrentState == STATE5_END1 || CurrentState == STATE5_END2;
    if (endState && endShown_) return;
    // A state outside the known ones is kept in the record but starts nothing.
    if (CurrentState >= STATE0_NONE && CurrentState < STATE_MAX)
        FireSparkler(static_cast<SPARKLER_STATE>(CurrentState), CurrentTime);
    // The model animation follows a moment later, at the time the record holds by then.
    engine::Ref<SparklerController> self(this);
    modelTimeCall_ = world()
                         .Tweens()
                         .DelayedCall(MODEL_TIME_DELAY,
                                      [self] {
                                          if (self && !self->burnOver_)
                                              self->RestartModelAnimation(
                                                  self->SparklerNetworkInfo_.AnimationTime);
                                      })
                         .SetLink(gameObject());
}

void SparklerController::RPC_SetMaterialColor(int MaterialIndex, int SparklerColor) {
    if (!startedUp_ && !pendingMessages_.empty()) {
        pendingMessages_.push_back([this, MaterialIndex, SparklerColor] {
            RPC_SetMaterialColor(MaterialIndex, SparklerColor);
        });
        return;
    }
    SparklerRandomParamData* table = SparklerRandomParamData::Find(world());
    if (!table) return;
    // Nothing to say: no look here, none in the message.
    if (SparklerColor == -1 && ColorIndex() == -1) return;
    // The same look number still brings its material: a respawn keeps the number 1 time in 4
    // but draws a new material, and a later joiner's kept start-up look is an old one.
    if (SparklerColor != -1) {
        SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = SparklerColor;
        SetModelMesh(table->GetMeshOfLook(SparklerColor));
    }
    SetModelMaterial(table->GetMaterial(MaterialIndex));
}

bool SparklerController::FromOwner() const {
    if (!networkView) return true;
    return net::CallRegistry::Current().Sender == networkView->OwnerActorNr();
}

void SparklerController::OnPlayerEnteredRoom() {
    // Only the owner knows where its sparkler stands; the copies' word would be ignored. Before
    // its start-up it has no look to tell (its kept start-up look reaches the newcomer), and a
    // look message without one would take the copies' material away.
    if (!IsMine() || !startedUp_) return;
    SparklerNetworkInfo_.AnimationTime = ModelAnimationTime();
    const int32_t state = SparklerNetworkInfo_.CurrentState;
    catchingUp_ = true;
    SendRPCSparklerInfo(state, SparklerNetworkInfo_.AnimationTime, GetStateAnimationTime(state),
                        GetStateAnimationTime(state - 1), ColorIndex());
    catchingUp_ = false;
    SendRPCMaterialColor(MaterialID, ColorIndex(), false);
}

float SparklerController::ModelAnimationTime() const {
    if (!Animator_) return 0;
    return Animator_->GetCurrentAnimatorStateInfo(0).normalizedTime;
}

void SparklerController::RestartModelAnimation(float normalizedTime) {
    if (!Animator_) return;
    if (const engine::AnimatorState* state = Animator_->currentState())
        Animator_->Play(state->name, 0, normalizedTime);
}

}  // namespace game
