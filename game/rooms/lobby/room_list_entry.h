#pragma once
// RoomListEntry: one row of the lobby's room list: a room's name, its city and its player
// count, highlighted while it is the chosen room.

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
    // Rows are matched to rooms by this text: it holds the exact room name.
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

    // The row's room name ("" without a name text).
    std::string RoomName() const;
    std::string CityName() const;
};

}  // namespace game
