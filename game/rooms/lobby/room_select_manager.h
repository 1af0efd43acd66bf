#pragma once
// RoomSelectManager: turns the lobby's cached rooms into rows of the room list and hands the
// chosen room (its name and city) and the player's nickname to the game instance before the
// room scene starts.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reactive_property.h"
#include "game/rooms/lobby/connect_lobby.h"

namespace engine {
class GameObject;
class Transform;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class RoomListEntry;
class SelectCityManager;

class RoomSelectManager : public engine::Component {
public:
    // Builds one new row under `parent` (the copy of the designed row template).
    using RowTemplate = std::function<engine::GameObject*(engine::Transform* parent)>;

    engine::Ref<engine::ui::Text> ServerName_;  // service region code
    // The rows in display order; the default rows come first, placed by the scene.
    std::vector<engine::Ref<RoomListEntry>> RoomListEntryUI;
    engine::Ref<engine::GameObject> RoomListEntryContent;
    RowTemplate RoomListEntryTemplate;
    engine::Ref<SelectCityManager> SelectCityManager_;
    engine::Ref<ConnectLobby> ConnectLobby_;

    // Every weather download a room choice asks for, with the city.
    engine::Event<const std::string&> onWeatherFetch;

    void Start() override;
    void OnDisable() override;

    void RoomListUpdate(const RoomCache& roomList, const std::vector<std::string>& deleteList);
    // The chosen room's nickname, city and name into the game instance, and its weather.
    void SetJoinRoomName();
    // A new room for this city, named as typed in the create-room panel.
    void CreateRoomStart(const std::string& CityName);
    void ExitConnet(bool bIsSuccess);

private:
    RoomListEntry* FindRow(const std::string& roomName) const;
    void RemoveRow(RoomListEntry* row);
    void AddRow(const std::string& roomName, const net::RoomInfo& room);
    void FetchWeather(const std::string& cityName);
};

// The room's "CityName" property as text: a string as it stands, a number in decimal, and
// the empty text when the room has none.
std::string CityNameOf(const net::RoomInfo& room);

}  // namespace game
