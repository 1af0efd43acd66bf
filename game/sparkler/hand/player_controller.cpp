/*
 * Runs the hand as one fixed sequence per frame: idle exit, interface fading, candle check, then
 * pick, release or drag. HoldObject links the pointer steps: Pick fills it, Drag moves it and
 * Release empties it. CandleStatus links the candle steps: CheckSpawnCandle offers or withdraws
 * the candle, and delayed callbacks act on the outcome later. Those callbacks hold a Ref to the
 * controller and test it first, since they can outlast the frame that made them.
 */
#include "game/sparkler/hand/player_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/rooms/sample_scene.h"
#include "game/rooms/test_room_scene.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "net/client/network_view.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

constexpr const char* ALPHA = "_Alpha";

// The primary pointer: the first touch when there is one, else the mouse.
bool PointerDown(const engine::Input& input) {
    if (input.GetMouseButtonDown(0)) return true;
    return input.touchCount() > 0 && input.GetTouch(0).phase == engine::TouchPhase::Began;
}
bool PointerUp(const engine::Input& input) {
    if (input.GetMouseButtonUp(0)) return true;
    if (input.touchCount() == 0) return false;
    auto phase = input.GetTouch(0).phase;
    return phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled;
}
engine::Vector2 PointerPosition(const engine::Input& input) {
    return input.touchCount() > 0 ? input.GetTouch(0).position : input.mousePosition();
}
bool PointerMoved(const engine::Input& input) {
    if (input.GetAxis("Mouse X") != 0 || input.GetAxis("Mouse Y") != 0) return true;
    return input.touchCount() > 0 && input.GetTouch(0).phase == engine::TouchPhase::Moved;
}

// An object without a NetworkView counts as not owned, so it can't be dragged.
bool IsOwn(const GameObject* object) {
    auto* view = object ? object->GetComponent<net::NetworkView>() : nullptr;
    return view && view->IsMine();
}

// A ray from the main camera through the pointer against one layer.
bool PointerRay(const engine::World& world, int layer, float maxDistance, engine::RaycastHit& hit) {
    auto* camera = engine::Camera::main();
    auto* physics = engine::PhysicsWorld::Of(world);
    // Without a camera or physics world the ray counts as a miss, which the callers already
    // handle.
    if (!camera || !physics) return false;
    engine::Vector2 p = PointerPosition(const_cast<engine::World&>(world).input());
    engine::Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
    return physics->Raycast(ray, hit, maxDistance, Layers::Mask(layer));
}

}  // namespace

void PlayerController::Start() {
    if (CanvasGroup_)
        InGameUIManager_ = CanvasGroup_->gameObject()->GetComponent<InGameUIManager>();
}

void PlayerController::OnDestroy() {
    uiFade_.Kill();
    for (auto& fade : candleFades_) fade.Kill();
    CandleFadeoutTween.Kill();
    CandleFadeoutTweenIgnition.Kill();
    CandleFadeoutTweenIgnitionHide.Kill();
    hintFadeIn_.Kill();
}

void PlayerController::Update() {
    auto& input = world().input();
    float dt = world().time().deltaTime;

    // Idle for too long: leave the room. Nothing below runs any more.
    if (LastAnyKeyTime >= MAX_TIME) {
        // The interface has usually faded out by now (2 seconds against 300 by default), so it is
        // made visible before the room is left.
        if (CanvasGroup_) CanvasGroup_->SetAlpha(1);
        if (SampleScene_) SampleScene_->ExitConnet(true);
        if (TestRoomScene_) TestRoomScene_->ExitConnet(false);
        return;
    }

    // bIsHide is set as the fade starts, not when it ends, so this fires once per hiding.
    if (LastMouseMoveTime >= HIDE_UI_TIME && !bIsHide && !bIsFadeUI) {
        bIsHide = true;
        FadeUI(0, UI_HIDE_FADE_TIME);
    }

    bool panelOpen = InGameUIManager_ && InGameUIManager_->IsPicturePanelOpen();
    // An open picture panel counts as input: it holds both timers at 0, so a player looking at it
    // is not sent out of the room.
    if (input.anyKey() || panelOpen) {
        LastAnyKeyTime = 0;
        LastMouseMoveTime = 0;
        ShowUI();
    } else {
        LastAnyKeyTime += dt;
    }

    // Movement alone resets the hide timer but not the idle timer.
    if (PointerMoved(input)) {
        LastMouseMoveTime = 0;
        ShowUI();
    } else {
        LastMouseMoveTime += dt;
    }

    CheckSpawnCandle();

    // There is no return after a pick, so an own sparkler is already dragged in the frame it is
    // picked.
    if (PointerDown(input) && !HoldObject) Pick();
    if (PointerUp(input)) {
        Release();
        return;
    }
    if (HoldsOwnSparkler()) Drag(true);
}

// --- the interface ---

void PlayerController::FadeUI(float to, float duration) {
    bIsFadeUI = true;
    uiFade_.Kill();
    // With no group there is no fade to complete, so the flag is cleared here; left set, it would
    // block every later hide and show.
    if (!CanvasGroup_) {
        EndFadeUI();
        return;
    }
    Ref<engine::ui::CanvasGroup> group = CanvasGroup_;
    Ref<PlayerController> self(this);
    uiFade_ = engine::ui::CanvasGroup::Fade(group, to, duration, gameObject()).OnComplete([self] {
        if (self) self->EndFadeUI();
    });
}

void PlayerController::ShowUI() {
    // A call during a fade does nothing. Update repeats the call in each frame with input, so the
    // interface returns with the first input after the fade-out has ended.
    if (!bIsHide || bIsFadeUI) return;
    bIsHide = false;
    FadeUI(1, UI_SHOW_FADE_TIME);
}

void PlayerController::EndFadeUI() {
    bIsFadeUI = false;
}

// --- the candle and the hint ---

void PlayerController::CheckSpawnCandle() {
    CheckCandleTime += world().time().deltaTime;
    // The tag search below runs at most once per CheckCandleSpan instead of every frame.
    if (!(CheckCandleTime > CheckCandleSpan)) return;
    CheckCandleTime = 0;

    bool ownBurning = false, otherBurning = false;
    for (GameObject* player : world().FindGameObjectsWithTag(PLAYER_TAG)) {
        auto* sparkler = player->GetComponent<SparklerController>();
        if (!sparkler || !sparkler->IsBurning()) continue;
        (sparkler->IsMine() ? ownBurning : otherBurning) = true;
    }

    // Three cases: an own burning sparkler removes hint and candle; nobody burning removes the
    // hint and offers the candle; only others burning starts the hint's countdown and withdraws
    // the candle.
    if (ownBurning) {
        HideIgnition();
    } else if (!otherBurning) {
        HideIgnition();
        if (CandleStatus == CANDLE0_NOT_OFFERED || CandleStatus == CANDLE1_WITHDRAWN) OfferCandle();
        return;
    } else {
        CandleFadeoutTweenIgnitionHide.Kill();
        // The check repeats about ten times a second, so a countdown already set is left alone;
        // restarting it each time would never let HINT_DELAY run out.
        if (!CandleFadeoutTweenIgnition) {
            Ref<PlayerController> self(this);
            CandleFadeoutTweenIgnition = world()
                                             .Tweens()
                                             .DelayedCall(HINT_DELAY,
                                                          [self] {
                                                              if (self) self->ShowIgnition();
                                                          })
                                             .SetLink(gameObject());
        }
    }
    WithdrawCandle();
}

engine::TweenHandle PlayerController::FadeHint(float to, float duration) {
    if (!Ignition_Image) return {};
    Ref<engine::ui::CanvasGroup> hint = Ignition_Image;
    return engine::ui::CanvasGroup::Fade(hint, to, duration, gameObject());
}

void PlayerController::ShowIgnition() {
    hintFadeIn_.Kill();
    hintFadeIn_ = FadeHint(1, HINT_FADE_IN_TIME);
}

void PlayerController::HideIgnition() {
    CandleFadeoutTweenIgnition.Kill();
    // A fade-in already under way must not fight the fade-out.
    hintFadeIn_.Kill();
    // Repeated checks call this again and again; the test keeps them from restarting a fade-out
    // under way.
    if (!CandleFadeoutTweenIgnitionHide)
        CandleFadeoutTweenIgnitionHide = FadeHint(0, HINT_FADE_OUT_TIME);
}

void PlayerController::FadeCandle(float to, float duration, bool fireOnComplete) {
    // Old fades go first, or two tweens would write the same alpha in opposite directions.
    for (auto& fade : candleFades_) fade.Kill();
    candleFades_.clear();
    if (!CandleObject) return;
    Ref<PlayerController> self(this);
    for (auto* renderer : CandleObject->GetComponentsInChildren<engine::Renderer>(true)) {
        Ref<engine::Renderer> ref(renderer);
        auto fade =
            world()
                .Tweens()
                .To(
                    [ref] {
                        return ref && ref->material() ? ref->material()->GetFloat(ALPHA) : 0.0f;
                    },
                    [ref](float a) {
                        if (ref && ref->material()) ref->material()->SetFloat(ALPHA, a);
                    },
                    to, duration)
                .SetLink(renderer->gameObject());
        // The callback hangs on each renderer's fade, so FireCandle can run several times for one
        // offer and has to tolerate that.
        if (fireOnComplete)
            fade.OnComplete([self] {
                if (self) self->FireCandle();
            });
        candleFades_.push_back(fade);
    }
}

void PlayerController::OfferCandle() {
    FadeCandle(1, CANDLE_FADE_TIME, true);
    // Stops a withdrawal still waiting out its delay. Otherwise a candle offered again 1 second
    // after being withdrawn would start fading out half a second later.
    CandleFadeoutTween.Kill();
    HideIgnition();
    CandleStatus = CANDLE2_OFFERED;
}

void PlayerController::WithdrawCandle() {
    // CheckSpawnCandle calls this on every check while someone burns; the status lets just the
    // first call through, so the delay is not restarted.
    if (CandleStatus != CANDLE2_OFFERED) return;
    CandleStatus = CANDLE1_WITHDRAWN;
    // The flame goes out at once, but the candle itself is gone only after about 3 seconds: 1.5 of
    // delay, then 1.5 of fading.
    SetCandleLit(false);
    // The fade-in of the offer stops here; the withdrawal's fade-out follows after its delay.
    for (auto& fade : candleFades_) fade.Kill();
    candleFades_.clear();
    Ref<PlayerController> self(this);
    CandleFadeoutTween = world()
                             .Tweens()
                             .DelayedCall(CANDLE_WITHDRAW_DELAY,
                                          [self] {
                                              if (self)
                                                  self->FadeCandle(0, CANDLE_FADE_TIME, false);
                                          })
                             .SetLink(gameObject());
}

void PlayerController::SetCandleLit(bool lit) {
    if (!CandleObject) return;
    if (auto* box = CandleObject->GetComponentInChildren<engine::BoxCollider>(true))
        box->SetEnabled(lit);
    if (auto* flame = CandleObject->GetComponentInChildren<engine::ParticleSystem>(true)) {
        if (lit)
            flame->Play();
        else
            flame->Stop();
    }
}

void PlayerController::FireCandle() {
    if (CandleStatus == CANDLE2_OFFERED) SetCandleLit(true);
}

// --- the hand ---

bool PlayerController::HoldsOwnSparkler() const {
    return HoldObject && IsOwn(HoldObject.get());
}

void PlayerController::Pick() {
    engine::RaycastHit hit;
    if (!PointerRay(world(), SPARKLER_LAYER, std::numeric_limits<float>::infinity(), hit) ||
        !hit.collider) {
        HoldObject.reset();
        return;
    }
    GameObject* object = hit.gameObject();
    HoldObject = object;
    // Keeps the grabbed point under the pointer: an object at x 1.0 hit at 0.8 stores 0.2, which
    // Drag adds back. Without it the object's origin would jump to the pointer.
    ClickOffset = object->transform()->position() - hit.point;
    if (IsOwn(object) && AudioTakeSparkler_ && AudioTakeSparkler_->clip)
        AudioTakeSparkler_->PlayOneShot(AudioTakeSparkler_->clip);
    // Another player's sparkler passes this test and stays held, but Update and Release drag only
    // an own one.
    if (!object->GetComponent<SparklerController>()) HoldObject.reset();
}

void PlayerController::Release() {
    if (!HoldObject) return;
    // One last placement at the point of release, with the camera left still.
    if (HoldsOwnSparkler()) Drag(false);
    HoldObject.reset();
}

void PlayerController::Drag(bool moveCamera) {
    engine::RaycastHit hit;
    // Callers must have checked HoldObject, which is used below without a test. A pointer off the
    // field leaves both object and camera where they are.
    if (!PointerRay(world(), FIELD_LAYER, FIELD_RAY_DISTANCE, hit)) return;
    auto* held = HoldObject->transform();
    float x = hit.point.x + ClickOffset.x;
    float y = hit.point.y + ClickOffset.y;
    y = std::min(y, HoldHighestY);
    y = std::max(y, HoldLowestY);
    float z = held->position().z;

    auto* camera = engine::Camera::main();
    if (moveCamera && camera) {
        auto* cam = camera->transform();
        Vector3 cp = cam->position();
        float c = cp.x;
        bool follow = true;
        float t = c;
        // Example with the defaults and the camera at 0: x = 3 lies past 2.7, so the target is
        // 0.3. For x = 6 the cap of 4 applies first and gives 1.3, the furthest target on that
        // side.
        if (x > c + ShiftX)
            t = std::min(x, MaxX) - ShiftX;
        else if (x < c - ShiftX)
            t = std::max(x, -MaxX) + ShiftX;
        else
            follow = false;
        if (follow) {
            // Caps the target's distance before the fraction is taken: 0.3 away becomes 0.1, and a
            // tenth of that moves the camera 0.01 this frame. The speed therefore depends on the
            // frame rate.
            if (std::fabs(c - t) > MinDiff) t = t > c ? c + MinDiff : c - MinDiff;
            cam->SetPosition({c + (t - c) * MoveCameraSpeed, cp.y, cp.z});
        }
    }
    // Only x and y follow the pointer; z was read from the object, so its depth stays unchanged.
    held->SetPosition({x, y, z});
}

}  // namespace game
