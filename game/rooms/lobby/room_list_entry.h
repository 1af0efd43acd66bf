#pragma once
// RoomListEntry: one row of the lobby's room list: a room's name, its city and its player
// count, highlighted while it is the chosen room.

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class RoomListEntry : public engine::Component {
public:
    engine::Ref<engine::ui::Button> RoomButton_;
    // The room name and city in the selected language; rows are matched to rooms by the
    // names SetNames keeps, never by these texts.
    engine::Ref<engine::ui::Text> RoomNameText_;
    engine::Ref<engine::ui::Text> RoomCapacityText_;  // "3/20"
    engine::Ref<engine::ui::Text> RoomWeatherText_;   // the room's city
    engine::Ref<engine::ui::Image> RoomUnderLine_;
    engine::Ref<engine::ui::Image> RoomMaxImage_;  // shown only while the room is full
    bool bIsDefaultRoom = false;
    bool bIsSelect = false;
    float NonActiveAlpha = 0.35f;

    void Start() override;
    void Update() override;

    void SetSelectUI(bool bIsActive);
    // Shows count/limit; false when the room is full (its button then stops reacting).
    bool SetCapacity(int ActiveCount);
    void OnClickSelect();

    // The room name and city as the server knows them; the texts show their display forms,
    // repainted on a language change.
    void SetNames(const std::string& roomName, const std::string& cityName);
    void ShowNames();

    std::string RoomName() const { return roomName_; }
    std::string CityName() const { return cityName_; }

private:
    std::string roomName_;
    std::string cityName_;
};

}  // namespace game
