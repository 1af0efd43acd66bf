#include "scenes/room/room_scene.h"

#include <algorithm>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/capture/sns_manager.h"
#include "game/rooms/sample_scene.h"
#include "game/services/game_instance.h"
#include "game/services/game_layers.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/candle_manager.h"
#include "game/sparkler/hand/hold_screen_object.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "game/weather/weather_background.h"
#include "net/client/room_client.h"
#include "scenes/room/room_layering.h"
#include "scenes/room/room_props.h"
#include "scenes/room/room_sounds.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using engine::World;
using Kind = PropShape::Kind;

namespace {

// A night sky: deep blue at the top to a warm haze at the horizon, with faint stars. Drawn as
// opaque bands (cheap to fill every frame), wider than the view so the camera's follow shows
// no edge.
std::vector<PropShape> SkyShapes() {
    std::vector<PropShape> shapes;
    constexpr int BANDS = 40;
    constexpr float W = 9.6f, H = 10.4f;
    for (int i = 0; i < BANDS; ++i) {
        float t = (i + 0.5f) / BANDS;
        float haze = std::max(0.0f, 1 - t * 2.2f);
        Color c{0.02f + 0.13f * haze, 0.03f + 0.07f * haze, 0.1f + 0.08f * haze, 1};
        shapes.push_back({PropShape::Kind::Rect,
                          {-W / 2, -H / 2 + H * i / BANDS, W, H / BANDS + 0.01f},
                          c,
                          0,
                          engine::BlendMode::Opaque});
    }
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 90; ++i) {
        float x = -W / 2 + W * static_cast<float>(next() % 1000) / 1000;
        float y = -H / 6 + H * 2 / 3 * static_cast<float>(next() % 1000) / 1000;
        float b = 0.3f + static_cast<float>(next() % 100) / 220.0f;
        shapes.push_back({PropShape::Kind::Circle,
                          {x, y, 0.012f + 0.01f * (i % 3), 0},
                          {b, b, b * 0.95f + 0.05f, 1}});
    }
    return shapes;
}

GameObject* Prop(World& world, const std::string& name, Vector3 position,
                 std::vector<PropShape> shapes, int order, engine::Transform* parent = nullptr) {
    GameObject* go = world.CreateGameObject(name, parent);
    go->transform()->localPosition = position;
    auto* r = go->AddComponent<PropRenderer>();
    r->shapes = std::move(shapes);
    r->sortingOrder = order;
    return go;
}

engine::Camera* BuildCamera(World& world) {
    GameObject* go = world.CreateGameObject("Main Camera");
    go->tag = "MainCamera";
    go->transform()->localPosition = {0, 0, RoomLayout::CAMERA_Z};
    auto* camera = go->AddComponent<engine::Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = {0.02f, 0.03f, 0.08f, 1};
    // The opaque sky below covers the whole view wherever the camera follows to.
    camera->clearFlags = engine::CameraClearFlags::Nothing;
    // The sky rides with the camera, behind everything; the weather video of the room's city
    // draws over it from the same place once it shows a picture.
    Prop(world, "Sky", {0, 0, 30}, SkyShapes(), -100, go->transform());
    game::AddWeatherBackground(world, camera);
    return camera;
}

// The ground the sparkler is held over, and the surface pointer rays find.
void BuildField(World& world) {
    std::vector<PropShape> ground = {
        {Kind::Rect, {-12, -6, 24, 3.4f}, {0.05f, 0.06f, 0.07f, 1}},
        {Kind::Rect, {-12, -2.65f, 24, 0.06f}, {0.16f, 0.13f, 0.16f, 1}},
    };
    GameObject* field = Prop(world, "Field", {0, 0, 5}, ground, -50);
    // Roofs and trees along the horizon. The sky and its moon are the weather's: a painted
    // moon would shine through rain and sit beside the clear sky's own.
    std::vector<PropShape> horizon;
    const float roofs[][3] = {{-7, 1.1f, 0.5f},    {-5.6f, 1.4f, 0.8f},  {-4.1f, 1.0f, 0.6f},
                              {-3.0f, 1.5f, 0.9f}, {-1.5f, 1.2f, 0.55f}, {0.2f, 1.6f, 0.7f},
                              {1.7f, 1.1f, 1.0f},  {3.1f, 1.3f, 0.6f},   {4.6f, 1.5f, 0.8f},
                              {6.2f, 1.2f, 0.5f}};
    for (const auto& r : roofs)
        horizon.push_back({Kind::RoundedRect,
                           {r[0], -2.7f, r[1], r[2] + 0.3f},
                           {0.06f, 0.055f, 0.09f, 1},
                           0.05f});
    // Trees stand on the ground: a trunk under a crown of three overlapping rounds, a shade
    // greener than the roofs so they read as leaves against the sky, not as holes in it.
    const Color trunk{0.05f, 0.045f, 0.05f, 1}, leaves{0.035f, 0.06f, 0.055f, 1};
    for (float x : {-6.3f, -2.2f, 1.0f, 5.4f}) {
        horizon.push_back({Kind::Rect, {x - 0.06f, -2.7f, 0.12f, 0.6f}, trunk});
        horizon.push_back({Kind::Circle, {x - 0.28f, -1.95f, 0.36f, 0}, leaves});
        horizon.push_back({Kind::Circle, {x + 0.3f, -1.9f, 0.38f, 0}, leaves});
        horizon.push_back({Kind::Circle, {x, -1.6f, 0.45f, 0}, leaves});
    }
    Prop(world, "Horizon", {0, 0, 6}, horizon, -60);
    field->layer = game::Layers::Field;
    auto* surface = field->AddComponent<engine::BoxCollider>();
    surface->size = {60, 30, 0.2f};
}

GameObject* BuildCandle(World& world) {
    GameObject* candle = world.CreateGameObject("Candle");
    candle->transform()->localPosition = RoomLayout::CANDLE;
    auto material = std::make_shared<engine::Material>();
    material->SetFloat("_Alpha", 0);
    // Drawn with the other props (an opaque queue would put it under the houses behind it).
    material->SetRenderQueue(engine::Shader::QUEUE_TRANSPARENT);
    // A brass candlestick standing on the ground (foot, stem, dish), the wax and its wick, in
    // the candle's space (its origin is the wick's tip); the flame is particles.
    const Color brass{0.46f, 0.36f, 0.22f, 1}, brassDark{0.33f, 0.25f, 0.16f, 1};
    const Color wax{0.95f, 0.92f, 0.84f, 1}, waxShade{0.84f, 0.8f, 0.7f, 1};
    GameObject* body =
        Prop(world, "CandleBody", {0, 0, 0},
             {
                 {Kind::RoundedRect, {-0.28f, -1.55f, 0.56f, 0.08f}, brassDark, 0.04f},
                 {Kind::RoundedRect, {-0.14f, -1.49f, 0.28f, 0.1f}, brass, 0.05f},
                 {Kind::Rect, {-0.03f, -1.42f, 0.06f, 0.8f}, brassDark},
                 {Kind::RoundedRect, {-0.065f, -1.06f, 0.13f, 0.07f}, brass, 0.035f},
                 {Kind::RoundedRect, {-0.22f, -0.66f, 0.44f, 0.07f}, brass, 0.035f},
                 {Kind::RoundedRect, {-0.085f, -0.61f, 0.17f, 0.52f}, wax, 0.04f},
                 {Kind::RoundedRect, {0.03f, -0.38f, 0.04f, 0.22f}, waxShade, 0.02f},
                 {Kind::Rect, {-0.01f, -0.11f, 0.02f, 0.1f}, {0.15f, 0.12f, 0.1f, 1}},
             },
             -10, candle->transform());
    auto* bodyRenderer = body->GetComponent<PropRenderer>();
    bodyRenderer->SetMaterial(material);
    bodyRenderer->fadeWithAlpha = true;

    GameObject* flame = world.CreateGameObject("Flame", candle->transform());
    flame->transform()->localPosition = {0, 0.05f, 0};
    auto* ps = flame->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = engine::MinMaxCurve(0.25f, 0.4f);
    ps->main.startSpeed = engine::MinMaxCurve(0.2f, 0.45f);
    ps->main.startSize = engine::MinMaxCurve(0.12f, 0.2f);
    ps->main.startColor = Color{1, 0.62f, 0.22f, 0.9f};
    ps->main.gravityModifier = -0.02f;
    ps->main.maxParticles = 80;
    ps->emission.rateOverTime = 45;
    ps->shape.shapeType = engine::ParticleSystemShapeType::Cone;
    ps->shape.angle = 8;
    ps->shape.radius = 0.03f;
    ps->shape.rotation = {-90, 0, 0};
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.size =
        engine::MinMaxCurve(1, engine::AnimationCurve::Linear(0, 1, 1, 0.2f));
    // Fire catches where the flame is seen: from its foot to just above its tip.
    auto* box = flame->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->center = {0, 0.12f, 0};
    box->size = {0.3f, 0.26f, 2};
    auto* manager = flame->AddComponent<game::CandleManager>();
    manager->BoxCollider_ = box;
    return candle;
}

// A spare stick leaning beside the hand, wearing one of its materials.
GameObject* BuildSpare(World& world, const std::string& name, Vector3 at) {
    GameObject* spare = world.CreateGameObject(name);
    spare->transform()->localPosition = at;
    BuildSparklerStick(world, spare->transform());
    spare->AddComponent<game::SparklerMaterial>()->SparklerMaterials_ = SparklerMaterials();
    return spare;
}

}  // namespace

void RegisterSparklerPrefab(World& world) {
    auto* client = world.GetService<net::IRoomClient>();
    if (!client) return;
    client->Prefabs().Register(
        ROOM_SPARKLER_PREFAB, [](World& w, const std::string&) -> GameObject* {
            GameObject* sparkler = BuildSparkler(w);
            if (auto* controller =
                    sparkler ? sparkler->GetComponent<game::SparklerController>() : nullptr)
                controller->SpawnPosition = RoomLayout::SPAWN;
            return sparkler;
        });
}

void BuildRoomScene(World& world) {
    engine::RenderSystem::Install(world);
    engine::PhysicsWorld::Install(world);
    engine::ui::UiSystem::Install(world);
    RegisterSparklerPrefab(world);

    if (!world.FindObjectOfType<game::GameInstance>(true)) {
        GameObject* gi = world.CreateGameObject("GameInstance");
        gi->tag = game::GameInstance::TAG;
        gi->AddComponent<game::GameInstance>();
    }

    BuildCamera(world);
    BuildField(world);
    BuildSparklerLookTable(world);
    GameObject* candle = BuildCandle(world);
    Prop(world, "Bucket", {-1.8f, -3.05f, -8.9f},
         {{Kind::RoundedRect, {-0.45f, -0.35f, 0.9f, 0.62f}, {0.36f, 0.22f, 0.12f, 1}, 0.08f},
          {Kind::Rect, {-0.45f, -0.22f, 0.9f, 0.05f}, {0.2f, 0.2f, 0.22f, 1}},
          {Kind::Rect, {-0.45f, 0.1f, 0.9f, 0.05f}, {0.2f, 0.2f, 0.22f, 1}},
          {Kind::Rect, {-0.42f, 0.24f, 0.84f, 0.04f}, {0.15f, 0.2f, 0.3f, 1}}},
         5);
    GameObject* spare0 = BuildSpare(world, "NextSparkler0", RoomLayout::SPARE0);
    GameObject* spare1 = BuildSpare(world, "NextSparkler1", RoomLayout::SPARE1);

    GameObject* capture = world.CreateGameObject("SNSManager");
    auto* sns = capture->AddComponent<game::SNSManager>();

    GameObject* hudRoot = BuildRoomHud(world);
    auto* hud = hudRoot->GetComponent<game::InGameUIManager>();

    // The template of the player's sparkler: its name is the prefab's, its place the spawn point.
    GameObject* spawnTemplate = world.CreateGameObject(ROOM_SPARKLER_PREFAB);
    spawnTemplate->transform()->localPosition = RoomLayout::SPAWN;
    spawnTemplate->SetActive(false);

    GameObject* controllers = world.CreateGameObject("SceneController");
    auto* room = controllers->AddComponent<game::SampleScene>();
    room->SpawnObject = spawnTemplate;
    room->RowKeepClearX = {RoomLayout::CANDLE.x};
    // The go-home panel waits hidden in its own canvas.
    if (GameObject* goHomeCanvas = world.Find("GoHomeCanvas"))
        if (engine::Transform* goHome = goHomeCanvas->transform()->Find("GoHomeUI"))
            room->GoHomeUI = goHome->gameObject();
    auto* rain = controllers->AddComponent<engine::AudioSource>();
    rain->loop = true;
    rain->clip = RainClip();
    room->RainSound_ = rain;

    auto* hand = controllers->AddComponent<game::PlayerController>();
    // Vertical movement: between the stepping stones and well up into the sky.
    hand->HoldLowestY = -2.2f;
    hand->HoldHighestY = 1.2f;
    hand->NextSparklers_ = {spare0, spare1};
    hand->CanvasGroup_ = hudRoot->GetComponent<engine::ui::CanvasGroup>();
    hand->InGameUIManager_ = hud;
    hand->SampleScene_ = room;
    hand->CandleObject = candle;
    if (GameObject* hint = world.Find("IgnitionHint"))
        hand->Ignition_Image = hint->GetComponent<engine::ui::CanvasGroup>();
    auto* take = controllers->AddComponent<engine::AudioSource>();
    take->clip = TakeClip();
    hand->AudioTakeSparkler_ = take;

    controllers->AddComponent<RoomLayering>();
    (void)sns;
}

void RegisterRoomScene(World& world) {
    world.RegisterScene(std::string(game::SceneNames::Room), BuildRoomScene);
}

}  // namespace scenes
