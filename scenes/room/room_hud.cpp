// The room's overlay: room name and city, frames per second, the to-result button, the row of
// toggles and the capture button, the picture notice, the ignition hint, the room-info panel,
// the two picture panels with their galleries and the go-home panel.

#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/element_builders.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/capture/gallery/gallery_builder.h"
#include "game/capture/sns_manager.h"
#include "game/services/scene_names.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "game/ui/widgets/scene_button.h"
#include "game/weather/weather_hud.h"
#include "game/weather/weather_renderer.h"
#include "scenes/room/room_scene.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::World;
namespace ui = engine::ui;

namespace {

const Color PANEL{0.04f, 0.05f, 0.1f, 0.72f};
const Color BUTTON{0.16f, 0.17f, 0.3f, 0.88f};
const Color ACCENT{0.85f, 0.42f, 0.18f, 0.92f};
const Color TEXT{0.96f, 0.94f, 0.9f, 1};

ui::Image* Panel(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                 Color color, float radius = 14) {
    return ui::CreateImage(parent, name, size, position, color, radius);
}

ui::LabelStyle Style(int fontSize, ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
    return {fontSize, TEXT, alignment, {0, 0, 0, 0.6f}};
}

ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text, Vector2 size,
                Vector2 position, int fontSize,
                ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
    return ui::CreateLabel(parent, name, text, size, position, Style(fontSize, alignment));
}

template <class F>
ui::Button* TextButton(GameObject* parent, const std::string& name, const std::string& text,
                       Vector2 size, Vector2 position, Color color, int fontSize,
                       engine::Component* owner, F onClick) {
    auto* button = ui::CreateTextButton(parent, name, text, size, position, color, 16, Style(fontSize));
    button->onClick.Subscribe(onClick, owner);
    return button;
}

ui::CanvasGroup* Notice(GameObject* parent, const std::string& name, const std::string& text,
                        Vector2 size, Vector2 position, Color color) {
    auto* panel = Panel(parent, name, size, position, color, size.y / 2);
    panel->raycastTarget = false;
    Label(panel->gameObject(), "Text", text, size, {0, 0}, 22);
    auto* group = panel->gameObject()->AddComponent<ui::CanvasGroup>();
    group->alpha = 0;
    group->blocksRaycasts = false;
    return group;
}

GameObject* Canvas(World& world, const std::string& name, int order) {
    GameObject* go = world.CreateGameObject(name);
    go->AddComponent<ui::RectTransform>();
    auto* canvas = go->AddComponent<ui::Canvas>();
    canvas->sortingOrder = order;
    go->AddComponent<ui::CanvasScaler>();
    return go;
}

GameObject* PicturePanel(GameObject* parent, const std::string& name, const char* title) {
    auto* panel = Panel(parent, name, {520, 600}, {0, 10}, {0.03f, 0.04f, 0.09f, 0.94f}, 20);
    panel->gameObject()->AddComponent<ui::CanvasGroup>();
    game::GalleryLayout layout;
    layout.Title = title;
    game::BuildPictureGallery(panel->gameObject(), layout);
    return panel->gameObject();
}

void BuildGoHome(World& world) {
    GameObject* canvas = Canvas(world, "GoHomeCanvas", 20);
    auto* dim = Panel(canvas, "GoHomeUI", {540, 960}, {0, 0}, {0, 0, 0, 0.6f}, 0);
    GameObject* goHome = dim->gameObject();
    Panel(goHome, "Box", {440, 260}, {0, 40}, {0.08f, 0.09f, 0.16f, 0.96f}, 22);
    Label(goHome, "Message", "接続が切れました", {400, 50}, {0, 110}, 30);
    Label(goHome, "Detail", "タイトルに戻って、もう一度ルームを選んでください", {400, 60}, {0, 55},
          18);
    auto* button = TextButton(goHome, "ToTitleButton", "タイトルへ", {220, 64}, {0, -30}, ACCENT,
                              26, dim, [] {});
    auto* sceneButton = button->gameObject()->AddComponent<game::SceneButton>();
    sceneButton->SceneName = std::string(game::SceneNames::Title);
    engine::Ref<game::SceneButton> ref(sceneButton);
    button->onClick.Subscribe(
        [ref] {
            if (ref) ref->OnClickSceneButton();
        },
        sceneButton);
    goHome->SetActive(false);
}

}  // namespace

GameObject* BuildRoomHud(World& world) {
    if (!world.FindObjectOfType<ui::EventSystem>(true))
        world.CreateGameObject("EventSystem")->AddComponent<ui::EventSystem>();

    GameObject* root = Canvas(world, "HUD", 0);
    root->AddComponent<ui::CanvasGroup>();
    auto* hud = root->AddComponent<game::InGameUIManager>();
    engine::Ref<game::InGameUIManager> hudRef(hud);

    Panel(root, "RoomBar", {520, 70}, {0, 437}, PANEL, 16);
    hud->RoomName_ =
        Label(root, "RoomName", "", {360, 32}, {-70, 450}, 22, ui::TextAnchor::MiddleLeft);
    hud->RoomCityName_ =
        Label(root, "RoomCityName", "", {360, 26}, {-70, 422}, 17, ui::TextAnchor::MiddleLeft);
    hud->FPSTest_ = Label(root, "FPS", "", {90, 26}, {205, 450}, 15, ui::TextAnchor::MiddleRight);
    // The city's weather under the room bar, on the left clear of the to-result button.
    if (auto* weather = game::AddWeatherDisplay(world, root))
        if (auto* rt = weather->gameObject()->GetComponent<ui::RectTransform>()) rt->SetAnchoredPosition({16, -82});

    auto* toResult =
        TextButton(root, "ToResultButton", "結果へ", {132, 50}, {184, 378}, ACCENT, 22, hud, [] {});
    auto* toResultScene = toResult->gameObject()->AddComponent<game::SceneButton>();
    toResultScene->SceneName = std::string(game::SceneNames::Result);
    engine::Ref<game::SceneButton> resultRef(toResultScene);
    toResult->onClick.Subscribe(
        [resultRef] {
            if (resultRef) resultRef->OnClickSceneButtonDisconnect();
        },
        toResultScene);
    hud->ToResultButton = toResult->gameObject();

    hud->ScreenShotNotify_ =
        Notice(root, "ScreenShotNotify", "写真を撮りました", {300, 52}, {0, 320}, ACCENT);
    Notice(root, "IgnitionHint", "ほかの人の花火から火をもらおう", {470, 56}, {0, 250},
           {0.1f, 0.12f, 0.25f, 0.85f});

    auto* info = Panel(root, "RoomInfo", {460, 200}, {0, 120}, PANEL, 18);
    Label(info->gameObject(), "Title", "遊びかた", {420, 40}, {0, 65}, 24);
    Label(info->gameObject(), "Body",
          "花火をつまんで、ろうそくの炎に先を近づけます。\n燃えているあいだは、ゆっくり動かしましょ"
          "う。\n速く動かしたり下げすぎたりすると、火の玉が落ちます。",
          {420, 120}, {0, -15}, 16);
    hud->RoomInfo = info->gameObject();
    info->gameObject()->SetActive(false);

    // The bottom row: toggles either side of the capture button.
    const float y = -418;
    TextButton(root, "SlowButton", "スロー", {96, 72}, {-216, y}, BUTTON, 20, hud, [hudRef] {
        if (hudRef) hudRef->SwitchSlowPlay();
    });
    TextButton(root, "NameTagButton", "名前", {96, 72}, {-108, y}, BUTTON, 20, hud, [hudRef] {
        if (hudRef) hudRef->SwitchVisibleNameTag();
    });
    TextButton(root, "CaptureButton", "撮影", {104, 84}, {0, y + 6}, ACCENT, 24, hud, [w = &world] {
        if (auto* sns = w->FindObjectOfType<game::SNSManager>()) sns->StartScreenShot();
    });
    TextButton(root, "PicturesButton", "写真", {96, 72}, {108, y}, BUTTON, 20, hud, [hudRef] {
        if (hudRef) hudRef->OpenCapturedPictureUI();
    });
    TextButton(root, "RoomInfoButton", "情報", {96, 72}, {216, y}, BUTTON, 20, hud, [hudRef] {
        if (hudRef) hudRef->SwitchRoomInfo();
    });

    hud->DeletePicture =
        PicturePanel(root, "DeletePicture", "写真がいっぱいです。1枚えらんで消してください");
    hud->CapturedPicture = PicturePanel(root, "CapturedPicture", "撮った写真");

    BuildGoHome(world);
    return root;
}

}  // namespace scenes
