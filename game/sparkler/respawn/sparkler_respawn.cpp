/*
 * Brings a burnt-out sparkler back on the same object, in steps joined by a timer and a fade.
 * RepopSparkler branches on owner or copy, and for the owner on endless or limited mode. AfterWait
 * then delays the continuation, which hides the stick and starts the name-plate fade that leads to
 * RestartSparkler. The owner draws the new look and announces it, while a copy only goes through
 * its own wait and fade. The burn-over flag stays set along this chain until the restart clears
 * it, so EndSparkler cannot begin a second one meanwhile.
 */
#include "game/sparkler/respawn/sparkler_respawn.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/capture/sns_manager.h"
#include "game/services/fade_manager.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "net/client/room_client.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {

// Both uses hide the spare. KeepListed leaves it in its entry for the next respawn, while Remove
// empties the entry.
enum class SpareUse { KeepListed, Remove };

void ShowResultButton(engine::World& world) {
    auto* hud = world.FindObjectOfType<InGameUIManager>();
    if (hud && hud->ToResultButton) hud->ToResultButton->SetActive(true);
}

// The last burn of a limited game: on to the result scene, leaving the room.
void EndLimitedGame(SparklerController& sparkler) {
    std::string scene = sparkler.SNSManager_ ? sparkler.SNSManager_->ResultSceneName
                                             : std::string(SceneNames::Result);
    if (auto* fader = FadeManager::Instance()) {
        fader->StartFadeInDisconnect(scene);
        return;
    }
    // No fader in this game: leave and change at once rather than stay on a finished room.
    if (auto* client = sparkler.world().GetService<net::IRoomClient>();
        client && client->IsConnected())
        client->Disconnect();
    sparkler.world().LoadScene(scene);
}

// The owner's continuation once the fresh stick has waited below its spare.
void ContinueOwner(SparklerController& sparkler, PlayerController& hand, int spareSlot,
                   SpareUse use) {
    // Without a table the look and material stay as they are and nothing is sent, but the respawn
    // still goes on.
    if (auto* table = SparklerRandomParamData::Find(sparkler.world())) {
        sparkler.SetModelMaterial(table->GetMaterial(sparkler.MaterialID));
        int look = sparkler.world().random().Range(0, SparklerRespawn::RESPAWN_LOOKS);
        sparkler.SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = look;
        // The mesh goes with the look number, here as on every other screen.
        sparkler.SetModelMesh(table->GetMeshOfLook(look));
        // Sent as not kept, unlike the first look in ChooseFirstLook.
        sparkler.SendRPCMaterialColor(sparkler.MaterialID, look, false);
    }
    auto& spare = hand.NextSparklers_[spareSlot];
    if (spare) spare->SetActive(false);
    // Emptying the entry is what counts the limited game down: RepopSparkler looks for filled
    // entries to decide whether another burn follows.
    if (use == SpareUse::Remove) spare.reset();
    sparkler.SetModelAlpha(SparklerRespawn::ALPHA_GONE);
    Ref<SparklerController> self(&sparkler);
    // A fade of duration 0 completes on a later tween update, not inside this call, so the result
    // button below is shown before the restart runs.
    sparkler.FadeNamePlate(1, 0).OnComplete([self] {
        if (self) self->RestartSparkler();
    });
    ShowResultButton(sparkler.world());
}

// Draws no look: a copy receives it through the owner's material and colour message.
void ContinueCopy(SparklerController& sparkler) {
    sparkler.SetModelAlpha(SparklerRespawn::ALPHA_GONE);
    Ref<SparklerController> self(&sparkler);
    sparkler.FadeNamePlate(1, 0).OnComplete([self] {
        if (self) self->RestartSparkler();
    });
}

// The continuation gets the sparkler as an argument instead of capturing it, so the one check here
// after the wait covers owner and copy alike.
void AfterWait(SparklerController& sparkler, std::function<void(SparklerController&)> next) {
    Ref<SparklerController> self(&sparkler);
    sparkler.world()
        .Tweens()
        .DelayedCall(SparklerRespawn::WAIT_BELOW_SPARE,
                     [self, next = std::move(next)] {
                         if (self) next(*self);
                     })
        .SetLink(sparkler.gameObject());
}

}  // namespace

void SparklerRespawn::RepopSparkler(SparklerController& sparkler) {
    engine::World& world = sparkler.world();
    auto* hand = world.FindObjectOfType<PlayerController>();
    if (!hand) {
        // No respawn here: the sparkler stays hidden, but what its owner says next still shows.
        sparkler.ClearBurnOver();
        return;
    }
    const bool owner = sparkler.IsMine();
    if (owner) hand->HoldObject.reset();
    if (sparkler.Animator_) sparkler.Animator_->SetBool(SparklerController::IS_DROP, false);

    if (!owner) {
        sparkler.StopCenterSparkler();
        sparkler.ResetStages();
        AfterWait(sparkler, [](SparklerController& s) { ContinueCopy(s); });
        return;
    }

    int slot;
    SpareUse use;
    // Endless mode reuses entry 1 every time. A limited game that starts with both entries filled
    // has three burns: the first stick, then entry 1, then entry 0; the next call finds neither
    // and ends the game.
    if (sparkler.bIsEndlessMode) {
        ++sparkler.RepopNum;
        slot = 1;
        use = SpareUse::KeepListed;
    } else if (hand->NextSparklers_[1]) {
        slot = 1;
        use = SpareUse::Remove;
    } else if (hand->NextSparklers_[0]) {
        slot = 0;
        use = SpareUse::Remove;
    } else {
        sparkler.ResetStages();
        EndLimitedGame(sparkler);
        return;
    }
    sparkler.ResetStages();

    GameObject* spare = hand->NextSparklers_[slot].get();
    if (spare) {
        engine::Vector3 sp = spare->transform()->position();
        engine::Vector3 own = sparkler.transform()->position();
        // Takes x from the spare and keeps its own depth. With the spare at y = 1 the sparkler
        // waits at y = -9.
        sparkler.transform()->SetPosition({sp.x, sp.y - BELOW_SPARE, own.z});
        auto* materials = spare->GetComponent<SparklerMaterial>();
        int n = materials ? static_cast<int>(materials->SparklerMaterials_.size()) : 0;
        // A spare without the component, or with an empty list, gives index 0. ContinueOwner uses
        // the index on the table after the wait.
        sparkler.MaterialID = n > 0 ? world.random().Range(0, n) : 0;
    } else {
        // Endless mode without a spare in the scene: respawn in place with the same material.
        engine::Log::Warning(
            "SparklerRespawn: no spare stick in entry 1; the sparkler respawns without one");
    }

    // The hand may go away during the wait, so it is held by Ref and tested again. The slot is
    // captured rather than the spare, and the entry is read afresh.
    Ref<PlayerController> handRef(hand);
    AfterWait(sparkler, [handRef, slot, use](SparklerController& s) {
        if (handRef) ContinueOwner(s, *handRef, slot, use);
    });
}

void SparklerRespawn::RestartSparkler(SparklerController& sparkler) {
    const bool owner = sparkler.IsMine();
    sparkler.transform()->SetPosition(sparkler.SpawnPosition);
    // Paused before the height is reset, because a movement still running from the last burn would
    // overwrite it.
    sparkler.PauseBaseTweens();
    if (auto& base = sparkler.SparkerBase_) {
        engine::Vector3 p = base->transform()->position();
        base->transform()->SetPosition({p.x, 0, p.z});
    }
    sparkler.SetModelAlpha(0);
    // Copies are left out: Start switched their colliders off, and the camera belongs to this
    // screen's own play.
    if (owner) {
        sparkler.SetCollidersEnabled(true);
        if (auto* camera = engine::Camera::main()) {
            engine::Vector3 c = camera->transform()->position();
            camera->transform()->SetPosition({0, c.y, c.z});
        }
    }
    // This also stops the central effect. FireSparkler starts the sound and the movements only
    // when that effect is not playing, so a burn replayed below depends on it.
    sparkler.ResetStages();
    sparkler.ClearBurnOver();
    if (sparkler.IsCopy()) {
        // The owner may have lit its fresh sparkler while this screen still faded the last one
        // out (slow play): show what the owner said meanwhile instead of forgetting it.
        const SPARKLER_STATE said = sparkler.SparklerNetworkInfo_.CurrentState;
        if (IsBurning(said)) {
            sparkler.FireSparkler(said, 0);
            return;
        }
        sparkler.SparklerNetworkInfo_.CurrentState = STATE0_NONE;
        return;
    }
    sparkler.SparklerNetworkInfo_.CurrentState = STATE0_NONE;
    sparkler.FireSparkler(STATE0_NONE, 0);
    // Announces the state alone: -1 fills the place of the look, which ContinueOwner sends.
    sparkler.SendRPCSparklerInfo(STATE0_NONE, 0, 0, 0, -1);
}

}  // namespace game
