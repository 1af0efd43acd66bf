/*
 * Assembles two pieces of interface out of small helpers that each create one object with its
 * rectangle and components. AddWeatherDisplay builds a passive panel and leaves filling it to
 * WeatherRenderer and WeatherCelsius. AddDebugBoard builds a form, connects its buttons to a
 * DebugManager, gives that manager its fields and targets, and closes the board last. Both install
 * the UI system first if the world has none.
 */
#include "game/weather/weather_hud.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/media/video_loader.h"
#include "game/rooms/sample_scene.h"
#include "game/weather/debug_manager.h"
#include "game/weather/weather_celsius.h"
#include "game/weather/weather_renderer.h"

namespace game {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::World;
namespace ui = engine::ui;

const Color INK{0.12f, 0.12f, 0.18f, 1};
const Color WHITE{1, 1, 1, 1};

// Using one point for both anchors and the pivot fixes the size and measures the position from
// that point of the parent to the same point of the child. With {0, 1} and {16, -16} the panel
// sits 16 units in from the left and 16 down from the top.
GameObject* Rect(World& world, const char* name, GameObject* parent, Vector2 anchor,
                 Vector2 position, Vector2 size) {
    GameObject* go = world.CreateGameObject(name, parent->transform());
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return go;
}

// Creates the text empty for the caller to fill. It takes no raycasts, so a click on a caption
// reaches the button or field behind it.
ui::Text* Label(World& world, const char* name, GameObject* parent, Vector2 position, Vector2 size,
                int fontSize, Color color, ui::TextAnchor alignment = ui::TextAnchor::MiddleLeft) {
    auto* text = Rect(world, name, parent, {0.5f, 0.5f}, position, size)->AddComponent<ui::Text>();
    text->fontSize = fontSize;
    text->color = color;
    text->alignment = alignment;
    text->raycastTarget = false;
    return text;
}

void EnsureUi(World& world) {
    if (!ui::UiSystem::Of(world)) ui::UiSystem::Install(world);
}

GameObject* OwnCanvas(World& world, const char* name, int order) {
    GameObject* go = world.CreateGameObject(name);
    go->AddComponent<ui::Canvas>()->sortingOrder = order;
    go->AddComponent<ui::CanvasScaler>();
    return go;
}

// The image is the surface that takes the click, so the Button component goes on its object, with
// the caption as a child of the same size.
ui::Button* Button(World& world, const char* name, GameObject* parent, Vector2 position,
                   const char* label) {
    const Vector2 size{180, 56};
    auto* image =
        Rect(world, name, parent, {0.5f, 0.5f}, position, size)->AddComponent<ui::Image>();
    image->color = {0.93f, 0.45f, 0.2f, 1};
    image->cornerRadius = 16;
    Label(world, "Label", image->gameObject(), {}, size, 24, WHITE, ui::TextAnchor::MiddleCenter)
        ->text = label;
    return image->gameObject()->AddComponent<ui::Button>();
}

ui::InputField* Input(World& world, const char* name, GameObject* parent, Vector2 position) {
    const Vector2 size{200, 52};
    auto* back = Rect(world, name, parent, {0.5f, 0.5f}, position, size)->AddComponent<ui::Image>();
    back->color = WHITE;
    back->cornerRadius = 8;
    auto* field = back->gameObject()->AddComponent<ui::InputField>();
    // The text is 20 units narrower than the box, which leaves a margin of 10 on either side.
    field->textComponent = Label(world, "Text", back->gameObject(), {}, {180, 52}, 24, INK);
    return field;
}

}  // namespace

WeatherRenderer* AddWeatherDisplay(World& world, GameObject* canvas) {
    EnsureUi(world);
    // The display's own canvas has order 10 and the board's has 900, so the board covers the
    // display.
    if (!canvas) canvas = OwnCanvas(world, "WeatherCanvas", 10);
    GameObject* panel = Rect(world, "Weather", canvas, {0, 1}, {16, -16}, {190, 76});
    auto* back = panel->AddComponent<ui::Image>();
    back->color = {0, 0, 0, 0.35f};
    back->cornerRadius = 14;
    back->raycastTarget = false;
    auto* display = panel->AddComponent<WeatherRenderer>();
    // Positions count from the panel's centre. The icon spans -88 to -28 of a panel reaching from
    // -95 to 95, and the texts start at -19, which leaves a gap of 9.
    auto* icon = Rect(world, "WeatherIcon", panel, {0.5f, 0.5f}, {-58, 0}, {60, 60})
                     ->AddComponent<ui::Image>();
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    display->WeatherIcon = icon;
    display->TempText = Label(world, "TempText", panel, {36, 12}, {110, 34}, 28, WHITE);
    // WeatherCelsius looks for the text on its own object, so it must be added to the label and
    // not to the panel.
    display->TempText->gameObject()->AddComponent<WeatherCelsius>();
    display->HumidityText =
        Label(world, "HumidityText", panel, {36, -20}, {110, 26}, 20, Color{0.85f, 0.9f, 1, 1});
    return display;
}

DebugManager* AddDebugBoard(World& world, GameObject* canvas, WeatherRenderer* display,
                            VideoLoader* video, SampleScene* room) {
    EnsureUi(world);
    if (!canvas) canvas = OwnCanvas(world, "DebugCanvas", 900);
    // The root carries the manager and the canvas group; the visible board is a child of it.
    GameObject* root = Rect(world, "DebugManager", canvas, {0.5f, 0.5f}, {}, {460, 420});
    auto* debug = root->AddComponent<DebugManager>();
    auto* group = root->AddComponent<ui::CanvasGroup>();
    debug->BaseCanvasGroup_ = group;

    GameObject* board = Rect(world, "DebugBoard", root, {0.5f, 0.5f}, {}, {460, 420});
    auto* boardImage = board->AddComponent<ui::Image>();
    boardImage->color = {0.96f, 0.95f, 0.92f, 0.97f};
    boardImage->cornerRadius = 20;
    debug->DebugBoard_ = boardImage;
    auto* title =
        Label(world, "Title", board, {0, 170}, {420, 40}, 26, INK, ui::TextAnchor::MiddleCenter);
    title->text = "天気デバッグ";
    Label(world, "TempLabel", board, {-110, 105}, {180, 40}, 22, INK)->text = "気温 (℃)";
    debug->Temperatureature_ = Input(world, "Temperature", board, {90, 105});
    Label(world, "HumidityLabel", board, {-110, 40}, {180, 40}, 22, INK)->text = "湿度 (%)";
    debug->Humidity_ = Input(world, "Humidity", board, {90, 40});
    Label(world, "WeatherLabel", board, {-110, -25}, {180, 40}, 22, INK)->text = "天気";
    auto* dropBack = Rect(world, "Weather", board, {0.5f, 0.5f}, {90, -25}, {200, 52})
                         ->AddComponent<ui::Image>();
    dropBack->color = engine::Color::White();
    dropBack->cornerRadius = 8;
    auto* dropdown = dropBack->gameObject()->AddComponent<ui::Dropdown>();
    dropdown->captionText = Label(world, "Caption", dropBack->gameObject(), {}, {180, 52}, 24, INK);
    // The options stand in the order of the weather classes the sky uses: index 1 is cloudy and
    // index 2 is rain. Reordering them would break that match.
    dropdown->AddOptions(std::vector<std::string>{"晴れ", "くもり", "雨"});
    debug->WeatherDropdown_ = dropdown;
    auto* apply = Button(world, "ApplyButton", board, {-100, -140}, "反映");
    auto* close = Button(world, "CloseButton", board, {100, -140}, "閉じる");
    // The handlers capture the manager as a plain pointer; both buttons sit below the manager's
    // own object.
    apply->onClick.Subscribe([debug] { debug->ApplyWeather(); }, apply);
    close->onClick.Subscribe([debug] { debug->CloseDebugUI(); }, close);

    // The unmarked spot that opens the board.
    auto* spot =
        Rect(world, "DebugOpen", canvas, {1, 1}, {0, 0}, {64, 64})->AddComponent<ui::Image>();
    // Fully transparent, yet its raycast target is left on, unlike that of the labels, so it can
    // still be clicked.
    spot->color = {0, 0, 0, 0};
    auto* open = spot->gameObject()->AddComponent<ui::Button>();
    open->onClick.Subscribe([debug] { debug->OpenDebugUI(); }, open);

    // These three are optional and may be null.
    debug->WeatherRenderer_ = display;
    debug->VideoLoader_ = video;
    debug->SampleScene_ = room;
    // Comes after the wiring, once the canvas group and board are assigned, so the board starts
    // out hidden.
    debug->CloseDebugUI();
    return debug;
}

}  // namespace game
