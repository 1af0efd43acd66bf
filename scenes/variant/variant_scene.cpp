/*
 * Assembles the demo room in code and drives its overlay. The room builder installs the engine
 * systems and the sparkler prefab first, then creates the camera with its scenery, the spare
 * sticks and the overlay, and last the controllers, which are given references to what was built
 * before them. Once running, the overlay looks up the player's own sparkler each update and
 * derives its labels and the light button's state from it. Objects that may outlive a scene, such
 * as the fade panel, are created just when none is found.
 */
#include "scenes/variant/variant_scene.h"

#include <string>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/element_builders.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/capture/sns_manager.h"
#include "game/rooms/sample_scene.h"
#include "game/services/fade_manager.h"
#include "game/services/game_instance.h"
#include "game/services/game_layers.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/variant/sparkler_manager.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/scene_button.h"
#include "net/client/room_client.h"
#include "scenes/result/result_scene.h"
#include "scenes/room/room_layering.h"
#include "scenes/sparkler/sparkler_prefab.h"
#include "scenes/variant/variant_parts.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::World;
namespace ui = engine::ui;
using Shape = variant::BackdropRenderer::Shape;

namespace {

// The demo room's places (world units; the camera sees 5.625 x 10 around its centre). The
// sparkler stands at the copies' depth; a respawn moves it to a spare's place.
constexpr Vector3 SPAWN{0, -0.6f, game::SparklerManager::COPY_DEPTH};
// One unit in front of the camera at z = -10. The view reaches about 2.81 to either side, so x =
// 1.7 keeps the stands inside it.
constexpr Vector3 SPARE0{-1.7f, -1.3f, -9};
constexpr Vector3 SPARE1{1.7f, -1.3f, -9};
constexpr float CAMERA_Z = -10;

// The alpha below one lets the room show through the bars.
const Color PANEL{0.04f, 0.05f, 0.1f, 0.72f};
const Color BUTTON{0.16f, 0.17f, 0.3f, 0.9f};
const Color ACCENT{0.85f, 0.42f, 0.18f, 0.94f};
const Color TEXT{0.96f, 0.94f, 0.9f, 1};

// Takes the shapes by value so that callers can move a long list in. Without a parent, the local
// position is also the world position.
GameObject* Backdrop(World& world, const std::string& name, Vector3 at, std::vector<Shape> shapes,
                     int order, engine::Transform* parent = nullptr) {
    GameObject* go = world.CreateGameObject(name, parent);
    go->transform()->localPosition = at;
    auto* r = go->AddComponent<variant::BackdropRenderer>();
    r->shapes = std::move(shapes);
    r->sortingOrder = order;
    return go;
}

// A summer night over a veranda: deep blue to a warm haze, stars, a paper lantern.
void BuildScenery(World& world, engine::Transform* camera) {
    std::vector<Shape> sky;
    constexpr int BANDS = 32;
    // Slightly larger than the view: 10.4 against a height of 10 leaves 0.2 spare above and below.
    constexpr float W = 9.6f, H = 10.4f;
    for (int i = 0; i < BANDS; ++i) {
        // The middle of the band as a fraction of the height, from the bottom up. The haze falls
        // to zero at half height: band 0 has t = 0.0156 and haze 0.969, band 15 still has 0.031,
        // and band 16 has none.
        const float t = (i + 0.5f) / BANDS;
        const float haze = std::max(0.0f, 1 - t * 2);
        // Bands are spaced 0.325 apart but drawn 0.335 high, so neighbours overlap and no seam
        // shows between them.
        sky.push_back({Shape::Kind::Rect,
                       {-W / 2, -H / 2 + H * i / BANDS, W, H / BANDS + 0.01f},
                       {0.03f + 0.12f * haze, 0.03f + 0.06f * haze, 0.11f + 0.05f * haze, 1}});
    }
    // The fixed seed gives the same stars on each visit. The unsigned product wraps by definition,
    // and the last three decimal digits become a fraction from 0 to 0.999. The first step leaves
    // 87935527, hence 0.527 and a brightness of about 0.56.
    uint32_t seed = 2024;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) % 1000 / 1000.0f; };
    for (int i = 0; i < 70; ++i) {
        const float b = 0.35f + 0.4f * next();
        // A braced list is evaluated left to right, so x is drawn before y on any compiler and the
        // pattern stays stable. Heights run from -1 to just under 5, and radii cycle through
        // 0.012, 0.022 and 0.032.
        sky.push_back({Shape::Kind::Circle,
                       {-W / 2 + W * next(), -1 + 6 * next(), 0.012f + 0.01f * (i % 3), 0},
                       {b, b, b, 1}});
    }
    // Hung on the camera, the sky stays behind the view if the camera moves. The stars were
    // appended after the bands and are therefore painted over them.
    Backdrop(world, "Sky", {0, 0, 30}, std::move(sky), -100, camera);

    // The veranda's floor and the garden beyond it.
    Backdrop(world, "Veranda", {0, 0, 5},
             {{Shape::Kind::Rect, {-12, -6, 24, 3.2f}, {0.16f, 0.11f, 0.08f, 1}},
              {Shape::Kind::Rect, {-12, -2.85f, 24, 0.08f}, {0.26f, 0.18f, 0.12f, 1}},
              {Shape::Kind::Rect, {-12, -2.8f, 24, 0.5f}, {0.03f, 0.05f, 0.04f, 1}},
              {Shape::Kind::Glow, {-2.0f, 2.6f, 0.8f, 0}, {1, 0.55f, 0.25f, 0.3f}},
              {Shape::Kind::Circle, {-2.0f, 2.6f, 0.28f, 0}, {0.9f, 0.42f, 0.2f, 1}},
              {Shape::Kind::Rect, {-2.01f, 2.88f, 0.02f, 2.4f}, {0.1f, 0.08f, 0.07f, 1}}},
             -50);
    // Stands for the spare sticks.
    for (Vector3 at : {SPARE0, SPARE1})
        Backdrop(world, "SpareStand", {at.x, at.y, -8.9f},
                 {{Shape::Kind::Rect, {-0.25f, -1.45f, 0.5f, 0.12f}, {0.3f, 0.22f, 0.15f, 1}},
                  {Shape::Kind::Rect, {-0.03f, -1.35f, 0.06f, 1.3f}, {0.25f, 0.18f, 0.12f, 1}}},
                 -20);
}

engine::Camera* BuildCamera(World& world) {
    GameObject* go = world.CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform()->localPosition = {0, 0, CAMERA_Z};
    auto* camera = go->AddComponent<engine::Camera>();
    // Half the visible height, so the view is 10 units high and, at 540 x 960, 5.625 wide.
    camera->orthographicSize = 5;
    camera->backgroundColor = {0.02f, 0.03f, 0.08f, 1};
    camera->clearFlags = engine::CameraClearFlags::Nothing;  // the opaque sky covers the view
    // The camera object has to exist first, since the sky becomes its child.
    BuildScenery(world, go->transform());
    // The floor pointer rays find, as in the room.
    GameObject* field = world.CreateGameObject("Field");
    // At the veranda's depth. The box is thin and far wider than the view, so rays towards the
    // edges of the screen still meet it.
    field->transform()->localPosition = {0, 0, 5};
    field->layer = game::Layers::Field;
    field->AddComponent<engine::BoxCollider>()->size = {60, 30, 0.2f};
    return camera;
}

// A spare stick on its stand, wearing a random one of the sparkler's materials.
GameObject* BuildSpare(World& world, const std::string& name, Vector3 at) {
    // Built without a parent, so the position set below is in world space.
    GameObject* spare = BuildSparklerStick(world);
    spare->name = name;
    spare->transform()->localPosition = at;
    spare->AddComponent<game::SparklerMaterial>()->SparklerMaterials_ = SparklerMaterials();
    return spare;
}

// Size comes before position here, the reverse of the title scene's kit. Both are Vector2, so a
// swap compiles silently.
ui::Image* Panel(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                 Color color, float radius = 14) {
    return ui::CreateImage(parent, name, size, position, color, radius);
}

// Shared by the labels and button captions of this overlay; the font size is the part that varies.
ui::LabelStyle Style(int fontSize) {
    return {fontSize, TEXT, ui::TextAnchor::MiddleCenter, {0, 0, 0, 0.6f}};
}

ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text, Vector2 size,
                Vector2 position, int fontSize) {
    return ui::CreateLabel(parent, name, text, size, position, Style(fontSize));
}

ui::Button* TextButton(GameObject* parent, const std::string& name, const std::string& text,
                       Vector2 size, Vector2 position, Color color, int fontSize) {
    return ui::CreateTextButton(parent, name, text, size, position, color, 18, Style(fontSize));
}

// A button that fades to the title, leaving the room on the way.
void GoHome(ui::Button* button) {
    // The component sits on the button's own object, and the click handler reaches it through a
    // Ref that is tested before use, so a click after the component is gone does nothing.
    auto* scene = button->gameObject()->AddComponent<game::SceneButton>();
    scene->SceneName = std::string(game::SceneNames::Title);
    engine::Ref<game::SceneButton> ref(scene);
    button->onClick.Subscribe(
        [ref] {
            if (ref) ref->OnClickSceneButtonDisconnect();
        },
        scene);
}

// The order ranks whole canvases: 0 for the overlay, 20 for the connection-lost panel, while the
// fade panel uses 1000 to lie above both.
GameObject* Canvas(World& world, const std::string& name, int order) {
    GameObject* go = world.CreateGameObject(name);
    go->AddComponent<ui::RectTransform>();
    go->AddComponent<ui::Canvas>()->sortingOrder = order;
    go->AddComponent<ui::CanvasScaler>();
    return go;
}

// The overlay, laid out for 540 x 960: the way home and the stage at the top, the spare count
// and the light button at the bottom; the connection-lost panel waits hidden.
GameObject* BuildOverlay(World& world) {
    // The search includes inactive objects, so an event system that is merely switched off does
    // not get a second one beside it.
    if (!world.FindObjectOfType<ui::EventSystem>(true))
        world.CreateGameObject("EventSystem")->AddComponent<ui::EventSystem>();
    GameObject* root = Canvas(world, "Overlay", 0);
    auto* overlay = root->AddComponent<variant::VariantOverlay>();

    // With the centre at 437 and a height of 70 the bar spans 402 to 472, which leaves 8 units to
    // the top edge at 480. The bottom bar spans -470 to -320 in the same way.
    Panel(root, "TopBar", {520, 70}, {0, 437}, PANEL, 16);
    // The calls nest because Localize hands the button back. The Japanese caption has to be set
    // before it runs.
    GoHome(game::Localize(
        TextButton(root, "GoHomeButton", "もどる", {110, 50}, {-190, 437}, BUTTON, 22), "Back"));
    game::Localize(Label(root, "Title", "線香花火 デモ", {240, 34}, {20, 450}, 22),
                   "Sparkler demo");
    // Starts empty; the overlay's Update writes the text, as it does for the spare count.
    overlay->StageText_ = Label(root, "StageText", "", {240, 26}, {20, 422}, 17);

    Panel(root, "BottomBar", {520, 150}, {0, -395}, PANEL, 20);
    overlay->SparesText_ = Label(root, "SparesText", "", {200, 30}, {-150, -395}, 20);
    ui::Button* light = game::Localize(
        TextButton(root, "LightButton", "点火", {180, 96}, {60, -395}, ACCENT, 32), "Light");
    // The handler keeps a Ref and not the bare pointer, so it can tell whether the overlay still
    // exists.
    engine::Ref<variant::VariantOverlay> ref(overlay);
    light->onClick.Subscribe(
        [ref] {
            if (ref) ref->Light();
        },
        overlay);
    overlay->LightButton_ = light;

    // A canvas of its own lifts the message over the overlay. The panel fills the whole 540 x 960
    // layout and dims what lies behind it.
    GameObject* lost = Canvas(world, "GoHomeCanvas", 20);
    GameObject* panel =
        Panel(lost, "GoHomeUI", {540, 960}, {0, 0}, {0, 0, 0, 0.6f}, 0)->gameObject();
    Panel(panel, "Box", {440, 260}, {0, 40}, {0.08f, 0.09f, 0.16f, 0.96f}, 22);
    game::Localize(Label(panel, "Message", "接続が切れました", {400, 50}, {0, 110}, 30),
                   "Connection lost");
    game::Localize(Label(panel, "Detail", "タイトルに戻って、\nもう一度ルームを選んでください",
                         {400, 60}, {0, 55}, 18),
                   "Go back to the title\nand choose a room again");
    GoHome(game::Localize(
        TextButton(panel, "ToTitleButton", "タイトルへ", {220, 64}, {0, -30}, ACCENT, 26),
        "To title"));
    // Hidden once its children are complete. Just the panel is switched off, not its canvas, so
    // activating the returned object is enough to show the message.
    panel->SetActive(false);
    return panel;
}

// The fade panel, when no scene before this one left one behind.
void EnsureFader(World& world) {
    // A fader carried over from an earlier scene is kept as it is, even when inactive; a second
    // one would leave two covers under the same tag.
    if (world.FindObjectOfType<game::FadeManager>(true)) return;
    GameObject* go = world.CreateGameObject("FadeManager");
    go->tag = game::FadeManager::TAG;
    go->AddComponent<ui::Canvas>()->sortingOrder = 1000;
    auto* fade = go->AddComponent<game::FadeManager>();
    auto* group = go->AddComponent<ui::CanvasGroup>();
    // Starts fully transparent, so the room is visible at once.
    group->alpha = 0;
    GameObject* cover = world.CreateGameObject("Panel", go->transform());
    cover->AddComponent<ui::RectTransform>()->StretchToParent();
    auto* image = cover->AddComponent<ui::Image>();
    image->color = {0.02f, 0.02f, 0.06f, 1};
    // The cover spans the screen, so as a ray target it would swallow the clicks meant for the
    // buttons below.
    image->raycastTarget = false;
    fade->BaseCanvasGroup_ = group;
    fade->FadeImage_ = image;
}

}  // namespace

namespace variant {

// Searches the world on each call and stores nothing, so a respawned sparkler is picked up without
// further wiring. The result is null while no sparkler in the world belongs to the player.
game::SparklerManager* VariantOverlay::OwnSparkler() const {
    for (auto* s : world().FindObjectsOfType<game::SparklerManager>())
        if (s->IsMine()) return s;
    return nullptr;
}

// Does nothing without an own sparkler. The state is not tested here; Update keeps the button
// disabled unless the sparkler is unlit.
void VariantOverlay::Light() {
    if (auto* own = OwnSparkler()) own->Fire();
}

void VariantOverlay::Update() {
    // Indexed by the numeric value of CurrentState: 1 gives 牡丹 or Peony, and 0 and 5 are blank.
    // Both tables must keep the same order and length, and the bound of 7 below must change with
    // them.
    static const char* const STAGES[] = {"", "牡丹", "松葉", "柳", "散り菊", "", "おしまい"};
    static const char* const STAGES_EN[] = {
        "", "Peony", "Pine needles", "Willow", "Falling chrysanthemum", "", "Over"};
    const bool english = game::IsEnglish(world());
    game::SparklerManager* own = OwnSparkler();
    // A missing sparkler counts as state 0, which shows an empty label.
    const int state = own ? static_cast<int>(own->CurrentState) : 0;
    // The range test comes before the lookup, so a state without an entry shows nothing and does
    // not read past the table.
    if (StageText_)
        StageText_->text = state >= 0 && state < 7 ? (english ? STAGES_EN : STAGES)[state] : "";
    // The null test comes first, so the button is also disabled while the player has no sparkler.
    if (LightButton_) LightButton_->SetInteractable(own && own->CurrentState == game::STATE0_NONE);
    if (SparesText_) {
        int spares = 0;
        // Counts the slots that still hold a stick, not the length of the list: with one of two
        // used up, the label reads "1 left". Without a hand the count stays at zero.
        if (auto* hand = world().FindObjectOfType<game::PlayerController>())
            for (auto& spare : hand->NextSparklers_) spares += spare ? 1 : 0;
        SparesText_->text =
            english ? std::to_string(spares) + " left" : "のこり " + std::to_string(spares) + " 本";
    }
}

}  // namespace variant

// The systems are installed and the prefab registered before any object is made. The overlay
// precedes the controllers because its hidden panel is handed to them.
void BuildVariantRoomScene(World& world) {
    engine::RenderSystem::Install(world);
    engine::PhysicsWorld::Install(world);
    ui::UiSystem::Install(world);
    // Has no effect when the world offers no room client.
    RegisterVariantSparklerPrefab(world);
    // An instance that is already in the world is reused, whether active or not, so there is one
    // per world.
    if (!world.FindObjectOfType<game::GameInstance>(true)) {
        GameObject* gi = world.CreateGameObject("GameInstance");
        gi->tag = game::GameInstance::TAG;
        gi->AddComponent<game::GameInstance>();
    }
    EnsureFader(world);

    BuildCamera(world);
    GameObject* spare0 = BuildSpare(world, "NextSparkler0", SPARE0);
    GameObject* spare1 = BuildSpare(world, "NextSparkler1", SPARE1);
    world.CreateGameObject("SNSManager")->AddComponent<game::SNSManager>();
    GameObject* goHome = BuildOverlay(world);

    // The template of the player's sparkler: the prefab's name, the spawn point.
    GameObject* spawnTemplate = world.CreateGameObject(VARIANT_SPARKLER_PREFAB);
    // This object carries no sparkler component, so the overlay's search does not take it for a
    // player's stick. Its name has to match the registered prefab.
    spawnTemplate->transform()->localPosition = SPAWN;
    spawnTemplate->SetActive(false);

    GameObject* controllers = world.CreateGameObject("SceneController");
    // Created before the hand, which is given a pointer to it below.
    auto* room = controllers->AddComponent<game::SampleScene>();
    room->SpawnObject = spawnTemplate;
    room->GoHomeUI = goHome;
    // The hand keeps the spare sticks for the respawn and leaves the room after a long idle time.
    auto* hand = controllers->AddComponent<game::PlayerController>();
    // The overlay's spare count reads this same list.
    hand->NextSparklers_ = {spare0, spare1};
    hand->SampleScene_ = room;
    // Pictures show the room and its name plates, not the buttons over them.
    controllers->AddComponent<RoomLayering>();
}

// Hands over the two builders under their scene names; neither is run here.
void RegisterVariantScene(World& world) {
    world.RegisterScene(std::string(game::SceneNames::DemoRoom), BuildVariantRoomScene);
    world.RegisterScene(std::string(game::SceneNames::DemoResult),
                        [](World& w) { BuildResultScene(w); });
}

}  // namespace scenes
