// The room list and the create-room panel of the title scene.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/text_asset.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/vertical_layout_group.h"
#include "game/rooms/lobby/connect_lobby.h"
#include "game/rooms/lobby/room_list_entry.h"
#include "game/rooms/lobby/room_select_manager.h"
#include "game/rooms/lobby/select_city_manager.h"
#include "game/services/word_list.h"
#include "game/ui/widgets/button_selected_city.h"
#include "scenes/title/game_services_prefab.h"
#include "scenes/title/title_scene_parts.h"
#include "scenes/title/ui_kit.h"

namespace scenes::title_parts {
namespace {

using engine::GameObject;
using engine::ui::HorizontalWrapMode;
using engine::ui::TextAnchor;
using engine::ui::VerticalWrapMode;
namespace kit = title_ui;

// Used for the row's size and for the place of its underline, so the two move together.
constexpr float ROW_HEIGHT = 62;
// Two columns of seven buttons; more slots would run past the bottom of the create panel.
constexpr int CITY_SLOTS = 14;

// Room names and cities come from other players: one line each, cut at the row's edge.
engine::ui::Text* RowText(engine::World& w, const char* name, GameObject* row, float x, float width,
                          int fontSize, TextAnchor align) {
    auto* t = kit::Label(w, name, row, {x, 0}, {width, 40}, "", fontSize, kit::colors::Ink, align);
    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    t->verticalOverflow = VerticalWrapMode::Truncate;
    return t;
}

// One row: name, city, full marker and count, with an underline.
GameObject* BuildRow(engine::World& w, engine::Transform* parent) {
    // Builds the default rows and, through RoomListEntryTemplate, the rows the manager asks for
    // later, so both look alike. The parent may be null, which gives a row without one.
    GameObject* row = kit::Rect(w, "RoomListEntry", parent ? parent->gameObject() : nullptr, {},
                                {480, ROW_HEIGHT});
    auto* back = row->AddComponent<engine::ui::Image>();
    back->color = kit::colors::Card;
    back->cornerRadius = 12;
    // Cuts whatever sticks out of the row, which matters for names of unknown length.
    row->AddComponent<engine::ui::RectMask2D>();
    auto* button = row->AddComponent<engine::ui::Button>();
    auto* entry = row->AddComponent<game::RoomListEntry>();
    entry->RoomButton_ = button;
    // Columns are given by centre and width: the name spans -225 to 25, the city 20 to 120 and the
    // count 152 to 232, inside the row's -240 to 240. The headers in BuildListPanel are placed to
    // match, so move them together.
    entry->RoomNameText_ = RowText(w, "RoomName", row, -100, 250, 24, TextAnchor::MiddleLeft);
    entry->RoomWeatherText_ = RowText(w, "RoomCity", row, 70, 100, 20, TextAnchor::MiddleCenter);
    entry->RoomCapacityText_ =
        RowText(w, "RoomCapacity", row, 192, 80, 22, TextAnchor::MiddleRight);
    // With a height of 62 the centre is at -31 + 3 = -28, so the 3-unit line ends just above the
    // row's lower edge.
    auto* line =
        kit::Panel(w, "UnderLine", row, {0, -ROW_HEIGHT / 2 + 3}, {440, 3}, kit::colors::Ember);
    // The line and the "Full" badge lie over the row's button and must not take its taps.
    line->raycastTarget = false;
    auto* full = kit::Panel(w, "RoomMax", row, {136, 0}, {52, 30}, kit::colors::Ember, 8);
    full->raycastTarget = false;
    kit::Localize(
        kit::Label(w, "Label", full->gameObject(), {}, {52, 30}, "満員", 16, kit::colors::White),
        "Full");
    // Hidden at first; the entry gets the badge below and can show it.
    full->gameObject()->SetActive(false);
    entry->RoomUnderLine_ = line;
    entry->RoomMaxImage_ = full;
    // Shown until the entry is given a real count.
    entry->RoomCapacityText_->text = "0/20";
    return row;
}

struct DefaultRoom {
    std::string name, city;
};

// The result is never empty: a missing file, or one without a single comma, gives the one built-in
// room.
std::vector<DefaultRoom> ReadDefaultRooms(engine::World& w) {
    std::vector<DefaultRoom> rooms;
    auto asset =
        engine::TextAsset::Load((ShippedAssets(w) / "tables" / "default_rooms.csv").string());
    if (asset)
        for (std::string_view line : game::SplitLines(asset->text)) {
            // Lines without a comma are skipped silently. The first comma splits, so "a,b,c" is
            // room "a" in city "b,c".
            const auto comma = line.find(',');
            if (comma == std::string_view::npos) continue;
            rooms.push_back(
                {std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))});
        }
    if (rooms.empty()) rooms.push_back({"バーチャル 東京", "東京"});
    return rooms;
}

// Builds headers, scrolling view and rows, then stores the manager in t.rooms, which the create
// panel and the lobby need afterwards.
void BuildListPanel(Title& t, GameObject* panel) {
    engine::World& w = t.world;
    kit::Localize(kit::Label(w, "Header", panel, {-110, 212}, {240, 30}, "へや", 18,
                             kit::colors::Soft, TextAnchor::MiddleLeft),
                  "Room");
    kit::Localize(
        kit::Label(w, "HeaderCity", panel, {70, 212}, {100, 30}, "まち", 18, kit::colors::Soft),
        "City");
    kit::Localize(kit::Label(w, "HeaderCount", panel, {190, 212}, {100, 30}, "人数", 18,
                             kit::colors::Soft, TextAnchor::MiddleRight),
                  "Players");
    // The service region, small under the list, clear of the columns.
    auto* server = kit::Label(w, "ServerName", panel, {175, -222}, {130, 18}, "", 13,
                              kit::colors::Soft, TextAnchor::MiddleRight);
    server->color.a = 0.6f;

    // Spans y from -227 to 183, below the headers, whose lower edge is at 197. The mask hides rows
    // scrolled out of it.
    GameObject* view = kit::Rect(w, "Viewport", panel, {0, -22}, {490, 410});
    view->AddComponent<engine::ui::Image>()->color = {1, 1, 1, 0.02f};
    view->AddComponent<engine::ui::RectMask2D>();
    auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    GameObject* content = w.CreateGameObject("Content", view->transform());
    auto* crt = content->AddComponent<engine::ui::RectTransform>();
    // Anchored to the view's top edge over its full width, with the pivot at the top too, so the
    // content grows downwards as rows are added and the first row stays in place.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    // Zero adds nothing to the anchored width; the height comes from the layout group, which fits
    // it to the rows.
    crt->sizeDelta = {0, 0};
    auto* layout = content->AddComponent<engine::ui::VerticalLayoutGroup>();
    // A row and its gap take 62 + 8 = 70 units, so five rows fit the 410-unit view and a sixth
    // makes the list scroll.
    layout->spacing = 8;
    layout->padding = {5, 5, 4, 4};
    layout->fitHeightToChildren = true;
    scroll->content = crt;

    auto* rooms = panel->AddComponent<game::RoomSelectManager>();
    rooms->ServerName_ = server;
    rooms->RoomListEntryContent = content;
    // The manager keeps this function and calls it after the builder has returned. It holds the
    // world by reference, so it must not be used once the world is gone.
    rooms->RoomListEntryTemplate = [&w](engine::Transform* parent) { return BuildRow(w, parent); };
    for (const DefaultRoom& d : ReadDefaultRooms(w)) {
        auto* entry = BuildRow(w, content->transform())->GetComponent<game::RoomListEntry>();
        // Marks the row as a built-in one, to tell it from rows made for the lobby's rooms.
        entry->bIsDefaultRoom = true;
        entry->SetNames(d.name, d.city);
        // Default rows enter the manager's list in file order, the same order as on screen.
        rooms->RoomListEntryUI.push_back(entry);
    }
    t.rooms = rooms;
}

// Needs t.cities and t.rooms; it fills the former and links the two managers to each other.
void BuildCreatePanel(Title& t, GameObject* panel) {
    engine::World& w = t.world;
    kit::Localize(kit::Label(w, "Header", panel, {0, 205}, {460, 34}, "町をえらんで へやをつくる",
                             22, kit::colors::Soft),
                  "Pick a city for your new room");
    auto* field = kit::Input(w, "RoomNameField", panel, {0, 150}, {440, 56},
                             "へやのなまえ（10文字まで）", 26);
    auto* notice =
        kit::Label(w, "NGWordNotify", panel, {0, 108}, {460, 24},
                   "使えない言葉が入っていたので名前を変えました", 17, kit::colors::Ember);
    kit::Localize(notice, "A word there is not allowed: the name was changed");
    // The cast is unchecked: it relies on kit::Input making the placeholder a Text.
    kit::Localize(static_cast<engine::ui::Text*>(field->placeholder.get()), "Room name (up to 10)");
    auto* group = notice->gameObject()->AddComponent<engine::ui::CanvasGroup>();
    // The notice is hidden by its alpha while its object stays active, so the manager can fade it
    // through the group. With blocksRaycasts off it takes no taps even while visible.
    group->alpha = 0;
    group->blocksRaycasts = false;

    auto* cities = t.cities;
    cities->inputField_ = field;
    cities->NGWordNotify = group;
    cities->RoomSelectManager_ = t.rooms;
    t.rooms->SelectCityManager_ = cities;
    // Checks the name when editing ends. The start button calls the same check for a field that
    // was never edited.
    field->onEndEdit.Subscribe(
        [cities](const std::string& text) { cities->CheckRoomNameEdit(text); }, cities);
    for (int i = 0; i < CITY_SLOTS; ++i) {
        // Even slots go left, odd ones right, and the whole-number i / 2 gives the line. Slot 5 is
        // at (112, 74 - 2 * 47 = -20); the last, 13, is at y = -208 and ends at -229, just inside
        // the panel's edge at -235.
        const float x = i % 2 == 0 ? -112 : 112;
        const float y = 74 - static_cast<float>(i / 2) * 47;
        auto* button = kit::Button(w, "City" + std::to_string(i), panel, {x, y}, {214, 42}, "", 22);
        button->gameObject()->AddComponent<game::ButtonSelectedCity>();
        // The labels start empty and are stored in slot order, so index i in SelectTagText_ is the
        // button named "City" plus i.
        cities->SelectTagText_.push_back(
            button->gameObject()->GetComponentInChildren<engine::ui::Text>(true));
    }
}

}  // namespace

// The order follows the pointers: the city manager first, because the create panel fills it, then
// the list panel, which makes t.rooms, then the create panel, which needs both.
void BuildRoomPanels(Title& t) {
    engine::World& w = t.world;
    GameObject* cityChoice = w.CreateGameObject("SelectCityManager");
    t.cities = cityChoice->AddComponent<game::SelectCityManager>();

    t.listPanel =
        kit::Panel(w, "RoomListPanel", t.canvas, {0, -95}, {510, 470}, {1, 1, 1, 0.08f}, 16)
            ->gameObject();
    t.createPanel =
        kit::Panel(w, "CreateRoomPanel", t.canvas, {0, -95}, {510, 470}, {1, 1, 1, 0.08f}, 16)
            ->gameObject();
    BuildListPanel(t, t.listPanel);
    BuildCreatePanel(t, t.createPanel);
    // The scene opens on the list. The start button reads this active state to choose between
    // creating and joining.
    t.createPanel->SetActive(false);

    GameObject* lobby = w.CreateGameObject("ConnectLobby");
    t.lobby = lobby->AddComponent<game::ConnectLobby>();
    t.lobby->RoomSelectManager_ = t.rooms;
    // Lobby and list refer to each other, so the links are set only now that both exist.
    t.rooms->ConnectLobby_ = t.lobby;
}

}  // namespace scenes::title_parts
