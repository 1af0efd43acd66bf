#pragma once
// SparklerManager: the stream-synchronised sparkler. It burns stages 1 to 4 with one material,
// ends when an animation says so and respawns from the spare sticks. The owner's screen writes
// its state into the object's stream; copies follow that stream instead of remote calls.
//
// Stream record, in this order: CurrentState (int), stage animation speed (float), MaterialID
// (int).

#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/render/material.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/sparkler/sparkler_network_info.h"
#include "game/sparkler/sparkler_state.h"
#include "net/protocol/value.h"

namespace net {
class NetworkView;
}

namespace game {

class SNSManager;
class SparklerParticle;

class SparklerManager : public engine::Component {
public:
    static constexpr const char* NAME_TAG_TAG = "NameTag";
    static constexpr float COPY_DEPTH = -9.18f;
    static constexpr float NAME_PLATE_FADE_TIME = 1;
    static constexpr float RESPAWN_WAIT = 2;  // real seconds
    // Burning seconds at which the timed pictures are asked for (each +-0.5 s).
    static constexpr float SCREENSHOT_TIMES[4] = {5, 10, 15, 20};

    engine::Ref<net::NetworkView> networkView;  // found at start-up
    engine::Ref<engine::ui::Text> PlayerNameText_;
    engine::Ref<engine::ui::Text> PlayerNameTagText_;
    bool bIsBeginPlay = false;
    engine::Ref<SNSManager> SNSManager_;  // found at start-up
    std::vector<bool> ScreenShots = std::vector<bool>(4, false);
    int MaterialID = -1;
    std::vector<engine::MaterialPtr> SparklerMaterials_;
    std::vector<SparklerInfo> SparklerInfo_ = std::vector<SparklerInfo>(6);
    SPARKLER_STATE CurrentState = STATE0_NONE;
    // Slots 0 to 3 for states 1 to 4, slot 4 runs through the whole burn.
    std::vector<engine::Ref<SparklerParticle>> SparklerParticles_;
    engine::Ref<engine::GameObject> SparklerModel_;
    engine::Ref<engine::ui::CanvasGroup> CanvasGroup_;
    float ScreenshotTime = 0;
    engine::Ref<engine::AudioSource> SparklerSound_;

    void Awake() override;
    void Start() override;
    void Update() override;

    void StartParticle(SPARKLER_STATE index);
    void Fire();
    void FireNext();
    void EndSparkler();
    void FadeOutSparkler();
    void RepopSparkler();
    void RestartSparkler();

    // The stream handler: the owner writes, a copy reads.
    void WriteStream(net::Array& values) const;
    void ReadStream(const net::Array& values);

    bool IsMine() const;
    bool IsCopy() const;
    engine::TweenHandle NamePlateTween;

private:
    void SetCollidersEnabled(bool enabled);
    // Entry `MaterialID` of the materials on the first renderer of `root` or below it.
    void ApplyMaterial(engine::GameObject* root);
    engine::TweenHandle FadeNamePlate(float alpha, float duration);
    void ApplyNamePlate();
    void Continue(int spareSlot);
};

}  // namespace game
