// The stream-synchronised sparkler as scene data: its stick, the five stage groups on their
// animations, each stage with its own sparks, the name plate and the crackle.

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/painter.h"
#include "game/sparkler/variant/sparkler_manager.h"
#include "game/sparkler/variant/sparkler_particle.h"
#include "net/client/network_view.h"
#include "net/client/room_client.h"
#include "scenes/sparkler/sparkler_parts.h"
#include "scenes/sparkler/sparkler_prefab.h"
#include "scenes/sparkler/stage_row.h"
#include "scenes/variant/variant_parts.h"
#include "scenes/variant/variant_scene.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;
using engine::World;

namespace variant {

void StageLook::Apply(float v) {
    float k = std::max(v, 0.0f);
    if (wholeBurn) {
        auto* group = GetComponent<game::SparklerParticle>();
        game::SparklerManager* manager = group ? group->FindManager() : nullptr;
        if (manager && !game::IsBurning(manager->CurrentState)) {
            // The burn is over: the ball goes out and the crackle stops with it.
            k = 0;
            if (manager->SparklerSound_ && manager->SparklerSound_->isPlaying())
                manager->SparklerSound_->Stop();
        }
    }
    for (auto& e : emitters)
        if (e.system) e.system->emission.rateOverTime = e.rate * k;
    if (glow) {
        glow->main.startSize = glowSize * (0.4f + 0.6f * k);
        glow->emission.rateOverTime = k > 0 ? 30.0f : 0.0f;
    }
}

void BackdropRenderer::Render(engine::Painter& painter, const engine::Camera&) {
    painter.PushTransform(LocalToWorld2D());
    for (const Shape& s : shapes) {
        switch (s.kind) {
            case Shape::Kind::Rect:
                painter.FillRect(s.rect, s.color, engine::BlendMode::Alpha);
                break;
            case Shape::Kind::Circle:
                painter.FillCircle({s.rect.x, s.rect.y}, s.rect.width, s.color);
                break;
            case Shape::Kind::Glow:
                painter.DrawGlow({s.rect.x, s.rect.y}, s.rect.width, s.color);
                break;
        }
    }
    painter.PopTransform();
}

namespace {

void Glow(ParticleSystem& s, float size, Color c) {
    s.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    s.main.startLifetime = 0.12f;
    s.main.startSize = size;
    s.main.startColor = c;
    s.shape.radius = 0.005f;
    s.emission.rateOverTime = 30;
}

// The stages' palette.
constexpr Color RED(1, 0.42f, 0.15f), WARM(1, 0.62f, 0.25f), GOLD(1, 0.78f, 0.35f),
    HOT(1, 0.88f, 0.6f), WHITE(1, 0.96f, 0.88f);

// A particle system below `parent` whose rate the stage curve scales, registered with the look.
ParticleSystem* AddEmitter(World& world, engine::Transform* parent, variant::StageLook& look,
                           const char* name, float rate,
                           const std::function<void(ParticleSystem&)>& setup) {
    ParticleSystem* s = detail::MakeSystem(world, parent, name, setup);
    look.emitters.push_back({s, rate});
    return s;
}

// Botan: a red ball that swells and sputters now and then.
void BuildBotan(World& world, engine::Transform* parent, variant::StageLook& look) {
    AddEmitter(world, parent, look, "Sputter", 6, [](ParticleSystem& s) {
        detail::TrailedSparks(s, 0.2f, 0.5f, 0.15f, 0.3f, 0.03f, RED);
    });
    AddEmitter(world, parent, look, "Pop", 3, [](ParticleSystem& s) {
        detail::TrailedSparks(s, 0.5f, 0.9f, 0.08f, 0.15f, 0.02f, HOT);
    });
    look.glow =
        detail::MakeSystem(world, parent, "Glow", [](ParticleSystem& s) { Glow(s, 0.55f, RED); });
    look.glowSize = 0.55f;
}

// Matsuba: fast straight sparks whose ends split like pine needles.
void BuildMatsuba(World& world, engine::Transform* parent, variant::StageLook& look) {
    ParticleSystem* sub = detail::MakeSystem(world, parent, "Branch", [](ParticleSystem& s) {
        detail::TrailedSparks(s, 1.2f, 2.0f, 0.1f, 0.2f, 0.025f, WHITE);
        s.emission.enabled = false;
        s.trails.lifetime = 0.08f;
    });
    AddEmitter(world, parent, look, "Needles", 45, [&](ParticleSystem& s) {
        detail::TrailedSparks(s, 3.0f, 4.5f, 0.25f, 0.4f, 0.035f, HOT);
        s.trails.lifetime = 0.12f;
        s.trails.widthMultiplier = 0.8f;
        s.subEmitters.AddSubEmitter(sub, engine::ParticleSystemSubEmitterType::Death,
                                    engine::InheritColor, 1.0f, 3);
    });
}

// Yanagi: long golden sparks that droop like willow twigs.
void BuildYanagi(World& world, engine::Transform* parent, variant::StageLook& look) {
    AddEmitter(world, parent, look, "Willow", 26, [](ParticleSystem& s) {
        detail::TrailedSparks(s, 1.4f, 2.2f, 1.1f, 1.5f, 0.025f, GOLD);
        s.main.gravityModifier = 0.55f;
        s.shape.shapeType = engine::ParticleSystemShapeType::Cone;
        s.shape.rotation = {-90, 0, 0};
        s.shape.angle = 75;
        s.trails.lifetime = 0.5f;
        s.trails.maxPoints = 16;
        s.limitVelocityOverLifetime.enabled = true;
        s.limitVelocityOverLifetime.drag = 0.8f;
    });
}

// Chirigiku: small pale sparks, fewer and fewer.
void BuildChirigiku(World& world, engine::Transform* parent, variant::StageLook& look) {
    AddEmitter(world, parent, look, "Petals", 60, [](ParticleSystem& s) {
        detail::TrailedSparks(s, 2.0f, 3.2f, 0.18f, 0.32f, 0.035f, WHITE);
        s.main.gravityModifier = 0.1f;
        s.trails.lifetime = 0.1f;
        s.trails.widthMultiplier = 0.6f;
    });
}

// The molten ball at the tip, through the whole burn, with a thread of smoke.
void BuildWholeBurn(World& world, engine::Transform* parent, variant::StageLook& look) {
    look.glow =
        detail::MakeSystem(world, parent, "Ball", [](ParticleSystem& s) { Glow(s, 0.2f, WARM); });
    look.glowSize = 0.2f;
    AddEmitter(world, parent, look, "Smoke", 3, [](ParticleSystem& s) {
        s.main.startColor = Color(0.5f, 0.5f, 0.55f, 0.08f);
        s.main.startSpeed = engine::MinMaxCurve(0.15f, 0.3f);
        s.main.startLifetime = engine::MinMaxCurve(1.5f, 2.5f);
        s.main.startSize = 0.12f;
        s.main.gravityModifier = -0.01f;
        if (auto* r = s.renderer()) r->blendMode = engine::BlendMode::Screen;
    });
    look.wholeBurn = true;
}

using BuildStage = void (*)(World& world, engine::Transform* parent, variant::StageLook& look);

// Each stage hands over at 80 % and the last one ends the burn near its end, so a burn lasts
// about 0.8 x 32 + 11.8 = 37 s; the ball's group runs through the whole burn.
constexpr StageTable<BuildStage> STAGES = {{
    {"botan", 8,
     [] {
         return engine::AnimationCurve({{0, 0.1f}, {0.6f, 0.8f}, {1, 1}},
                                       engine::CurveInterpolation::Smooth);
     },
     BuildBotan},
    {"matsuba", 12,
     [] {
         return engine::AnimationCurve({{0, 0.4f}, {0.2f, 1}, {1, 1}});
     },
     BuildMatsuba},
    {"yanagi", 12,
     [] {
         return engine::AnimationCurve({{0, 0.6f}, {0.15f, 1}, {0.85f, 1}, {1, 0.7f}});
     },
     BuildYanagi},
    {"chirigiku", 12,
     [] {
         return engine::AnimationCurve({{0, 1}, {0.5f, 0.55f}, {1, 0.05f}});
     },
     BuildChirigiku},
    {"whole burn", 2, [] { return engine::AnimationCurve::Constant(1); }, BuildWholeBurn},
}};

game::SparklerParticle* BuildGroup(World& world, engine::Transform* container, int slot) {
    GameObject* go = world.CreateGameObject("Stage" + std::to_string(slot + 1), container);
    auto* look = go->AddComponent<variant::StageLook>();
    GameObject* particles = world.CreateGameObject("Particles", go->transform());
    RowOf(STAGES, slot).parts(world, particles->transform(), *look);
    go->AddComponent<engine::Animator>(VariantStageAnimation(slot));
    auto* group = go->AddComponent<game::SparklerParticle>();
    group->Particle_ = particles;
    return group;
}

// The owner's name tag and name under the ball; hidden with the other plates by the name switch.
void BuildPlate(World& world, GameObject* root, game::SparklerManager& manager) {
    auto plate =
        detail::BuildNamePlate(world, root->transform(), game::SparklerManager::NAME_TAG_TAG, 0.6f);
    manager.CanvasGroup_ = plate.group;
    manager.PlayerNameTagText_ = plate.nameTag;
    manager.PlayerNameText_ = plate.name;
}

}  // namespace

engine::AnimatorControllerPtr VariantStageAnimation(int slot) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "VariantStage" + std::to_string(slot);
    controller->AddFloat(game::SparklerParticle::SPEED, 1);
    const bool whole = slot >= 4;
    engine::AnimatorState& state = controller->AddState("Stage", RowOf(STAGES, slot).length, whole);
    if (!whole) {
        state.AddEvent(0.8f, game::SparklerParticle::HOOK_80);
        // The last stage ends the burn just before it is over.
        if (slot == 3) state.AddEvent(0.98f, game::SparklerParticle::HOOK_END);
        state.AddEvent(1.0f, game::SparklerParticle::HOOK_100);
    }
    state.AddCurve(RowOf(STAGES, slot).curve(), [](GameObject& go, float v) {
        if (auto* look = go.GetComponent<StageLook>()) look->Apply(v);
    });
    return controller;
}

}  // namespace variant

GameObject* BuildVariantSparkler(World& world) {
    GameObject* root = world.CreateGameObject(VARIANT_SPARKLER_PREFAB);
    root->tag = "Player";
    // The identity first: the manager observes its stream when it wakes.
    root->AddComponent<net::NetworkView>();
    auto* box = root->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->center = {0, 1.0f, 0};
    box->size = {0.5f, 2.4f, 1};

    // The stick comes first, so it is the first renderer the material goes on.
    GameObject* model = BuildSparklerStick(world, root->transform());
    model->name = "Model";
    auto* grip = model->AddComponent<engine::CapsuleCollider>();
    grip->isTrigger = true;
    grip->radius = 0.15f;
    grip->height = STICK_LENGTH;
    grip->center = {0, STICK_LENGTH * 0.5f, 0};

    GameObject* container = world.CreateGameObject("Particles", root->transform());
    auto* manager = root->AddComponent<game::SparklerManager>();
    manager->SparklerModel_ = model;
    manager->SparklerMaterials_ = SparklerMaterials();
    for (int slot = 0; slot < STAGE_COUNT; ++slot)
        manager->SparklerParticles_.push_back(
            variant::BuildGroup(world, container->transform(), slot));
    variant::BuildPlate(world, root, *manager);
    auto* crackle = root->AddComponent<engine::AudioSource>();
    crackle->clip = CrackleClip();
    crackle->loop = true;
    manager->SparklerSound_ = crackle;
    return root;
}

void RegisterVariantSparklerPrefab(World& world) {
    auto* client = world.GetService<net::IRoomClient>();
    if (!client) return;
    client->Prefabs().Register(VARIANT_SPARKLER_PREFAB, [](World& w, const std::string&) {
        return BuildVariantSparkler(w);
    });
}

}  // namespace scenes
