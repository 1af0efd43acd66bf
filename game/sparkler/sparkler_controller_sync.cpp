// The sparkler's messages: the state message and the look message, and the catch-up for a
// player who enters the room.

#include <algorithm>

#include "engine/core/world.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "net/client/network_view.h"

namespace game {

void SparklerController::SendRPCSparklerInfo(int CurrentState, float AnimationTime, float CurrentTime,
                                             float OldCurrentTime, int ColorIndex) {
    if (!networkView) return;
    networkView->RPC(RPC_SET_SPARKLER_INFO, net::RpcMode::AllLocalFirst, static_cast<int32_t>(CurrentState),
                     AnimationTime, CurrentTime, OldCurrentTime, static_cast<int32_t>(ColorIndex));
}

void SparklerController::SendRPCMaterialColor(int MaterialIndex, int SparklerColor, bool kept) {
    if (!networkView) return;
    networkView->RPC(RPC_SET_MATERIAL_COLOR,
                     kept ? net::RpcMode::AllBufferedViaServer : net::RpcMode::AllViaServer,
                     static_cast<int32_t>(MaterialIndex), static_cast<int32_t>(SparklerColor));
}

void SparklerController::RPC_SetSparklerInfo(int CurrentState, float AnimationTime, float CurrentTime, float,
                                             int ColorIndex) {
    if (!startedUp_) {
        pendingStates_.push_back({CurrentState, AnimationTime, CurrentTime, 0, ColorIndex});
        return;
    }
    SparklerNetworkInfo_.CurrentState = static_cast<SPARKLER_STATE>(CurrentState);
    SparklerNetworkInfo_.AnimationTime = AnimationTime;
    if (ColorIndex != -1) SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = ColorIndex;
    // A state outside the known ones is kept in the record but starts nothing.
    if (CurrentState >= STATE0_NONE && CurrentState < STATE_MAX)
        FireSparkler(static_cast<SPARKLER_STATE>(CurrentState), CurrentTime);
    // The model animation follows a moment later, at the time the record holds by then.
    engine::Ref<SparklerController> self(this);
    modelTimeCall_ = world()
                         .Tweens()
                         .DelayedCall(MODEL_TIME_DELAY,
                                      [self] {
                                          if (self) self->RestartModelAnimation(self->SparklerNetworkInfo_.AnimationTime);
                                      })
                         .SetLink(gameObject());
}

void SparklerController::RPC_SetMaterialColor(int MaterialIndex, int SparklerColor) {
    SparklerRandomParamData* table = SparklerRandomParamData::Find(world());
    if (!table) return;
    if (SparklerColor == ColorIndex()) return;
    if (SparklerColor != -1) {
        SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = SparklerColor;
        SetModelMesh(table->GetMeshOfLook(SparklerColor));
    }
    SetModelMaterial(table->GetMaterial(MaterialIndex));
}

void SparklerController::OnPlayerEnteredRoom() {
    SparklerNetworkInfo_.AnimationTime = ModelAnimationTime();
    const int32_t state = SparklerNetworkInfo_.CurrentState;
    SendRPCSparklerInfo(state, SparklerNetworkInfo_.AnimationTime, GetStateAnimationTime(state),
                        GetStateAnimationTime(state - 1), ColorIndex());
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
