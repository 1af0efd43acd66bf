#pragma once
// PlayerController: the hand of the room scene. Reads the pointer, lets the player pick up and
// drag the own sparkler over the field (the camera follows it sideways), hides the interface
// while the pointer rests, leaves the room after a long idle time, and decides when the candle
// is offered and when the hint to take fire from another player's sparkler shows.

#include <array>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/ui/canvas_group.h"
#include "game/services/game_layers.h"

namespace game {

class InGameUIManager;
class SampleScene;
class TestRoomScene;
class SparklerController;

// The candle the hand offers for lighting.
enum CANDLE_STATUS : int {
    CANDLE0_NOT_OFFERED = 0,  // not offered yet
    CANDLE1_WITHDRAWN = 1,    // withdrawn: fading out
    CANDLE2_OFFERED = 2,      // offered: fading in or lit
};

class PlayerController : public engine::Component {
public:
    static constexpr const char* PLAYER_TAG = "Player";
    static constexpr int SPARKLER_LAYER = Layers::Sparkler;
    static constexpr int FIELD_LAYER = Layers::Field;
    static constexpr float FIELD_RAY_DISTANCE = 100;
    static constexpr float CANDLE_FADE_TIME = 1.5f;
    static constexpr float CANDLE_WITHDRAW_DELAY = 1.5f;
    static constexpr float HINT_DELAY = 10;
    static constexpr float HINT_FADE_IN_TIME = 1;
    static constexpr float HINT_FADE_OUT_TIME = 0.2f;
    static constexpr float UI_HIDE_FADE_TIME = 1;
    static constexpr float UI_SHOW_FADE_TIME = 0.5f;

    // The object the player is holding (picked with the pointer).
    engine::Ref<engine::GameObject> HoldObject;
    // A held sparkler's height stays between these: y = max(min(y, HoldHighestY), HoldLowestY).
    float HoldLowestY = -1;
    float HoldHighestY = -2;
    // Dead zone around the camera's centre before the camera follows.
    float ShiftX = 2.7f;
    // Limit of the camera's follow target, as a sparkler x (plus or minus).
    float MaxX = 4;
    // Largest step of the follow target per frame.
    float MinDiff = 0.1f;
    // Fraction of the remaining way the camera moves per frame.
    float MoveCameraSpeed = 0.1f;
    // Held object's position minus the pointer's hit point at the moment of picking.
    engine::Vector3 ClickOffset{0, 0, 0};
    // The spare sticks beside the hand; the respawn uses and empties them.
    std::array<engine::Ref<engine::GameObject>, 2> NextSparklers_;
    float MAX_TIME = 300;
    float HIDE_UI_TIME = 2;
    bool bIsHide = false;
    // The in-game interface (its object also carries the InGameUIManager).
    engine::Ref<engine::ui::CanvasGroup> CanvasGroup_;
    float LastMouseMoveTime = 0;
    bool bIsFadeUI = false;
    // Hint to take fire from another player's sparkler.
    engine::Ref<engine::ui::CanvasGroup> Ignition_Image;
    engine::Ref<InGameUIManager> InGameUIManager_;
    float LastAnyKeyTime = 0;
    engine::Ref<SampleScene> SampleScene_;
    engine::Ref<TestRoomScene> TestRoomScene_;
    // The candle: renderers with "_Alpha", its flame particles and its box collider.
    engine::Ref<engine::GameObject> CandleObject;
    float CheckCandleSpan = 0.1f;
    float CheckCandleTime = 0;
    CANDLE_STATUS CandleStatus = CANDLE0_NOT_OFFERED;
    engine::TweenHandle CandleFadeoutTween;
    engine::TweenHandle CandleFadeoutTweenIgnition;
    engine::TweenHandle CandleFadeoutTweenIgnitionHide;
    engine::Ref<engine::AudioSource> AudioTakeSparkler_;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void CheckSpawnCandle();
    // Completion of the candle's fade-in: lights it while it is still offered.
    void FireCandle();
    // Completion of an interface fade.
    void EndFadeUI();

private:
    void FadeUI(float to, float duration);
    void ShowUI();
    engine::TweenHandle FadeHint(float to, float duration);
    void ShowIgnition();
    void HideIgnition();
    void OfferCandle();
    void WithdrawCandle();
    void FadeCandle(float to, float duration, bool fireOnComplete);
    // Flame particles and the flame's trigger together.
    void SetCandleLit(bool lit);
    void Pick();
    void Release();
    // Places the held object under the pointer; with moveCamera the camera follows.
    void Drag(bool moveCamera);
    bool HoldsOwnSparkler() const;

    engine::TweenHandle uiFade_;
    engine::TweenHandle hintFadeIn_;
    std::vector<engine::TweenHandle> candleFades_;
};

}  // namespace game
