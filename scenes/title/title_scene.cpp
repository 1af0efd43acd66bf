/*
 * Puts the title scene together and wires its main buttons to the managers behind them.
 * BuildTitleScene makes the services, the canvas and two managers, then passes one Title struct
 * from builder to builder; each reads pointers that earlier ones stored, so the order of calls
 * matters. The start button gathers the player's name and the room to create or join before it
 * sets off the scene change. Both registered scene names lead to this same builder.
 */
#include "scenes/title/title_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/rooms/lobby/room_select_manager.h"
#include "game/rooms/lobby/select_city_manager.h"
#include "game/services/scene_names.h"
#include "game/ui/title/name_tag_manager.h"
#include "game/ui/title/title_ui_manager.h"
#include "game/ui/widgets/button_start.h"
#include "game/ui/widgets/scene_button.h"
#include "scenes/title/game_services_prefab.h"
#include "scenes/title/title_scene_parts.h"
#include "scenes/title/ui_kit.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::ui::TextAnchor;
namespace kit = title_ui;
using title_parts::Title;

// The UI system and the event system are made only if the world has none yet, so a second copy of
// either is not added here.
GameObject* BuildCanvas(engine::World& w) {
    if (!engine::ui::UiSystem::Of(w)) engine::ui::UiSystem::Install(w);
    GameObject* go = w.CreateGameObject("TitleCanvas");
    go->AddComponent<engine::ui::Canvas>();
    auto* scaler = go->AddComponent<engine::ui::CanvasScaler>();
    // The title's layout is in these units, measured from the canvas centre: y runs from -480 to
    // 480, so the footer at -445 sits close to the bottom edge.
    scaler->referenceResolution = {540, 960};
    scaler->matchWidthOrHeight = 0.5f;
    if (!w.FindObjectOfType<engine::ui::EventSystem>(true)) {
        auto* events = w.CreateGameObject("EventSystem")->AddComponent<engine::ui::EventSystem>();
        if (auto* platform = w.GetService<engine::PlatformServices>())
            events->SetClipboard(platform->clipboard);
    }
    return go;
}

void BuildHeader(Title& t) {
    engine::World& w = t.world;
    GameObject* back = kit::Stretch(w, "Background", t.canvas);
    back->AddComponent<engine::ui::Image>()->color = kit::colors::Night;
    auto* logo =
        kit::Label(w, "Logo", t.canvas, {0, 392}, {500, 96}, "よみび", 72, kit::colors::White);
    logo->fontStyle = engine::ui::FontStyle::Bold;
    logo->shadowColor = {0.95f, 0.5f, 0.15f, 0.6f};
    kit::Localize(logo, "Yomibi");
    kit::Localize(kit::Label(w, "Subtitle", t.canvas, {0, 334}, {500, 30}, "みんなで線香花火", 22,
                             kit::colors::Soft),
                  "Sparklers together");

    // Click handlers copy this pointer instead of capturing t, which is a local of BuildTitleScene
    // and is gone by the time a button is pressed.
    auto* ui = t.ui;
    auto* card = kit::Button(w, "NameCard", t.canvas, {0, 252}, {480, 104}, "", 20);
    // The kit's button brings its own centred label. It is hidden here because the card shows two
    // texts of its own, the tag above the name.
    card->gameObject()->GetComponentInChildren<engine::ui::Text>(true)->gameObject()->SetActive(
        false);
    card->onClick.Subscribe([ui] { ui->OpenSelectTagUI(); }, ui);
    ui->PlayerNameImage_ = card->GetComponent<engine::ui::Image>();
    ui->TagName_ = kit::Label(w, "TagName", card->gameObject(), {0, 24}, {440, 34}, "", 22,
                              kit::colors::Ember);
    ui->PlayerNameText_ = kit::Label(w, "PlayerName", card->gameObject(), {0, -16}, {440, 50}, "",
                                     36, kit::colors::Ink);
}

// Needs t.listPanel, so the room panels must be built before the tabs.
void BuildRoomTabs(Title& t) {
    engine::World& w = t.world;
    auto* ui = t.ui;
    auto* list = kit::Localize(
        kit::Button(w, "RoomListTab", t.canvas, {-124, 170}, {240, 52}, "へやをえらぶ", 22),
        "Choose a room");
    auto* create = kit::Localize(
        kit::Button(w, "CreateRoomTab", t.canvas, {124, 170}, {240, 52}, "へやをつくる", 22),
        "Create a room");
    // Hiding the list drops its listed rows until the lobby's next change: only switch back
    // when the other panel is showing.
    engine::Ref<GameObject> listPanel = t.listPanel;
    list->onClick.Subscribe(
        [ui, listPanel] {
            // A press while the list is already showing does nothing, which keeps its rows.
            if (!listPanel || !listPanel->activeSelf()) ui->CloseRoomSelectUI();
        },
        ui);
    // 1 is the create panel's place in TabUI_RoomSelect, which BuildTitleScene fills with the list
    // at 0.
    create->onClick.Subscribe([ui] { ui->OpenRoomSelectUI(1); }, ui);
}

// Copies t.rooms, t.cities and t.createPanel into the click handler, so BuildRoomPanels must have
// set them.
void BuildStart(Title& t) {
    engine::World& w = t.world;
    auto* start = kit::Button(w, "StartButton", t.canvas, {0, -372}, {320, 72}, "はじめる", 32,
                              kit::colors::Ember, kit::colors::White);
    kit::Localize(start, "Start");
    start->gameObject()->AddComponent<game::ButtonStart>();
    auto* scene = start->gameObject()->AddComponent<game::SceneButton>();
    scene->SceneName = std::string(game::SceneNames::Room);
    scene->SceneTime = 1;
    auto* ui = t.ui;
    auto* rooms = t.rooms;
    auto* cities = t.cities;
    engine::Ref<GameObject> createPanel = t.createPanel;
    start->onClick.Subscribe(
        [ui, rooms, cities, createPanel, scene] {
            // The player's name and the room's name have to be set before the scene button is
            // triggered at the end, since that starts the move to the room scene.
            ui->SetPlayerName();
            // The panel on show decides the mode: with the create panel active a new room is
            // prepared, otherwise the room to join is taken from the list's manager.
            if (createPanel && createPanel->activeSelf()) {
                // A name never edited is still empty: repair it as an edit would.
                if (cities->inputField_) cities->CheckRoomNameEdit(cities->inputField_->text());
                cities->CreateRoomStart();
            } else
                rooms->SetJoinRoomName();
            scene->OnClickSceneButton();
        },
        scene);
}

}  // namespace

// BuildRoomPanels fills the panels, t.rooms and t.cities, so the tabs, the two assignments after
// them and the start button have to follow it. The managers come before the builders because those
// store widgets in t.ui.
void BuildTitleScene(engine::World& w) {
    BuildGameServices(w);
    Title t{w};
    t.canvas = BuildCanvas(w);
    t.ui = w.CreateGameObject("TitleUIManager")->AddComponent<game::TitleUIManager>();
    t.tags = w.CreateGameObject("NameTagManager")->AddComponent<game::NameTagManager>();

    BuildHeader(t);
    title_parts::BuildRoomPanels(t);
    BuildRoomTabs(t);
    // The order sets the indices: 0 is the list, 1 the create panel that OpenRoomSelectUI(1) asks
    // for.
    t.ui->TabUI_RoomSelect = {t.listPanel, t.createPanel};
    // Both managers share one input field, so they read the same room name.
    t.ui->inputFieldCreateRoomName_ = t.cities->inputField_;
    BuildStart(t);
    title_parts::BuildFooter(t);
    title_parts::BuildTabPanel(t);
    title_parts::BuildLinkDialog(t);
}

void RegisterTitleScene(engine::World& world) {
    world.RegisterScene(std::string(game::SceneNames::TitleApp), BuildTitleScene);
    world.RegisterScene(std::string(game::SceneNames::Title), BuildTitleScene);
}

}  // namespace scenes
