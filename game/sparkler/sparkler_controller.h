#pragma once
// SparklerController: a player's sparkler, on every screen of the room. The owner's screen
// runs its logic (look, drop test, stage advance, end draw, automatic pictures) and announces
// every change; every screen plays the presentation from the state it holds.
//
// A burn is driven by the stage animations: each stage group's 80 % hook asks for the next
// stage (FireNext), the group of the last stage ends the burn (EndSparkler), and so does the
// model's drop animation.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/particles/particle_system.h"
#include "engine/render/mesh.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/sparkler/sparkler_network_info.h"

namespace net {
class NetworkView;
}

namespace engine {
class Material;
}

namespace game {

class SparklerParticleInfo;
class SparklerRandomParamData;
class SNSManager;

class SparklerController : public engine::Component {
public:
    static constexpr const char* RPC_SET_SPARKLER_INFO = "RPC_SetSparklerInfo";
    static constexpr const char* RPC_SET_MATERIAL_COLOR = "RPC_SetMaterialColor";
    static constexpr const char* NAME_PLATE_TAG = "NamePlate";
    static constexpr const char* ALPHA = "_Alpha";
    static constexpr const char* IS_DROP = "bIsDrop";
    // A copy stands at this depth whatever the network position says.
    static constexpr float COPY_DEPTH = -9.18f;
    // Looks the first sparkler draws from: 0..9999.
    static constexpr int FIRST_LOOKS = 10000;
    // A sparkler first seen in a later stage catches up this fast.
    static constexpr float CATCH_UP_MOVE_TIME = 0.1f;
    // Real seconds after a state message before the model animation is set to its time.
    static constexpr float MODEL_TIME_DELAY = 0.01f;
    static constexpr float FADE_OUT_DELAY = 0.5f;
    static constexpr float ALPHA_GONE = 1.3f;
    // Burning seconds at which the automatic pictures are asked for (each +-0.5 s).
    static constexpr float SCREENSHOT_TIMES[4] = {5, 10, 15, 20};

    SparklerNetworkInfo SparklerNetworkInfo_;
    engine::Ref<engine::ParticleSystem> CenterSparkler;
    std::vector<engine::Ref<SparklerParticleInfo>> StateSparklers;
    engine::Ref<net::NetworkView> networkView;  // found on the object when not set
    engine::Ref<engine::Animator> Animator_;
    engine::Ref<engine::GameObject> SparklerModel_;
    engine::Ref<engine::ui::CanvasGroup> CanvasGroup_;
    float SpawnAndFadeTime = 1.0f;
    int MaterialID = -1;
    engine::Ref<engine::ui::Text> PlayerNameText_;
    engine::Ref<engine::ui::Text> PlayerNameTagText_;
    float DropSparklerValueApp = 0.06f;
    float DropSparklerDeadLine = -1.3f;
    int DropProb = 7;
    engine::Vector3 OldPosition{0, 0, 0};
    bool bIsEndlessMode = true;
    int RepopNum = 0;
    engine::Ref<SNSManager> SNSManager_;
    std::vector<bool> ScreenShots = std::vector<bool>(4, false);
    float ScreenshotTime = 0;
    engine::Vector3 SpawnPosition{0, 0, 0};
    engine::Ref<engine::GameObject> SparkerBase_;
    float SparkerBaseMaxPositionY = 0;
    float SparkerBaseMoveTime = 1;
    float SparkerBaseFadeMaxPositionY = 1;
    engine::Ref<engine::AudioSource> AudioDropSparkler_;
    engine::Ref<engine::AudioSource> AudioFireEndSparkler_;
    float AudioVolumeOnother_ = 0.7f;
    engine::Ref<engine::AudioSource> SparklerSound_;

    void Awake() override;
    void Start() override;
    void Update() override;
    bool OnAnimationEvent(const std::string& hook) override;

    // Lights the sparkler (the ignition triggers call it on the owner's screen).
    void Fire();
    void FireSparkler(SPARKLER_STATE CurrentState, float CurrentTime);
    void StartParticle(const SparklerNetworkInfo& SparklerInfo, float AnimationTime);
    void FireNext();
    void DropParticle();
    void BlackOutParticle();
    void EndSparkler();
    void FadeOutSparkler();
    // The respawn cycle (SparklerRespawn does the work).
    void RepopSparkler();
    void RestartSparkler();
    float GetStateAnimationTime(int32_t State) const;

    // --- messages ---
    void SendRPCSparklerInfo(int CurrentState, float AnimationTime, float CurrentTime,
                             float OldCurrentTime, int ColorIndex);
    // The look message to everybody; kept by the server for later joiners when `kept`.
    void SendRPCMaterialColor(int MaterialIndex, int SparklerColor, bool kept);
    void RPC_SetSparklerInfo(int CurrentState, float AnimationTime, float CurrentTime,
                             float OldCurrentTime, int ColorIndex);
    void RPC_SetMaterialColor(int MaterialIndex, int SparklerColor);
    // A player entered the room: the owner tells them where this sparkler stands.
    void OnPlayerEnteredRoom();
    // The call being handled comes from this sparkler's owner (always, without a network identity).
    bool FromOwner() const;

    // --- state and parts, for the hand, the respawn and tests ---
    SPARKLER_STATE CurrentState() const { return SparklerNetworkInfo_.CurrentState; }
    int32_t ColorIndex() const { return SparklerNetworkInfo_.ColorIndex(); }
    bool IsBurning() const { return game::IsBurning(SparklerNetworkInfo_.CurrentState); }
    // The owner's screen; false on a copy and without a network identity.
    bool IsMine() const;
    // A copy of another screen's sparkler.
    bool IsCopy() const;
    // The stick's material (its "_Alpha"), null without a model renderer.
    engine::Material* ModelMaterial() const;
    void SetModelAlpha(float alpha);
    float ModelAlpha() const;
    // Puts a material or mesh on the model; null leaves the model without one.
    void SetModelMaterial(engine::MaterialPtr material);
    void SetModelMesh(engine::MeshPtr mesh);
    engine::MeshPtr ModelMesh() const;
    engine::MaterialPtr ModelSharedMaterial() const;
    // Freezes the running "_Alpha" and base movements where they are.
    void PauseModelTweens();
    void PauseBaseTweens();
    // Activates every stage group and resets it, then stops the central effect.
    void ResetStages();
    void StopCenterSparkler();
    // The box collider of the object and every capsule collider below it.
    void SetCollidersEnabled(bool enabled);
    // Sets the name-plate group's alpha over `duration` (0: on the next tween update).
    engine::TweenHandle FadeNamePlate(float alpha, float duration);

    // This screen's end hook has run for the current burn; cleared by the restart.
    bool BurnOver() const { return burnOver_; }
    void ClearBurnOver() { burnOver_ = false; }
    // This screen has shown the end (drop or going dark) of the current burn.
    bool EndShown() const { return endShown_; }

    engine::TweenHandle BaseMoveTween;
    engine::TweenHandle ModelAlphaTween;
    engine::TweenHandle NamePlateTween;

private:
    void ChooseFirstLook();
    void ApplyNamePlate();
    void CheckDrop();
    void RequestAutoPictures();
    float ModelAnimationTime() const;
    void RestartModelAnimation(float normalizedTime);
    float OwnVolume() const;
    void PlayEndSound(engine::AudioSource* source);

    engine::TweenHandle modelTimeCall_;
    // Messages that arrived before start-up, in order; applied on the first frame after it, so a
    // joining screen's catch-up is not wiped by the fresh record of start-up. A look message
    // waits behind an earlier state message (which carries an older look number).
    std::vector<std::function<void()>> pendingMessages_;
    bool startedUp_ = false;
    bool catchingUp_ = false;
    bool burnOver_ = false;
    bool endShown_ = false;
};

}  // namespace game
