/*
 * Fills the result screen once, at Start, and then reacts to its controls. LayOut writes the
 * texts, sizes the sub-camera's target and canvas from the first picture, makes one thumbnail for
 * each list entry and sets the arrows and buttons. A thumbnail press hands its sprite to the large
 * picture; that sprite's texture is later the key by which saving and sharing find the record.
 * Scene references are tested before use, so a scene may leave some of them unset. The tweens
 * started here are linked to the object or killed in OnDestroy.
 */
#include "game/capture/result/result_ui_manager.h"

#include <algorithm>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "game/capture/gallery/in_game_screenshot_ui.h"
#include "game/capture/result/thumbnail_template.h"
#include "game/capture/share/confirmation_url.h"
#include "game/services/game_instance.h"

namespace game {

using engine::GameObject;
namespace ui = engine::ui;

namespace {

// Pads on the left to two places: 7 gives "07", 12 gives "12".
std::string TwoDigits(int n) {
    std::string out = std::to_string(n);
    if (n < 10) out.insert(out.begin(), '0');
    return out;
}

void SetActive(const engine::Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Sets the element's size to the sprite's pixels, then lets it span its anchors.
void ShowLarge(ui::Image& image, const engine::SpritePtr& sprite) {
    // A null sprite clears the image and skips the sizing, but the offsets are still reset.
    image.sprite = sprite;
    if (auto* rect = image.rectTransform()) {
        if (sprite) {
            rect->SetSizeWithCurrentAnchors(0, sprite->rect.width);
            rect->SetSizeWithCurrentAnchors(1, sprite->rect.height);
        }
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, 0});
    }
}

}  // namespace

// Scans the pattern once from left to right; text that matches no token is copied as it is. With
// the default pattern, 5 October 2024 first gives "2024  .  10  .  05" and then "2024  .10  .
// 05", because only a number starting with 1 is pulled in. Each replacement shortens the text by
// two characters, so that loop ends.
std::string FormatResultDate(const std::string& pattern,
                             std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        // Moves i forward only on a match, so a failed try leaves the position for the next token.
        // Near the end of the pattern compare sees fewer characters than the token has and simply
        // fails. Case matters: MM is the month, mm the minute.
        auto take = [&](const char* token) {
            size_t n = std::char_traits<char>::length(token);
            if (pattern.compare(i, n, token) != 0) return false;
            i += n;
            return true;
        };
        if (take("yyyy"))
            out += std::to_string(local.tm_year + 1900);
        else if (take("MM"))
            out += TwoDigits(local.tm_mon + 1);
        else if (take("dd"))
            out += TwoDigits(local.tm_mday);
        else if (take("HH"))
            out += TwoDigits(local.tm_hour);
        else if (take("mm"))
            out += TwoDigits(local.tm_min);
        else if (take("ss"))
            out += TwoDigits(local.tm_sec);
        else
            out += pattern[i++];
    }
    // A month or day from 10 up sits closer to its point.
    for (size_t at; (at = out.find(".  1")) != std::string::npos;) out.replace(at, 4, ".1");
    return out;
}

void ResultUIManager::Start() {
    LayOut();
}

void ResultUIManager::OnDestroy() {
    tweenNotify.Kill();
    fadeNotify_.Kill();
    // The camera must not draw into the target once the scene lets go of it.
    if (SubCamera_ && RenderTexture_ && SubCamera_->targetTexture == RenderTexture_.get())
        SubCamera_->targetTexture = nullptr;
}

// Runs once from LayOut and again on each WeatherChanged, so it must be repeatable: it only
// overwrites what is shown.
void ResultUIManager::ShowWeather() {
    auto* instance = GameInstance::Instance();
    if (!instance) return;
    if (WeahterIcon_) {
        WeahterIcon_->sprite = instance->WeatherIcon;
        // No icon yet (weather never arrived): show nothing rather than a blank square.
        WeahterIcon_->SetEnabled(instance->WeatherIcon != nullptr);
    }
    if (WeahterTemperature_) WeahterTemperature_->text = instance->Temperature;
    if (WeahterHumidity_) WeahterHumidity_->text = instance->Humidity;
}

// Meant to run once: a second run would subscribe to WeatherChanged again and add a second set of
// thumbnails.
void ResultUIManager::LayOut() {
    auto* instance = GameInstance::Instance();
    ShowWeather();
    if (instance) {
        // A record still on its way when the visit ended shows when it comes.
        instance->WeatherChanged.Subscribe([this] { ShowWeather(); }, this);
        if (PlayerName_) PlayerName_->text = instance->GetPlayerName();
        if (PlayerNameTag_) PlayerNameTag_->text = instance->GetPlayerNameTag();
    }
    if (Date_) Date_->text = FormatResultDate(DateFormat, world().time().Now());

    auto* rawRect = SparklerRawImage_ ? SparklerRawImage_->rectTransform() : nullptr;
    // Taken before the loop, so the comparison with the texture's height uses the height the scene
    // gave the raw image.
    if (rawRect) MaxHeight = rawRect->rect().height;

    // Stands in for the list when there is no GameInstance, so the rest of the method treats that
    // case as a visit without pictures.
    static const std::vector<std::shared_ptr<ScreenShotInfo>> none;
    const auto& list = instance ? instance->ScreenShotInfoList : none;
    int count = 0;
    for (const auto& picture : list) {
        engine::SpritePtr sprite = PictureSprite(picture.get());
        // The first entry alone sets up the large picture and the sizes, even when it has no
        // sprite.
        if (count++ == 0) {
            engine::Vector2 size = sprite ? engine::Vector2{sprite->rect.width, sprite->rect.height}
                                          : engine::Vector2{};
            if (SparklerImage_) ShowLarge(*SparklerImage_, sprite);
            if (CanvasScaler_) CanvasScaler_->referenceResolution = size;
            // Without a sprite the size is 0 by 0, and the target then keeps the size it had.
            if (RenderTexture_ && size.x >= 1 && size.y >= 1)
                RenderTexture_->Resize(static_cast<int>(size.x), static_cast<int>(size.y));
            if (rawRect) {
                // Read after the resize, so a raw image showing that target reports its new shape.
                // At 900 high, a 1080 by 1920 texture makes the rect 506.25 wide.
                engine::Vector2Int texture = SparklerRawImage_->textureSize();
                if (texture.y > 0 && MaxHeight <= texture.y)
                    rawRect->SetSizeWithCurrentAnchors(
                        0, rawRect->rect().height * texture.x / texture.y);
            }
        }
        // Comes after the first-picture work, so the large picture is set up even in a scene
        // without a thumbnail row.
        if (!Content_ || !ContentView_) continue;
        GameObject* copy = CopyTemplate(*Content_, ContentView_->transform());
        if (auto* image = copy->GetComponent<ui::Image>()) {
            image->sprite = sprite;
            image->preserveAspect = true;
        }
        if (auto* button = copy->GetComponent<ui::Button>()) {
            engine::Ref<GameObject> ref(copy);
            button->onClick.Subscribe(
                [this, ref] {
                    if (ref) SetScreenShot(ref.get());
                },
                this);
        }
        copy->transform()->localScale = {1, 1, 1};
        copy->transform()->localPosition.z = 0;
        thumbnails_.push_back(copy);
    }

    if (list.empty() && SparklerRawImage_) SparklerRawImage_->gameObject()->SetActive(false);
    if (NoPictures_) NoPictures_->SetActive(list.empty());
    if (list.size() >= 3 && ScrollArrows_.size() > 1) SetActive(ScrollArrows_[1], true);
    // Comes after the right arrow is turned on, so it has the last word: with two children or
    // fewer both arrows are hidden. It counts the children of the row, not the pictures.
    if (ContentView_ && ContentView_->transform()->childCount() <= 2)
        for (auto& arrow : ScrollArrows_) SetActive(arrow, false);
    if (TwitterShareButton_) TwitterShareButton_->gameObject()->SetActive(false);
    if (SNSShareButton_) {
        SNSShareButton_->gameObject()->SetActive(true);
        SNSShareButton_->SetInteractable(true);
    }
    FixCameraPrthographicSize();
}

// Lowers the orthographic size by 0.1 and adds it back after 0.1 seconds of game time, for example
// 5 to 4.9 to 5. Both steps are relative, so overlapping calls each undo their own change. The
// camera is held by Ref because it may be gone when the delayed step runs.
void ResultUIManager::FixCameraPrthographicSize() {
    if (!SubCamera_) return;
    SubCamera_->orthographicSize -= CAMERA_NUDGE;
    SubCamera_->rect = {0, 0, 1, 1};
    engine::Ref<engine::Camera> camera(SubCamera_.get());
    world()
        .Tweens()
        .DelayedCall(
            CAMERA_NUDGE_TIME,
            [camera] {
                if (!camera) return;
                camera->orthographicSize += CAMERA_NUDGE;
                camera->rect = {0, 0, 1, 1};
            },
            false)
        .SetLink(gameObject());
}

// Passes on the thumbnail's own sprite, so the texture stays the one in the picture's record,
// which EncodeShownPicture relies on. A thumbnail without an image clears the large picture. The
// target and canvas scaler keep the sizes LayOut gave them.
void ResultUIManager::SetScreenShot(GameObject* Content) {
    if (!Content || !SparklerImage_) return;
    auto* image = Content->GetComponent<ui::Image>();
    ShowLarge(*SparklerImage_, image ? image->sprite : nullptr);
}

void ResultUIManager::OnValueChangedScrollBar(float value) {
    if (value <= 0.0001f) return;
    for (auto& arrow : ScrollArrows_) SetActive(arrow, true);
    if (value <= 0.1f && !ScrollArrows_.empty()) SetActive(ScrollArrows_[0], false);
    if (value >= 0.9f && ScrollArrows_.size() > 1) SetActive(ScrollArrows_[1], false);
    if (ContentView_ && ContentView_->transform()->childCount() <= 2)
        for (auto& arrow : ScrollArrows_) SetActive(arrow, false);
}

void ResultUIManager::OnPressButton(bool bIsLeft) {
    if (!Scrollbar_) return;
    float value = Scrollbar_->value() + (bIsLeft ? -ScrollSpeed_ : ScrollSpeed_);
    // Clamped so that a step near an end stops there: 0.95 plus 0.1 gives 1.
    Scrollbar_->SetValue(std::clamp(value, 0.0f, 1.0f));
}

// With bIsDataInfo at its default of true, the first call hides the date block.
void ResultUIManager::SwitchDateInfo() {
    bIsDataInfo = !bIsDataInfo;
    SetActive(DateInfo_, bIsDataInfo);
}

void ResultUIManager::OpenConfirmationURL(int URLInfo) {
    if (!ConfirmationURL_) return;
    ConfirmationURL_->gameObject()->SetActive(true);
    const auto& rows = ConfirmationURLTable_.GetList();
    std::string name, link;
    // An index outside the table still opens the panel, with an empty name and link.
    if (URLInfo >= 0 && URLInfo < static_cast<int>(rows.size())) {
        name = rows[URLInfo].Key;
        link = rows[URLInfo].Value;
    }
    ConfirmationURL_->SetInfo(name, link);
}

void ResultUIManager::OpenDirectory() {}

}  // namespace game
