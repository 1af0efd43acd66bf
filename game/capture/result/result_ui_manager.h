#pragma once
// ResultUIManager: the result screen after a visit. The pictures of the visit
// (GameInstance::ScreenShotInfoList) become a scrollable row of thumbnails and one large
// picture, framed by the date, the city's weather and the player's name and tag. The large
// picture and its frame sit on a canvas that a sub-camera draws into a render target, and a
// raw image shows that target: the composed image is what is saved to the gallery and shared.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/text.h"
#include "game/services/screen_shot_info.h"
#include "game/services/table_base.h"

namespace game {

class ConfirmationURL;

class ResultUIManager : public engine::Component {
public:
    static constexpr const char* GALLERY_ALBUM = "Yomibi";
    static constexpr float NOTIFY_FADE_TIME = 0.4f;
    static constexpr float NOTIFY_HOLD_TIME = 4.0f;  // real time
    static constexpr float CAMERA_NUDGE = 0.1f;
    static constexpr float CAMERA_NUDGE_TIME = 0.1f;  // game time

    // An image host's client id; nothing here reads it or uploads anything.
    std::string imgurClientId_;
    // Shows the composed target; its texture is the image that is saved and shared.
    engine::Ref<engine::ui::RawImage> SparklerRawImage_;
    // The large picture on the sub-camera's canvas; its sprite tells which picture is shown.
    engine::Ref<engine::ui::Image> SparklerImage_;
    engine::Ref<engine::ui::Image> WeahterIcon_;
    engine::Ref<engine::ui::Text> WeahterTemperature_;
    engine::Ref<engine::ui::Text> WeahterHumidity_;
    engine::Ref<engine::ui::Text> Date_;
    engine::Ref<engine::ui::Text> SparklerLifeTime_;
    engine::Ref<engine::ui::Text> PlayerName_;
    engine::Ref<engine::ui::Text> PlayerNameTag_;
    engine::Ref<engine::ui::Button> SNSShareButton_;
    engine::Ref<engine::ui::Button> TwitterShareButton_;
    // The saved-picture notice: an image whose object carries the canvas group that fades.
    engine::Ref<engine::ui::Image> DownloadNotify_;
    // The notice's words, when the scene gives them: what it says after a save, after a
    // save that failed, and after a share that nothing on this device could take.
    engine::Ref<engine::ui::Text> DownloadNotifyText_;
    std::string SavedNotice_;
    std::string SaveFailedNotice_;
    std::string ShareUnavailableNotice_;
    std::string SavedNoticeEnglish_;
    std::string SaveFailedNoticeEnglish_;
    std::string ShareUnavailableNoticeEnglish_;
    engine::Ref<engine::ui::Image> DownloadNotify_Mac_;
    engine::Ref<engine::ui::CanvasScaler> CanvasScaler_;
    // The sub-camera's target; shared with the scene that made it.
    std::shared_ptr<engine::RenderTexture> RenderTexture_;
    engine::Ref<engine::Camera> SubCamera_;
    engine::Ref<engine::GameObject> DateInfo_;
    // Shown when the visit took no pictures.
    engine::Ref<engine::GameObject> NoPictures_;
    bool bIsDataInfo = true;
    engine::Ref<engine::ui::HorizontalLayoutGroup> ContentView_;
    // Thumbnail template: an image with a button (kept inactive in the scene).
    engine::Ref<engine::GameObject> Content_;
    engine::Ref<engine::ui::Scrollbar> Scrollbar_;
    // [0] the left arrow, [1] the right arrow.
    std::vector<engine::Ref<engine::GameObject>> ScrollArrows_;
    float ScrollSpeed_ = 0.1f;
    std::string DateFormat = "yyyy  .  MM  .  dd";
    // The pending fade-out of the saved-picture notice.
    engine::TweenHandle tweenNotify;
    float MaxHeight = 0;
    engine::Ref<ConfirmationURL> ConfirmationURL_;
    // Site name -> link, in the scene's order.
    StringStringTable ConfirmationURLTable_;
    std::string ShareMessage_;
    std::vector<std::string> TwitterMessages_;

    void Start() override;
    void OnDestroy() override;

    // Thumbnail pressed: its picture becomes the large picture.
    void SetScreenShot(engine::GameObject* Content);
    // Saves the composed image to the gallery and shows the notice.
    void DownloadScreenShot();
    void CloseDownloadNotify();
    // Any texture read back into a readable RGBA texture of its size.
    static engine::Texture2DPtr ToTexture2D(const engine::ui::RawImage& texture);
    void OnValueChangedScrollBar(float value);
    void OnPressButton(bool bIsLeft);
    void SwitchDateInfo();
    void FixCameraPrthographicSize();
    void OpenConfirmationURL(int URLInfo);
    void OpenDirectory();
    // Starts the share routine.
    void ShareCurrentSparkerImage();
    engine::Routine ShareRoutine();
    // Shows the notice with `text` (kept as it is when empty or without a text), then hides it.
    void ShowNotice(const std::string& text);

    // The thumbnails made at start, in picture order.
    const std::vector<engine::Ref<engine::GameObject>>& Thumbnails() const { return thumbnails_; }

private:
    void LayOut();
    void ShowWeather();
    // The picture shown large and the PNG of the composed image, or null when none matched
    // or the encoding failed.
    std::shared_ptr<ScreenShotInfo> EncodeShownPicture(std::vector<uint8_t>& png);
    engine::ui::CanvasGroup* NotifyGroup() const;
    void FadeNotify(float alpha, bool thenHold);

    std::vector<engine::Ref<engine::GameObject>> thumbnails_;
    // The notice's running fade (in or out); a new save stops it.
    engine::TweenHandle fadeNotify_;
};

// The result screen's date text: `pattern` (yyyy, MM, dd, HH, mm, ss) in local time, then
// every ".  1" turned into ".1".
std::string FormatResultDate(const std::string& pattern,
                             std::chrono::system_clock::time_point when);

}  // namespace game
