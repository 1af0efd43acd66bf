/*
 * Builds the start screen and the update notice screen entirely in code, and generates the start
 * screen's music. Small helpers make the camera, canvas, labels and buttons, and the two scene
 * builders put them together, giving each text in Japanese with an English counterpart through
 * Localize. Buttons lead from the start screen to the notice and back, or out to the store page.
 * RegisterStartScene ties both builders to their scene names, the same constants the buttons pass
 * to ChangeScene.
 */
#include "scenes/start/start_scene.h"

#include <cmath>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/services/fade_manager.h"
#include "game/services/install/install_settings.h"
#include "game/services/scene_names.h"
#include "game/services/version/google_spread_sheet_reader.h"
#include "game/ui/widgets/localized_text.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::World;

const Color NIGHT{0.05f, 0.06f, 0.14f, 1};
const Color CARD{0.97f, 0.95f, 0.90f, 1};
const Color INK{0.12f, 0.12f, 0.18f, 1};
const Color ACCENT{0.93f, 0.45f, 0.20f, 1};
const Color WHITE{1, 1, 1, 1};

// Makes the object that labels, buttons and panels are built on; a null parent leaves it without
// one.
GameObject* Rect(World& world, const std::string& name, GameObject* parent, Vector2 position,
                 Vector2 size) {
    GameObject* go = world.CreateGameObject(name, parent ? parent->transform() : nullptr);
    auto* rt = go->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return go;
}

engine::ui::Text* Label(World& world, const std::string& name, GameObject* parent, Vector2 position,
                        Vector2 size, const std::string& text, int fontSize, Color color) {
    auto* label = Rect(world, name, parent, position, size)->AddComponent<engine::ui::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = engine::ui::TextAnchor::MiddleCenter;
    // The label takes no raycasts, so a press on a button's caption is left to the image behind
    // it.
    label->raycastTarget = false;
    return label;
}

engine::ui::Button* Button(World& world, const std::string& name, GameObject* parent,
                           Vector2 position, const std::string& text) {
    const Vector2 size{300, 64};
    auto* image = Rect(world, name, parent, position, size)->AddComponent<engine::ui::Image>();
    image->color = ACCENT;
    image->cornerRadius = 20;
    image->shadowSize = 3;
    // The caption is a child with the button's own size, so its centred text sits in the middle of
    // the button.
    Label(world, "Label", image->gameObject(), {}, size, text, 26, WHITE);
    return image->gameObject()->AddComponent<engine::ui::Button>();
}

// Within this namespace Camera, Button and Canvas name these helper functions, so the engine's
// types of the same names must be written with their full qualification.
void Camera(World& world) {
    GameObject* go = world.CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform()->localPosition = {0, 0, -10};
    auto* camera = go->AddComponent<engine::Camera>();
    camera->backgroundColor = NIGHT;
}

GameObject* Canvas(World& world) {
    // The UI system belongs to the world, not to one canvas, so it is installed only when the
    // world has none yet.
    if (!engine::ui::UiSystem::Of(world)) engine::ui::UiSystem::Install(world);
    GameObject* go = world.CreateGameObject("Canvas");
    go->AddComponent<engine::ui::Canvas>();
    go->AddComponent<engine::ui::CanvasScaler>();
    return go;
}

// Goes through the fade manager when the world has one and otherwise loads the scene directly, so
// the buttons work in a world without it too.
void ChangeScene(World& world, const std::string& name) {
    if (auto* fade = world.FindObjectOfType<game::FadeManager>())
        fade->ImmediatelyChangeScene(name);
    else
        world.LoadScene(name);
}

// The address is worked out from the platform's config at each press. Without platform services
// the press does nothing.
void OpenStorePage(World& world) {
    if (auto* platform = world.GetService<engine::PlatformServices>())
        platform->browser->OpenURL(game::InstallSettings(platform->config).StorePageUrl());
}

}  // namespace

std::shared_ptr<engine::AudioClip> MakeStartMusic() {
    // A slow pentatonic phrase of soft bell tones, eight seconds, looping cleanly.
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "StartBGM";
    clip->frequency = 22050;
    clip->channels = 1;
    constexpr float SECONDS = 8, BEAT = 0.5f;
    // Sixteen notes at half a second each fill the eight seconds exactly; a change to the count,
    // BEAT or SECONDS has to keep that balance, and the loop below has the 16 written out.
    const float notes[] = {523.25f, 587.33f, 659.25f, 783.99f, 880.00f, 783.99f, 659.25f, 587.33f,
                           523.25f, 659.25f, 783.99f, 1046.5f, 880.00f, 783.99f, 659.25f, 587.33f};
    clip->samples.assign(static_cast<size_t>(SECONDS * clip->frequency), 0.0f);
    for (int n = 0; n < 16; ++n) {
        int begin = static_cast<int>(n * BEAT * clip->frequency);
        // A note rings for 1.6 s but the next starts after 0.5 s, so up to four sound at once and
        // their samples are added together.
        for (int i = 0; i < static_cast<int>(1.6f * clip->frequency); ++i) {
            // Tails that run past the end wrap to the start, which hides the seam of the loop. The
            // last note begins at 7.5 s, so its final 1.1 s is mixed into the opening.
            size_t at = (begin + i) % clip->samples.size();
            float t = static_cast<float>(i) / clip->frequency;
            // The pitch plus a quieter tone an octave above it gives the bell colour.
            float tone = std::sin(2 * 3.14159265f * notes[n] * t) +
                         0.3f * std::sin(4 * 3.14159265f * notes[n] * t);
            // The gain climbs from zero over the first 10 ms, so a note does not start with a
            // click. The decay is down to about 2 % at 1.6 s, where the note is cut off.
            clip->samples[at] += 0.12f * tone * std::exp(-t * 2.5f) * std::min(t / 0.01f, 1.0f);
        }
    }
    return clip;
}

void BuildStartScene(World& world) {
    Camera(world);
    GameObject* canvas = Canvas(world);
    game::Localize(Label(world, "Title", canvas, {0, 160}, {500, 90}, "よみび", 64, WHITE),
                   "Yomibi");
    game::Localize(Label(world, "Subtitle", canvas, {0, 90}, {500, 40}, "みんなで線香花火", 26,
                         Color{0.85f, 0.85f, 0.95f, 1}),
                   "Sparklers together");

    // The update notice, hidden until the gate has decided to stay.
    GameObject* panel = Rect(world, "UpdatePanel", canvas, {0, -170}, {460, 370});
    // One group on the panel covers the card with its texts and buttons, so the reader needs just
    // this handle for the whole notice.
    auto* group = panel->AddComponent<engine::ui::CanvasGroup>();
    auto* card = panel->AddComponent<engine::ui::Image>();
    card->color = CARD;
    card->cornerRadius = 24;
    card->shadowSize = 6;
    game::Localize(
        Label(world, "Heading", panel, {0, 135}, {420, 50}, "新しいバージョンがあります", 28, INK),
        "A new version is out");
    auto* body = Label(world, "Body", panel, {0, 60}, {400, 90},
                       "ストアから最新版に更新してから\nお楽しみください。", 22, INK);
    game::Localize(body, "Please update from the store\nbefore you play.");
    body->lineSpacing = 1.2f;
    auto* info = game::Localize(
        Button(world, "UpdateInfoButton", panel, {0, -40}, "更新内容を見る"), "What's new");
    auto* store = game::Localize(Button(world, "StoreButton", panel, {0, -120}, "ストアを開く"),
                                 "Open the store");
    // The handlers run long after this function has returned, so they keep the world's address,
    // and the world has to outlive them.
    World* w = &world;
    info->onClick.Subscribe([w] { ChangeScene(*w, std::string(game::SceneNames::UpdateInfo)); },
                            info);
    store->onClick.Subscribe([w] { OpenStorePage(*w); }, store);

    // The gate object carries both the music source and the reader. This function neither hides
    // the notice nor plays the music itself; it hands both to the reader.
    GameObject* gate = world.CreateGameObject("GoogleSpreadSheetReader");
    auto* music = gate->AddComponent<engine::AudioSource>();
    music->clip = MakeStartMusic();
    music->loop = true;
    music->volume = 0.6f;
    auto* reader = gate->AddComponent<game::GoogleSpreadSheetReader>();
    reader->canvasGroup_ = group;
    reader->audioSourceBGM_ = music;
}

// The screen behind the start scene's "What's new" button. It has no gate and no music of its own,
// just the text and the two ways onward.
void BuildUpdateInfoScene(World& world) {
    Camera(world);
    GameObject* canvas = Canvas(world);
    game::Localize(
        Label(world, "Heading", canvas, {0, 300}, {500, 60}, "アップデートのお知らせ", 34, WHITE),
        "Update notice");
    GameObject* panel = Rect(world, "InfoPanel", canvas, {0, 20}, {470, 420});
    auto* card = panel->AddComponent<engine::ui::Image>();
    card->color = CARD;
    card->cornerRadius = 24;
    auto* body = Label(world, "Body", panel, {0, 40}, {420, 300},
                       "新しいバージョンを公開しました。\n\n"
                       "このバージョンのままでは\nルームに入ることができません。\n\n"
                       "ストアから最新版に更新してください。",
                       22, INK);
    game::Localize(body,
                   "A new version is out.\n\n"
                   "With this version\nyou cannot enter a room.\n\n"
                   "Please update from the store.");
    body->lineSpacing = 1.25f;
    auto* store = game::Localize(Button(world, "StoreButton", panel, {0, -160}, "ストアを開く"),
                                 "Open the store");
    // The back button hangs on the canvas rather than on the panel, so its position is counted
    // from the canvas, unlike the store button's.
    auto* back = game::Localize(Button(world, "BackButton", canvas, {0, -300}, "もどる"), "Back");
    World* w = &world;
    store->onClick.Subscribe([w] { OpenStorePage(*w); }, store);
    back->onClick.Subscribe([w] { ChangeScene(*w, std::string(game::SceneNames::Start)); }, back);
}

// Registering only stores the builders under their names; nothing is built here. It has to come
// before the first change to either scene.
void RegisterStartScene(World& world) {
    world.RegisterScene(std::string(game::SceneNames::Start), BuildStartScene);
    world.RegisterScene(std::string(game::SceneNames::UpdateInfo), BuildUpdateInfoScene);
}

}  // namespace scenes
