/*
 * Drives the room overlay: Start resets the picture list, hides both picture panels and fills in
 * the texts, and Update refreshes the frame-rate figure. The two picture panels share OpenPanel
 * and ClosePanel, each with its own pair of tween handles, so that a new motion can stop the one
 * still running on the same panel. Delayed callbacks hold checked references, since they may fire
 * after the object they act on is gone.
 */
#include "game/ui/hud/in_game_ui_manager.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "game/services/city_names.h"
#include "game/services/game_instance.h"
#include "game/services/screen_shot_info.h"

namespace game {

using engine::GameObject;
using engine::ui::CanvasGroup;

void InGameUIManager::PanelMotion::Kill() {
    move.Kill();
    fade.Kill();
}

void InGameUIManager::Start() {
    if (auto* instance = GameInstance::Instance()) instance->ScreenShotInfoList.clear();
    if (DeletePicture) DeletePicture->SetActive(false);
    if (CapturedPicture) CapturedPicture->SetActive(false);
    if (DeletePicture) {
        // The panel's resting height above its parent has to be read before a slide moves it. Both
        // picture panels later slide to this one height.
        auto* t = DeletePicture->transform();
        float parentY = t->parent() ? t->parent()->position().y : 0;
        MordalFirstPosition = t->position().y - parentY;
    }
    ShowRoomNames();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { ShowRoomNames(); }, this);
    RefreshToggleStates();
}

void InGameUIManager::ShowRoomNames() {
    auto* instance = GameInstance::Instance();
    if (!instance) return;
    if (RoomName_) RoomName_->text = RoomNameForDisplay(instance->JoinRoomName);
    if (RoomCityName_) RoomCityName_->text = CityNameForDisplay(instance->CreateRoomCityName);
}

namespace {

void ShowToggle(engine::ui::Text* state, bool on) {
    if (!state) return;
    state->text = on ? "ON" : "OFF";
    state->color = on ? engine::Color{1, 0.82f, 0.45f, 1} : engine::Color{0.7f, 0.72f, 0.8f, 1};
    // The button's background is the image on the state text's parent.
    if (auto* parent = state->transform()->parent())
        if (auto* back = parent->gameObject()->GetComponent<engine::ui::Image>())
            back->color = on ? engine::Color{0.62f, 0.32f, 0.16f, 0.92f}
                             : engine::Color{0.16f, 0.17f, 0.3f, 0.88f};
}

}  // namespace

void InGameUIManager::RefreshToggleStates() {
    ShowToggle(SlowState_.get(), bIsSlow);
    auto* instance = GameInstance::Instance();
    // Without a game instance the plates count as visible.
    ShowToggle(NameTagState_.get(), instance ? instance->bIsVisibleNameTag : true);
}

void InGameUIManager::Update() {
    TotalCount += 1;
    if (TotalCount < FPS_REFRESH_FRAMES) return;
    TotalCount = 0;
    // Real frame time: slow play must not make the figure lie.
    float frameTime = world().time().unscaledDeltaTime;
    // Takes the latest frame alone, not an average over the six, and cuts off the fraction: 0.0167
    // s shows 59. The check avoids dividing by zero.
    if (FPSTest_ && frameTime > 0)
        FPSTest_->text = std::to_string(static_cast<int>(1.0f / frameTime));
}

void InGameUIManager::OnDestroy() {
    deleteMotion_.Kill();
    capturedMotion_.Kill();
}

void InGameUIManager::SwitchSlowPlay() {
    bIsSlow = !bIsSlow;
    // The time scale belongs to the world, so the whole scene slows down, not just this overlay.
    world().time().timeScale = bIsSlow ? SlowValue : 1.0f;
    RefreshToggleStates();
}

void InGameUIManager::SwitchVisibleNameTag() {
    auto* instance = GameInstance::Instance();
    if (!instance) return;
    instance->bIsVisibleNameTag = !instance->bIsVisibleNameTag;
    // Switches only the plates present now, and only their canvas; the plate objects stay active.
    for (GameObject* plate : world().FindGameObjectsWithTag(NAME_PLATE_TAG))
        if (auto* canvas = plate->GetComponent<engine::ui::Canvas>())
            canvas->SetEnabled(instance->bIsVisibleNameTag);
    RefreshToggleStates();
}

void InGameUIManager::SwitchRoomInfo() {
    if (!RoomInfo) return;
    RoomInfo->SetActive(!RoomInfo->activeSelf());
    // Copies the panel's new state instead of toggling, so the slider cannot get out of step with
    // it.
    if (VolumeSlider) VolumeSlider->SetActive(RoomInfo->activeSelf());
}

engine::TweenHandle InGameUIManager::FadeGroup(CanvasGroup* group, float to, float duration) {
    // The empty handle tells ClosePanel that there is no fade to wait for.
    if (!group) return {};
    engine::Ref<CanvasGroup> ref(group);
    return engine::ui::CanvasGroup::Fade(ref, to, duration, group->gameObject());
}

void InGameUIManager::CaptureScreenShotNotify() {
    if (ScreenShotNotify_) {
        // Starts a chain: 0.4 s fade in, then CloseScreenShotNotify holds for 2 s and fades out in
        // 0.4 s.
        FadeGroup(ScreenShotNotify_.get(), 1, NOTICE_FADE_TIME)
            .OnComplete([self = engine::Ref<InGameUIManager>(this)] {
                if (self) self->CloseScreenShotNotify();
            });
    }
    auto* instance = GameInstance::Instance();
    // The size is cast to int so that the comparison is signed. Seven pictures pass without the
    // panel; the eighth opens it.
    if (instance &&
        static_cast<int>(instance->ScreenShotInfoList.size()) > MAX_PICTURES_BEFORE_DELETE)
        OpenDeletePictureUI();
}

void InGameUIManager::CloseScreenShotNotify() {
    engine::Ref<InGameUIManager> self(this);
    world()
        .Tweens()
        .DelayedCall(NOTICE_HOLD_TIME,
                     [self] {
                         if (self && self->ScreenShotNotify_)
                             self->FadeGroup(self->ScreenShotNotify_.get(), 0, NOTICE_FADE_TIME);
                     })
        .SetLink(gameObject());
}

void InGameUIManager::OpenPanel(GameObject* panel, PanelMotion& motion) {
    if (!panel) return;
    // Stops a running slide first; otherwise an opening and a closing tween would both write the
    // panel's height.
    motion.Kill();
    panel->SetActive(true);
    auto* t = panel->transform();
    // Opening starts from the hidden height even if the panel was partway through closing. The
    // fade has no such reset and continues from the group's current alpha.
    t->localPosition.y = PANEL_HIDDEN_Y;
    engine::Ref<GameObject> ref(panel);
    motion.move = world()
                      .Tweens()
                      .To([ref] { return ref ? ref->transform()->localPosition.y : 0.0f; },
                          [ref](float y) {
                              if (ref) ref->transform()->localPosition.y = y;
                          },
                          MordalFirstPosition, PANEL_MOVE_TIME)
                      .SetEase(engine::Ease::InQuad)
                      .SetLink(panel);
    motion.fade = FadeGroup(panel->GetComponent<CanvasGroup>(), 1, PANEL_MOVE_TIME);
}

// Slides the panel from wherever it stands to the hidden height while fading it out, and calls
// `done` at the end. The object has to stay active until then, or the motion would not be seen.
void InGameUIManager::ClosePanel(GameObject* panel, PanelMotion& motion,
                                 void (InGameUIManager::*done)()) {
    if (!panel) return;
    motion.Kill();
    engine::Ref<GameObject> ref(panel);
    motion.move = world()
                      .Tweens()
                      .To([ref] { return ref ? ref->transform()->localPosition.y : 0.0f; },
                          [ref](float y) {
                              if (ref) ref->transform()->localPosition.y = y;
                          },
                          PANEL_HIDDEN_Y, PANEL_MOVE_TIME)
                      .SetEase(engine::Ease::InQuad)
                      .SetLink(panel);
    engine::Ref<InGameUIManager> self(this);
    auto finish = [self, done] {
        if (self) ((*self).*done)();
    };
    // Slide and fade last equally long, so either one can mark the end of the closing.
    motion.fade = FadeGroup(panel->GetComponent<CanvasGroup>(), 0, PANEL_MOVE_TIME);
    if (motion.fade)
        motion.fade.OnComplete(finish);
    else  // no group to fade: hide once the slide is over
        motion.move.OnComplete(finish);
}

void InGameUIManager::OpenDeletePictureUI() {
    OpenPanel(DeletePicture.get(), deleteMotion_);
}
void InGameUIManager::CloseDeletePictureUI() {
    ClosePanel(DeletePicture.get(), deleteMotion_,
               &InGameUIManager::OnCompleteCloseDeletePictureUI);
}
void InGameUIManager::OnCompleteCloseDeletePictureUI() {
    if (DeletePicture) DeletePicture->SetActive(false);
}

void InGameUIManager::OpenCapturedPictureUI() {
    OpenPanel(CapturedPicture.get(), capturedMotion_);
}
void InGameUIManager::CloseCapturedPictureUI() {
    ClosePanel(CapturedPicture.get(), capturedMotion_,
               &InGameUIManager::OnCompleteCloseCapturedPictureUI);
}
void InGameUIManager::OnCompleteCloseCapturedPictureUI() {
    if (CapturedPicture) CapturedPicture->SetActive(false);
}

// Goes by the active flag, which is cleared only when closing completes, so a panel still sliding
// out counts as open.
bool InGameUIManager::IsPicturePanelOpen() const {
    return (DeletePicture && DeletePicture->activeSelf()) ||
           (CapturedPicture && CapturedPicture->activeSelf());
}

}  // namespace game
