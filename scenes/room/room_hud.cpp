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
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/capture/gallery/gallery_builder.h"
#include "game/capture/sns_manager.h"
#include "game/services/scene_names.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "game/ui/hud/name_plate_layout.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/play_sound_button.h"
#include "game/ui/widgets/scene_button.h"
#include "game/ui/widgets/slider_sound.h"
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

// Makes the button, gives it its press sound and subscribes onClick under owner. An action that
// needs a component on the button itself cannot be passed here, as the button does not exist yet;
// those callers pass an empty onClick and subscribe again afterwards.
template <class F>
ui::Button* TextButton(GameObject* parent, const std::string& name, const std::string& text,
                       Vector2 size, Vector2 position, Color color, int fontSize,
                       engine::Component* owner, F onClick) {
    auto* button =
        ui::CreateTextButton(parent, name, text, size, position, color, 16, Style(fontSize));
    button->gameObject()->AddComponent<game::PlaySoundButton>();
    button->onClick.Subscribe(onClick, owner);
    return button;
}

// A message strip that is present from the start but unseen until something raises the group's
// alpha from 0. With blocksRaycasts off, the invisible strip does not swallow a press meant for
// what lies under it. The corner radius is half the height, so a strip 52 high gets 26 and has
// round ends.
ui::CanvasGroup* Notice(GameObject* parent, const std::string& name, const std::string& text,
                        const std::string& english, Vector2 size, Vector2 position, Color color) {
    auto* panel = Panel(parent, name, size, position, color, size.y / 2);
    panel->raycastTarget = false;
    game::Localize(Label(panel->gameObject(), "Text", text, size, {0, 0}, 22), english);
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

GameObject* PicturePanel(GameObject* parent, const std::string& name, const char* title,
                         const char* english) {
    // Centred 10 above the middle, the 600-high panel spans y -290 to 310. That keeps it clear of
    // the bottom row, whose highest edge is the capture button's at -370.
    auto* panel = Panel(parent, name, {520, 600}, {0, 10}, {0.03f, 0.04f, 0.09f, 0.94f}, 20);
    panel->gameObject()->AddComponent<ui::CanvasGroup>();
    game::GalleryLayout layout;
    layout.Title = title;
    layout.TitleEnglish = english;
    game::BuildPictureGallery(panel->gameObject(), layout);
    return panel->gameObject();
}

// The volume row under the room info: a label and a slider from silent to full.
GameObject* VolumeSlider(GameObject* parent, Vector2 position) {
    auto* row = Panel(parent, "VolumeSlider", {460, 56}, position, PANEL, 18);
    game::Localize(Label(row->gameObject(), "Label", "音量", {90, 40}, {-175, 0}, 20), "Volume");
    auto* track = Panel(row->gameObject(), "Track", {300, 10}, {40, 0}, {1, 1, 1, 0.25f}, 5);
    auto* fill = Panel(track->gameObject(), "Fill", {0, 0}, {0, 0}, ACCENT, 5);
    fill->raycastTarget = false;
    fill->rectTransform()->StretchToParent();
    GameObject* area = ui::CreateElement(track->gameObject(), "HandleArea", {0, 0}, {0, 0});
    area->GetComponent<ui::RectTransform>()->StretchToParent();
    auto* handle = Panel(area, "Handle", {28, 28}, {0, 0}, TEXT, 14);
    handle->raycastTarget = false;
    // A touch-sized hit area over the thin track, as wide as it.
    auto* hit = Panel(row->gameObject(), "Hit", {300, 52}, {40, 0}, {0, 0, 0, 0}, 0);
    // The slider lives on the invisible hit area, 52 high against the track's 10. Fill and handle
    // have raycastTarget off so that they do not take the drag from it.
    auto* slider = hit->gameObject()->AddComponent<ui::Slider>();
    slider->fillRect = fill->rectTransform();
    slider->handleRect = handle->rectTransform();
    slider->SetValueWithoutNotify(1);
    auto* sound = row->gameObject()->AddComponent<game::SliderSound>();
    sound->Slider_ = slider;
    engine::Ref<game::SliderSound> ref(sound);
    // The new value is ignored here because SliderSound has the slider itself in Slider_. The Ref
    // is tested before use, so a change arriving after the component is gone does nothing.
    slider->onValueChanged.Subscribe(
        [ref](float) {
            if (ref) ref->OnChangeValue();
        },
        sound);
    return row->gameObject();
}

// The on/off line of a toggle button: its label moves up and the state shows under it.
ui::Text* ToggleState(ui::Button* button) {
    // The search has to find the button's own caption, so this runs before the State label is
    // added, and once per button. In a button 72 high the caption then spans y -8 to 32 and the
    // state -32 to -8, so they meet without overlapping.
    if (auto* label = button->gameObject()->GetComponentInChildren<ui::Text>(true))
        if (auto* rt = label->rectTransform()) {
            rt->sizeDelta = {96, 40};
            rt->SetAnchoredPosition({0, 12});
        }
    return Label(button->gameObject(), "State", "OFF", {96, 24}, {0, -20}, 15);
}

// Builds the connection-lost panel hidden. The scene builder finds it by the names GoHomeCanvas
// and GoHomeUI, so both must stay as they are. Only GoHomeUI is switched off while its canvas
// stays active, so one SetActive on that object shows the dim, the box and the texts together.
void BuildGoHome(World& world) {
    GameObject* canvas = Canvas(world, "GoHomeCanvas", 20);
    auto* dim = Panel(canvas, "GoHomeUI", {540, 960}, {0, 0}, {0, 0, 0, 0.6f}, 0);
    GameObject* goHome = dim->gameObject();
    Panel(goHome, "Box", {440, 260}, {0, 40}, {0.08f, 0.09f, 0.16f, 0.96f}, 22);
    game::Localize(Label(goHome, "Message", "接続が切れました", {400, 50}, {0, 110}, 30),
                   "Connection lost");
    // Broken where the sentence breaks, so no line holds a lone syllable.
    game::Localize(Label(goHome, "Detail", "タイトルに戻って、\nもう一度ルームを選んでください",
                         {400, 60}, {0, 55}, 18),
                   "Go back to the title\nand choose a room again");
    auto* button = TextButton(goHome, "ToTitleButton", "タイトルへ", {220, 64}, {0, -30}, ACCENT,
                              26, dim, [] {});
    game::Localize(button, "To title");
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

// Builds the HUD and wires it to InGameUIManager, which gets pointers to the labels and panels it
// works on. The scene builder reads both that manager and the CanvasGroup, which it hands to
// PlayerController, from the returned object, so both must stay on the root itself.
GameObject* BuildRoomHud(World& world) {
    // The search includes inactive objects, so an event system that is merely switched off still
    // prevents a second one.
    if (!world.FindObjectOfType<ui::EventSystem>(true))
        world.CreateGameObject("EventSystem")->AddComponent<ui::EventSystem>();

    GameObject* root = Canvas(world, "HUD", 0);
    root->AddComponent<ui::CanvasGroup>();
    auto* hud = root->AddComponent<game::InGameUIManager>();
    root->AddComponent<game::NamePlateLayout>();
    engine::Ref<game::InGameUIManager> hudRef(hud);

    Panel(root, "RoomBar", {520, 70}, {0, 437}, PANEL, 16);
    // Both names start 10 inside the bar's left edge: -70 minus half of 360 is -250, and the bar
    // begins at -260. The frame-rate label ends 10 inside the other edge, at 205 plus 45. The
    // texts are empty until they are filled through the manager.
    hud->RoomName_ =
        Label(root, "RoomName", "", {360, 32}, {-70, 450}, 22, ui::TextAnchor::MiddleLeft);
    hud->RoomCityName_ =
        Label(root, "RoomCityName", "", {360, 26}, {-70, 422}, 17, ui::TextAnchor::MiddleLeft);
    hud->FPSTest_ = Label(root, "FPS", "", {90, 26}, {205, 450}, 15, ui::TextAnchor::MiddleRight);
    // The city's weather under the room bar, on the left clear of the to-result button.
    if (auto* weather = game::AddWeatherDisplay(world, root))
        if (auto* rt = weather->gameObject()->GetComponent<ui::RectTransform>())
            rt->SetAnchoredPosition({16, -82});

    auto* toResult =
        TextButton(root, "ToResultButton", "結果へ", {132, 50}, {184, 378}, ACCENT, 22, hud, [] {});
    game::Localize(toResult, "Result");
    auto* toResultScene = toResult->gameObject()->AddComponent<game::SceneButton>();
    toResultScene->SceneName = std::string(game::SceneNames::Result);
    engine::Ref<game::SceneButton> resultRef(toResultScene);
    // A player leaves a live room here, so the click goes through the disconnecting call. The
    // go-home button uses the plain one because its connection is already lost.
    toResult->onClick.Subscribe(
        [resultRef] {
            if (resultRef) resultRef->OnClickSceneButtonDisconnect();
        },
        toResultScene);
    hud->ToResultButton = toResult->gameObject();

    // Below the weather panel, so the humidity stays readable while the notice shows.
    hud->ScreenShotNotify_ = Notice(root, "ScreenShotNotify", "写真を撮りました", "Picture taken",
                                    {300, 52}, {0, 288}, ACCENT);
    // The manager keeps no pointer to this one. The scene builder looks it up by the name
    // IgnitionHint and gives its group to PlayerController, so a new name here would leave the
    // hint unset there. Its top edge at y 250 is 12 below the picture notice, which ends at 262.
    Notice(root, "IgnitionHint", "ほかの人の花火から火をもらおう",
           "Get a light from someone else's sparkler", {470, 56}, {0, 222},
           {0.1f, 0.12f, 0.25f, 0.85f});

    auto* info = Panel(root, "RoomInfo", {460, 200}, {0, 120}, PANEL, 18);
    game::Localize(Label(info->gameObject(), "Title", "遊びかた", {420, 40}, {0, 65}, 24),
                   "How to play");
    game::Localize(
        Label(info->gameObject(), "Body",
              "花火をつまんで、ろうそくの炎に先を近づけます。\n燃えているあいだは、ゆっくり動かしま"
              "しょう。\n速く動かしたり下げすぎたりすると、火の玉が落ちます。",
              {420, 120}, {0, -15}, 16),
        "Pick up the sparkler and hold its tip in the candle flame.\nWhile it burns, move it "
        "slowly.\nMove it fast or hold it too low and the fire ball drops.");
    hud->RoomInfo = info->gameObject();
    info->gameObject()->SetActive(false);
    hud->VolumeSlider = VolumeSlider(root, {0, -8});

    // The bottom row: toggles either side of the capture button.
    const float y = -418;
    // The side buttons are 96 wide at steps of 108, which leaves gaps of 12. The outer ones end at
    // x 264, 6 short of the screen edge at 270.
    auto* slow =
        TextButton(root, "SlowButton", "スロー", {96, 72}, {-216, y}, BUTTON, 20, hud, [hudRef] {
            if (hudRef) hudRef->SwitchSlowPlay();
        });
    auto* plates =
        TextButton(root, "NameTagButton", "名前", {96, 72}, {-108, y}, BUTTON, 20, hud, [hudRef] {
            if (hudRef) hudRef->SwitchVisibleNameTag();
        });
    hud->SlowState_ = ToggleState(slow);
    hud->NameTagState_ = ToggleState(plates);
    game::Localize(slow, "Slow");
    game::Localize(plates, "Names");
    // Six higher and 12 taller than its neighbours, the capture button shares their bottom edge:
    // -412 minus 42 and -418 minus 36 are both -454.
    game::Localize(TextButton(root, "CaptureButton", "撮影", {104, 84}, {0, y + 6}, ACCENT, 24, hud,
                              [w = &world] {
                                  // SNSManager is looked up at the moment of the press, so the HUD
                                  // can be built without it. If none is found, no picture is
                                  // started.
                                  if (auto* sns = w->FindObjectOfType<game::SNSManager>())
                                      sns->StartScreenShot();
                              }),
                   "Photo");
    game::Localize(TextButton(root, "PicturesButton", "写真", {96, 72}, {108, y}, BUTTON, 20, hud,
                              [hudRef] {
                                  if (hudRef) hudRef->OpenCapturedPictureUI();
                              }),
                   "Pictures");
    game::Localize(TextButton(root, "RoomInfoButton", "情報", {96, 72}, {216, y}, BUTTON, 20, hud,
                              [hudRef] {
                                  if (hudRef) hudRef->SwitchRoomInfo();
                              }),
                   "Info");

    hud->DeletePicture =
        PicturePanel(root, "DeletePicture", "写真がいっぱいです。\n1枚えらんで消してください",
                     "Too many pictures.\nPick one to delete");
    hud->CapturedPicture = PicturePanel(root, "CapturedPicture", "撮った写真", "Your pictures");

    // This panel has a canvas of its own outside the returned root, so fading or blocking the
    // HUD's group does not touch it.
    BuildGoHome(world);
    return root;
}

}  // namespace scenes
