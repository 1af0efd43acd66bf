#pragma once
// InGameUIManager: the room scene's overlay. Room name and city, slow play, the name-plate
// switch, the notice after a picture taken by hand, the two picture panels (delete and
// captured pictures) sliding in and out, the room-info panel and a frames-per-second figure.
//
// The picture panels are filled by the gallery: it refreshes its slots when a panel's object
// becomes active (its OnEnable), and calls the two close operations after a deletion.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace game {

class InGameUIManager : public engine::Component {
public:
    static constexpr const char* NAME_PLATE_TAG = "NamePlate";
    // Local height a picture panel slides in from and out to.
    static constexpr float PANEL_HIDDEN_Y = -50;
    static constexpr float PANEL_MOVE_TIME = 0.4f;
    static constexpr float NOTICE_FADE_TIME = 0.4f;
    static constexpr float NOTICE_HOLD_TIME = 2.0f;
    // A manual picture that brings the list past this many opens the delete panel.
    static constexpr int MAX_PICTURES_BEFORE_DELETE = 7;
    static constexpr int FPS_REFRESH_FRAMES = 6;

    float SlowValue = 0.3f;
    bool bIsSlow = false;
    float TotalCount = 0;
    engine::Ref<engine::ui::Text> FPSTest_;
    engine::Ref<engine::ui::CanvasGroup> ScreenShotNotify_;
    engine::Ref<engine::GameObject> ToResultButton;
    engine::Ref<engine::GameObject> DeletePicture;
    engine::Ref<engine::GameObject> CapturedPicture;
    engine::Ref<engine::GameObject> RoomInfo;
    // The volume slider, shown with the room info.
    engine::Ref<engine::GameObject> VolumeSlider;
    float MordalFirstPosition = 0;
    engine::Ref<engine::ui::Text> RoomName_;
    engine::Ref<engine::ui::Text> RoomCityName_;
    // The on/off lines of the slow-play and name-plate buttons.
    engine::Ref<engine::ui::Text> SlowState_;
    engine::Ref<engine::ui::Text> NameTagState_;

    void Start() override;
    // The room's name and city in the selected language.
    void ShowRoomNames();
    void Update() override;
    void OnDestroy() override;

    void SwitchSlowPlay();
    void SwitchVisibleNameTag();
    void SwitchRoomInfo();

    // After a picture taken by hand: the notice, and the delete panel once there are 8 or more.
    void CaptureScreenShotNotify();
    void CloseScreenShotNotify();

    void OpenDeletePictureUI();
    void CloseDeletePictureUI();
    void OnCompleteCloseDeletePictureUI();
    void OpenCapturedPictureUI();
    void CloseCapturedPictureUI();
    void OnCompleteCloseCapturedPictureUI();

    // Either picture panel is up (the hand controller keeps the interface shown meanwhile).
    bool IsPicturePanelOpen() const;
    // Shows the current on/off state of both toggles (tint of the button and its state line).
    void RefreshToggleStates();

private:
    struct PanelMotion {
        engine::TweenHandle move;
        engine::TweenHandle fade;
        void Kill();
    };
    void OpenPanel(engine::GameObject* panel, PanelMotion& motion);
    void ClosePanel(engine::GameObject* panel, PanelMotion& motion,
                    void (InGameUIManager::*done)());
    engine::TweenHandle FadeGroup(engine::ui::CanvasGroup* group, float to, float duration);

    PanelMotion deleteMotion_;
    PanelMotion capturedMotion_;
};

}  // namespace game
