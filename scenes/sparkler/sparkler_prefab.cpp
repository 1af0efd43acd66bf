#include "scenes/sparkler/sparkler_prefab.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_filter.h"
#include "game/services/game_layers.h"
#include "game/sparkler/hand/fire_sparkler.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/network_view.h"
#include "scenes/sparkler/sparkler_parts.h"
#include "scenes/sparkler/stage_row.h"
#include "scenes/sparkler/stick_renderer.h"

namespace scenes {

namespace {

engine::AudioSource* AddSound(engine::GameObject* go, std::shared_ptr<engine::AudioClip> clip,
                              bool loop) {
    auto* source = go->AddComponent<engine::AudioSource>();
    source->clip = std::move(clip);
    source->loop = loop;
    return source;
}

// The stick: its mesh and material come from the look table, "_Alpha" burns it from below.
engine::GameObject* BuildStickObject(engine::World& world, engine::Transform* parent) {
    engine::GameObject* stick = world.CreateGameObject("Stick", parent);
    stick->AddComponent<engine::MeshFilter>()->mesh = SparklerMeshes().front();
    auto* renderer = stick->AddComponent<StickRenderer>();
    renderer->sharedMaterial = SparklerMaterials().front();
    renderer->sortingOrder = -1;  // behind the sparks
    return stick;
}

}  // namespace

engine::AnimatorControllerPtr ModelAnimation() {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "SparklerModel";
    controller->AddBool(game::SparklerController::IS_DROP, false);
    // While held or burning the ball hangs still at the tip. Every stage message restarts this
    // state, and one pass is as long as a stage, so its normalized time tells a joining screen
    // how far the current stage has gone.
    controller->AddState("Burn", MODEL_BURN_LENGTH, false)
        .AddCurve(engine::AnimationCurve::Constant(0), [](engine::GameObject& go, float y) {
            if (auto* ball = go.transform()->Find("Tip/Ball")) ball->localPosition.y = y;
        });
    // The ball drops off and falls away; the end of the fall ends the burn.
    controller->AddState("Drop", DROP_LENGTH, false)
        .AddEvent(1.0f, game::SparklerParticleInfo::HOOK_END)
        .AddCurve(engine::AnimationCurve({{0, 0}, {0.15f, -0.05f}, {1, -3.5f}},
                                         engine::CurveInterpolation::Smooth),
                  [](engine::GameObject& go, float y) {
                      if (auto* ball = go.transform()->Find("Tip/Ball")) ball->localPosition.y = y;
                  });
    controller->AddAnyStateTransition("Drop").When(engine::AnimatorConditionMode::If,
                                                   game::SparklerController::IS_DROP);
    controller->AddTransition("Drop", "Burn")
        .When(engine::AnimatorConditionMode::IfNot, game::SparklerController::IS_DROP);
    controller->defaultState = "Burn";
    return controller;
}

engine::GameObject* BuildSparkler(engine::World& world) {
    engine::GameObject* root = world.CreateGameObject(SPARKLER_PREFAB);
    root->tag = "Player";
    root->layer = game::Layers::Sparkler;
    // The network identity first, so the controller finds it identified when it wakes.
    root->AddComponent<net::NetworkView>();
    // The player grabs the stick: the whole of it, tip to top, with a fingertip's margin round
    // it (a quarter unit, 24 pixels at the room's zoom).
    auto* pick = root->AddComponent<engine::BoxCollider>();
    pick->isTrigger = true;
    pick->center = {0, STICK_LENGTH * 0.5f, 0};
    pick->size = {2 * PICK_MARGIN, STICK_LENGTH + 2 * PICK_MARGIN, 1};

    auto* controller = root->AddComponent<game::SparklerController>();
    controller->Animator_ = root->AddComponent<engine::Animator>(ModelAnimation());
    controller->SpawnPosition = SPAWN_POSITION;
    controller->SparkerBaseMaxPositionY = 0.4f;
    controller->SparkerBaseMoveTime = 16;
    controller->SparkerBaseFadeMaxPositionY = 0.3f;

    engine::GameObject* model = world.CreateGameObject("Model", root->transform());
    BuildStickObject(world, model->transform());
    auto* grip = model->AddComponent<engine::CapsuleCollider>();
    grip->isTrigger = true;
    grip->radius = 0.15f;
    grip->height = STICK_LENGTH;
    grip->center = {0, STICK_LENGTH * 0.5f, 0};
    controller->SparklerModel_ = model;

    // The base rises slowly as the stick burns; the smoke of the burn rises from it.
    engine::GameObject* base = world.CreateGameObject("Base", root->transform());
    detail::MakeSystem(world, base->transform(), "Smoke", [](engine::ParticleSystem& s) {
        s.main.startColor = engine::Color(0.5f, 0.5f, 0.55f, 0.08f);
        s.main.startSpeed = engine::MinMaxCurve(0.15f, 0.3f);
        s.main.startLifetime = engine::MinMaxCurve(1.5f, 2.5f);
        s.main.startSize = 0.12f;
        s.main.gravityModifier = -0.01f;
        s.emission.rateOverTime = 3;
        s.main.playOnAwake = false;
        if (auto* r = s.renderer()) r->blendMode = engine::BlendMode::Screen;
    });
    controller->SparkerBase_ = base;

    engine::GameObject* tip = world.CreateGameObject("Tip", root->transform());
    tip->tag = "Sparkler";
    tip->transform()->localPosition = {0, TIP_HEIGHT, 0};
    auto* flame = tip->AddComponent<engine::SphereCollider>();
    flame->isTrigger = true;
    flame->radius = 0.12f;
    // The sphere is on only while the tip burns; an unlit tip touches flames with this capsule
    // (switched off on copies with the sparkler's other capsules).
    auto* touch = tip->AddComponent<engine::CapsuleCollider>();
    touch->isTrigger = true;
    touch->radius = 0.1f;
    touch->height = 0.3f;
    // The ball and every stage's sparks hang together, so a dropped ball takes them along.
    engine::GameObject* ball = world.CreateGameObject("Ball", tip->transform());
    controller->CenterSparkler = detail::BuildBall(world, ball->transform());
    for (int slot = 0; slot < STAGE_COUNT; ++slot)
        controller->StateSparklers.push_back(
            detail::BuildStageGroup(world, ball->transform(), slot, controller));
    auto* fire = tip->AddComponent<game::FireSparkler>();
    fire->SparklerController_ = controller;
    fire->SphereCollider_ = flame;

    detail::BuildNamePlate(world, root->transform(), *controller);

    controller->SparklerSound_ = AddSound(root, CrackleClip(), true);
    engine::GameObject* sounds = world.CreateGameObject("Sounds", root->transform());
    controller->AudioDropSparkler_ = AddSound(sounds, DropClip(), false);
    controller->AudioFireEndSparkler_ =
        AddSound(world.CreateGameObject("FireEnd", sounds->transform()), FireEndClip(), false);
    if (auto* until = AddSound(tip, CrackleClip(), true)) {
        until->volume = 0.4f;
        fire->UntilFire_ = until;
    }
    return root;
}

engine::GameObject* BuildSparklerStick(engine::World& world, engine::Transform* parent) {
    engine::GameObject* spare = world.CreateGameObject("SpareSparkler", parent);
    BuildStickObject(world, spare->transform());
    return spare;
}

}  // namespace scenes
