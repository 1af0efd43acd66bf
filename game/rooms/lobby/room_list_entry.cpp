/*
 * Paints one lobby row and ties its highlight to the JoinRoomName shared through the game
 * instance. A click only writes this row's name there; each row's Update compares that value with
 * its own name, so choosing one row dims the others without rows knowing each other.
 */
#include "game/rooms/lobby/room_list_entry.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/services/city_names.h"
#include "game/services/game_instance.h"

namespace game {
namespace {

engine::Color WithAlpha(engine::Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

void RoomListEntry::Start() {
    SetSelectUI(bIsSelect);
    if (auto* b = RoomButton_.get()) b->onClick.Subscribe([this] { OnClickSelect(); }, this);
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { ShowNames(); }, this);
}

void RoomListEntry::Update() {
    auto* gi = GameInstance::Instance();
    // Recomputed on each update, so a highlight set through SetSelectUI from elsewhere lasts only
    // until the next one.
    SetSelectUI(gi && RoomNameText_ && gi->JoinRoomName == roomName_);
}

void RoomListEntry::SetNames(const std::string& roomName, const std::string& cityName) {
    roomName_ = roomName;
    cityName_ = cityName;
    ShowNames();
}

void RoomListEntry::ShowNames() {
    if (auto* t = RoomNameText_.get()) t->text = RoomNameForDisplay(roomName_);
    if (auto* t = RoomWeatherText_.get()) t->text = CityNameForDisplay(cityName_);
}

void RoomListEntry::SetSelectUI(bool bIsActive) {
    bIsSelect = bIsActive;
    const float alpha = bIsActive ? 1.0f : NonActiveAlpha;
    if (auto* name = RoomNameText_.get()) {
        // The capacity and weather texts take the name's whole color, not just its alpha. Without
        // a name text they keep their own.
        const engine::Color c = WithAlpha(name->color, alpha);
        name->color = c;
        if (auto* t = RoomCapacityText_.get()) t->color = c;
        if (auto* t = RoomWeatherText_.get()) t->color = c;
    }
    if (auto* marker = RoomMaxImage_.get()) {
        const engine::Color c = WithAlpha(marker->color, alpha);
        marker->color = c;
        if (auto* line = RoomUnderLine_.get()) line->color = c;
    }
}

bool RoomListEntry::SetCapacity(int ActiveCount) {
    auto* gi = GameInstance::Instance();
    const int limit = gi ? gi->MaxRoomPlayerNum : 20;
    // With a limit of 20, a count of 19 shows "19/20" and leaves the button active; 20 shows
    // "20/20", disables the button and brings up the marker. The limit is 20 when there is no game
    // instance.
    const bool open = ActiveCount != limit;
    if (auto* t = RoomCapacityText_.get())
        t->text = std::to_string(ActiveCount) + "/" + std::to_string(limit);
    if (auto* b = RoomButton_.get()) b->SetInteractable(open);
    if (auto* marker = RoomMaxImage_.get()) marker->gameObject()->SetActive(!open);
    return open;
}

void RoomListEntry::OnClickSelect() {
    if (auto* gi = GameInstance::Instance(); gi && RoomNameText_) gi->JoinRoomName = roomName_;
}

}  // namespace game
