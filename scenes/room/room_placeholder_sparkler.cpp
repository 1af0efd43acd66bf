// The stand-in sparkler: the real parts (controller, stage groups on animations with their
// hooks, tip triggers, pick collider) with plain looks, for builds without the sparkler prefab
// and for fast tests.

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "game/sparkler/hand/fire_sparkler.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/network_view.h"
#include "scenes/room/room_props.h"
#include "scenes/room/room_scene.h"

namespace scenes {

using engine::GameObject;
using engine::World;

namespace {

// Stage lengths at speed 1: a whole burn of about 45 s.
constexpr float STAGE_LENGTHS[5] = {9, 12, 14, 14, 4};
// Indexed by the same slot, 0 to 4, as STAGE_LENGTHS; both tables must keep one entry for each
// stage built below.
const engine::Color STAGE_COLORS[5] = {{1.0f, 0.55f, 0.2f, 1},
                                       {1.0f, 0.8f, 0.35f, 1},
                                       {1.0f, 0.65f, 0.3f, 1},
                                       {0.95f, 0.5f, 0.25f, 1},
                                       {0.6f, 0.25f, 0.1f, 1}};

// One state that plays once, with its hooks placed as fractions of its length. In slot 0, 9 s
// long, HOOK_80 fires at 7.2 s and HOOK_100 at about 8.99 s. The last stage has HOOK_END in place
// of HOOK_80, at 3.8 s of its 4 s. The slot indexes STAGE_LENGTHS unchecked, so it must be 0 to 4.
std::shared_ptr<engine::AnimatorController> StageController(int slot) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddFloat(game::SparklerParticleInfo::SPEED, 1);
    controller->AddInt(game::SparklerParticleInfo::PATTERN, 0);
    auto& state = controller->AddState("Stage", STAGE_LENGTHS[slot], false);
    if (slot < 4) {
        state.AddEvent(0.8f, game::SparklerParticleInfo::HOOK_80);
    } else {
        state.AddEvent(0.95f, game::SparklerParticleInfo::HOOK_END);
    }
    state.AddEvent(0.999f, game::SparklerParticleInfo::HOOK_100);
    return controller;
}

// Burn loops until IS_DROP is set, which leads to Drop from whichever state is playing. Drop runs
// once and fires HOOK_END at 0.98 of its 1.2 s, about 1.18 s in. Clearing IS_DROP leads back to
// Burn, so the same object can be used again.
std::shared_ptr<engine::AnimatorController> ModelController() {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddBool(game::SparklerController::IS_DROP, false);
    controller->AddState("Burn", 1, true);
    controller->AddState("Drop", 1.2f, false).AddEvent(0.98f, game::SparklerParticleInfo::HOOK_END);
    controller->AddAnyStateTransition("Drop").When(engine::AnimatorConditionMode::If,
                                                   game::SparklerController::IS_DROP);
    controller->AddTransition("Drop", "Burn")
        .When(engine::AnimatorConditionMode::IfNot, game::SparklerController::IS_DROP);
    controller->defaultState = "Burn";
    return controller;
}

// Speed and lifetime are the upper ends of random ranges: a speed of 1.2 gives 0.6 to 1.2, and a
// lifetime of 0.5 gives 0.3 to 0.5 s. The densest stage emits 60 a second for at most 0.6 s, about
// 36 alive at once, well under the cap of 300.
engine::ParticleSystem* Sparks(GameObject* object, engine::Color color, float rate, float speed,
                               float gravity, float lifetime) {
    auto* ps = object->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = engine::MinMaxCurve(lifetime * 0.6f, lifetime);
    ps->main.startSpeed = engine::MinMaxCurve(speed * 0.5f, speed);
    ps->main.startSize = engine::MinMaxCurve(0.04f, 0.08f);
    ps->main.startColor = color;
    ps->main.gravityModifier = gravity;
    // In world space, sparks already in the air stay on their own paths when the sparkler is
    // moved.
    ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->main.maxParticles = 300;
    ps->emission.rateOverTime = rate;
    ps->shape.shapeType = engine::ParticleSystemShapeType::Sphere;
    ps->shape.radius = 0.05f;
    ps->trails.enabled = true;
    ps->trails.lifetime = 0.12f;
    ps->trails.colorOverTrail = color;
    return ps;
}

}  // namespace

// Builds the whole object tree and fills in the references between its parts by hand. The stick
// hangs under Base, while the tip, the glow and the stages hang from the root, so moving Base
// shifts the stick without carrying them along.
GameObject* BuildPlaceholderSparkler(World& world) {
    const int sparklerLayer = engine::LayerMask::NameToLayer("Sparkler");
    GameObject* root = world.CreateGameObject(ROOM_SPARKLER_PREFAB);
    root->tag = game::PlayerController::PLAYER_TAG;
    root->layer = sparklerLayer;
    // Identity first, so the controller finds it when it wakes.
    root->AddComponent<net::NetworkView>();
    // The pick area reaches from y -0.2 to 2.2, a little past both ends of the stick, which is
    // drawn from 0.05 to 2.05. At 0.6 it is far wider than the 0.024 stick, so a finger need not
    // hit it exactly.
    auto* pick = root->AddComponent<engine::BoxCollider>();
    pick->isTrigger = true;
    pick->center = {0, 1.0f, 0};
    pick->size = {0.6f, 2.4f, 1};
    auto* modelAnimator = root->AddComponent<engine::Animator>(ModelController());
    auto* sparkler = root->AddComponent<game::SparklerController>();
    sparkler->Animator_ = modelAnimator;
    sparkler->SpawnPosition = RoomLayout::SPAWN;
    sparkler->SparkerBaseMaxPositionY = 0;
    sparkler->SparkerBaseMoveTime = 1;
    sparkler->SparkerBaseFadeMaxPositionY = 0.6f;

    GameObject* base = world.CreateGameObject("Base", root->transform());
    sparkler->SparkerBase_ = base;
    GameObject* model = world.CreateGameObject("Model", base->transform());
    auto* stick = model->AddComponent<PropRenderer>();
    // Each sparkler gets a material of its own, because hideWhenGone reads _Alpha from it and a
    // shared one would hide every stick together.
    stick->SetMaterial(std::make_shared<engine::Material>());
    stick->hideWhenGone = true;
    stick->shapes = {
        {PropShape::Kind::Rect, {-0.012f, 0.05f, 0.024f, 2.0f}, {0.55f, 0.2f, 0.35f, 1}},
        {PropShape::Kind::Circle, {0, 0.03f, 0.05f, 0}, {0.9f, 0.35f, 0.1f, 1}},
    };
    sparkler->SparklerModel_ = model;

    GameObject* tip = world.CreateGameObject("Tip", root->transform());
    tip->tag = game::FireSparkler::SPARKLER_TAG;
    auto* tipCapsule = tip->AddComponent<engine::CapsuleCollider>();
    tipCapsule->isTrigger = true;
    tipCapsule->radius = 0.1f;
    tipCapsule->height = 0.3f;
    // A second, wider trigger on the tip, 0.18 against the capsule's 0.1. It starts disabled, and
    // FireSparkler reaches it through SphereCollider_.
    auto* flame = tip->AddComponent<engine::SphereCollider>();
    flame->isTrigger = true;
    flame->radius = 0.18f;
    flame->SetEnabled(false);
    auto* fire = tip->AddComponent<game::FireSparkler>();
    fire->SparklerController_ = sparkler;
    fire->SphereCollider_ = flame;

    GameObject* center = world.CreateGameObject("Center", root->transform());
    // The glow borrows the spark settings and then changes them, so these lines must follow the
    // call. Local space makes it ride with the tip where the sparks would trail behind.
    auto* glow = Sparks(center, {1, 0.5f, 0.15f, 1}, 25, 0.05f, 0, 0.3f);
    glow->trails.enabled = false;
    glow->main.startSize = engine::MinMaxCurve(0.15f, 0.25f);
    glow->main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    sparkler->CenterSparkler = glow;

    // The position in StateSparklers is the slot, so the stages must be added in burning order.
    // Object names count from 1: slot 0 is Stage1.
    for (int slot = 0; slot < 5; ++slot) {
        GameObject* group =
            world.CreateGameObject("Stage" + std::to_string(slot + 1), root->transform());
        auto* animator = group->AddComponent<engine::Animator>(StageController(slot));
        auto* info = group->AddComponent<game::SparklerParticleInfo>();
        GameObject* particles = world.CreateGameObject("Particles", group->transform());
        float rate = slot == 1 ? 60 : slot == 2 ? 40 : 20;
        info->MainParticleSystem_ = Sparks(particles, STAGE_COLORS[slot], rate, 1.2f + slot * 0.2f,
                                           slot == 2 ? 0.3f : 0.05f, 0.5f + slot * 0.1f);
        info->MainParticleSystem_->main.playOnAwake = true;  // plays whenever its stage shows it
        info->SparklerController_ = sparkler;
        info->ParticleSystem_ = particles;
        info->Animator_ = animator;
        sparkler->StateSparklers.push_back(info);
    }
    return root;
}

}  // namespace scenes
