#pragma once
// SelectCityManager: the create-room panel. Fills the city buttons with the cities in the
// selected language, keeps the chosen city, repairs the typed room name (10 UTF-16 units at
// most, never empty, never a banned word) and starts the new room through RoomSelectManager.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "engine/render/color.h"

namespace engine::ui {
class CanvasGroup;
class InputField;
class Text;
}  // namespace engine::ui

namespace game {

class RoomSelectManager;

class SelectCityManager : public engine::Component {
public:
    static constexpr int MAX_ROOM_NAME_LENGTH = 10;  // UTF-16 code units
    static constexpr float NOTIFY_FADE_TIME = 0.4f;
    static constexpr float NOTIFY_HOLD_TIME = 3.0f;  // real time

    std::vector<engine::Ref<engine::ui::Text>> SelectTagText_;  // the city slots
    engine::Ref<engine::ui::InputField> inputField_;            // the room name
    std::string SelectedCityName;                               // Japanese, whatever the language
    engine::Color SelectedCityColor{0.93f, 0.45f, 0.16f, 1};
    engine::Ref<RoomSelectManager> RoomSelectManager_;
    engine::Ref<engine::ui::CanvasGroup> NGWordNotify;
    engine::TweenHandle tweenNotify;

    void Start() override;

    // A random city of the whole list becomes the choice; the slots are refilled.
    void OnClickedSelectButton();
    void ReLoadText(const std::string& TagName);
    void SelectTag(const std::string& TagName);
    void CheckRoomNameEdit(const std::string& Edit);
    void OnCompleteNGWordNotify();
    void SetCreateRoomName();
    void CreateRoomStart();

    // The cities by their Japanese names (the identities rooms and the weather use), every
    // cell of every line; the slots show them in the selected language.
    std::vector<std::string> CityList() const;
    // The name the new room gets: the generated one (in Japanese, whatever the field shows)
    // while it stands in the field, otherwise what the player typed.
    std::string RoomNameToCreate() const;

private:
    void PaintSlots(const std::vector<std::string>& cities);
    std::string GeneratedName() const;
    // Puts a generated name into the field without notification and remembers it.
    void PutGeneratedName();
    // A generated name stands in the field (or none at all): it follows the chosen city.
    void FollowChosenCity();
    // Repaints the slots and a generated name in the field in the selected language.
    void ShowInLanguage();
    void SetNotifyAlpha(float alpha);
    engine::TweenHandle FadeNotify(float alpha);

    // The name this manager last put into the field; the player's own name differs from it.
    std::string generatedName_;
    std::string generatedShown_;  // its display form, as the field shows it
};

}  // namespace game
