/*
 * Keeps the visible rows in step with the lobby's room cache and records the player's choice in
 * the game instance. ConnectLobby pushes changes through RoomListUpdate, while Start pulls the
 * cache once to catch rooms that arrived earlier. Rows are matched to rooms by the name given to
 * SetNames. Joining and creating both set the nickname and city before they ask for the weather.
 */
#include "game/rooms/lobby/room_select_manager.h"

#include <algorithm>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/rooms/lobby/room_list_entry.h"
#include "game/rooms/lobby/select_city_manager.h"
#include "game/rooms/lobby/weather_fetch.h"
#include "game/services/game_instance.h"
#include "net/client/room_client.h"

namespace game {

std::string CityNameOf(const net::RoomInfo& room) {
    auto it = room.CustomProperties.find("CityName");
    if (it == room.CustomProperties.end()) return "";
    const net::Value& v = it->second;
    if (v.IsString()) return v.AsString();
    if (v.IsInt()) return std::to_string(v.AsInt());
    if (v.IsDouble()) {
        std::ostringstream s;
        // Default stream formatting drops trailing zeros, so 3.0 becomes "3" and 2.50 becomes
        // "2.5", where std::to_string would give "2.500000".
        s << v.AsDouble();
        return s.str();
    }
    return "";
}

void RoomSelectManager::Start() {
    if (auto* lobby = ConnectLobby_.get()) RoomListUpdate(lobby->cachedRoomList, {});
}

RoomListEntry* RoomSelectManager::FindRow(const std::string& roomName) const {
    for (auto& row : RoomListEntryUI)
        if (row && row->RoomName() == roomName) return row.get();
    return nullptr;
}

void RoomSelectManager::RemoveRow(RoomListEntry* row) {
    const std::string name = row->RoomName();
    std::erase_if(RoomListEntryUI,
                  [&](const engine::Ref<RoomListEntry>& r) { return r.get() == row; });
    if (auto* content = RoomListEntryContent.get()) {
        engine::Transform* t = content->transform();
        for (int i = 0; i < t->childCount(); ++i) {
            auto* entry = t->GetChild(i)->gameObject()->GetComponent<RoomListEntry>();
            if (entry && entry->RoomName() == name) {
                // The first child with this name may be a different object from the listed row,
                // and then both are destroyed. If it is the row itself, it is left to the final
                // Destroy so that it is not destroyed twice.
                if (entry != row) world().Destroy(entry->gameObject());
                break;
            }
        }
    }
    world().Destroy(row->gameObject());
}

void RoomSelectManager::AddRow(const std::string& roomName, const net::RoomInfo& room) {
    if (!RoomListEntryTemplate) return;
    engine::Transform* parent = RoomListEntryContent ? RoomListEntryContent->transform() : nullptr;
    engine::GameObject* go = RoomListEntryTemplate(parent);
    if (!go) return;
    go->transform()->localScale = {1, 1, 1};
    auto* entry = go->GetComponent<RoomListEntry>();
    if (!entry) return;
    // The name must be set before the row is used in the list: FindRow compares it, and an unnamed
    // row would make the next update add the room again.
    entry->SetNames(roomName, CityNameOf(room));
    entry->SetCapacity(room.PlayerCount);
    RoomListEntryUI.push_back(entry);
}

void RoomSelectManager::RoomListUpdate(const RoomCache& roomList,
                                       const std::vector<std::string>& deleteList) {
    if (auto* text = ServerName_.get())
        if (auto* client = net::CurrentRoomClient()) text->text = client->CloudRegion();

    // Rows are collected first and removed afterwards because RemoveRow erases from the vector
    // being walked here.
    std::vector<RoomListEntry*> marked;
    for (auto& row : RoomListEntryUI) {
        if (!row) continue;
        for (const std::string& name : deleteList) {
            if (name != row->RoomName()) continue;
            // A default row survives its room and shows a count of 0. Other rows are marked once
            // even if the name is listed twice, since a second RemoveRow would work on a row
            // already handed to Destroy.
            if (row->bIsDefaultRoom)
                row->SetCapacity(0);
            else if (std::find(marked.begin(), marked.end(), row.get()) == marked.end())
                marked.push_back(row.get());
        }
    }
    for (RoomListEntry* row : marked) RemoveRow(row);

    // Runs after the removals, so a room that emptied and filled again within one update gets a
    // fresh row, and a default row goes from 0 back to its real count. Rows already present only
    // have their count refreshed.
    for (const auto& [name, room] : roomList) {
        if (RoomListEntry* row = FindRow(name))
            row->SetCapacity(room.PlayerCount);
        else
            AddRow(name, room);
    }
}

void RoomSelectManager::OnDisable() {
    std::vector<RoomListEntry*> extra;
    for (auto& row : RoomListEntryUI)
        if (row && !row->bIsDefaultRoom) extra.push_back(row.get());
    for (RoomListEntry* row : extra) RemoveRow(row);
}

void RoomSelectManager::FetchWeather(const std::string& cityName) {
    auto* gi = GameInstance::Instance();
    // In weather debug mode neither the event nor the download is triggered.
    if (!gi || gi->bIsDebugModeWeather) return;
    onWeatherFetch.Invoke(cityName);
    StartWeatherFetch(*gi, cityName);
}

void RoomSelectManager::SetJoinRoomName() {
    auto* gi = GameInstance::Instance();
    if (!gi) return;
    // JoinRoomName has to match a listed row; otherwise nothing is changed, not even the nickname.
    RoomListEntry* row = FindRow(gi->JoinRoomName);
    if (!row) return;
    if (auto* client = net::CurrentRoomClient()) client->SetNickName(gi->PlayerNameTag);
    gi->CreateRoomCityName = row->CityName();
    gi->JoinRoomName = row->RoomName();
    FetchWeather(row->CityName());
}

void RoomSelectManager::CreateRoomStart(const std::string& CityName) {
    auto* gi = GameInstance::Instance();
    if (!gi) return;
    if (auto* client = net::CurrentRoomClient()) client->SetNickName(gi->PlayerNameTag);
    gi->CreateRoomCityName = CityName;
    // Without the city panel or its input field, JoinRoomName keeps its previous value.
    if (auto* city = SelectCityManager_.get(); city && city->inputField_)
        gi->JoinRoomName = city->RoomNameToCreate();
    FetchWeather(CityName);
}

void RoomSelectManager::ExitConnet(bool) {
    if (auto* client = net::CurrentRoomClient(); client && client->IsConnected())
        client->Disconnect();
}

}  // namespace game
