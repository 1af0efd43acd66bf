// The five stage groups of a sparkler and their animations. Each stage looks different:
// botan, a glowing ball that swells; matsuba, sharp sparks that branch; yanagi, long sparks
// that droop like willow twigs; chirigiku, small sparks that thin out and fade; and the end,
// the ball dimming away.

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "scenes/sparkler/sparkler_parts.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace scenes {

using engine::Color;
using engine::ParticleSystem;

namespace detail {

ParticleSystem* MakeSystem(engine::World& world, engine::Transform* parent, const std::string& name,
                           const std::function<void(ParticleSystem&)>& setup) {
    engine::GameObject* go = world.CreateGameObject(name, parent);
    auto* system = go->AddComponent<ParticleSystem>();
    system->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    system->main.startSpeed = 0;
    system->main.startLifetime = 0.3f;
    system->main.maxParticles = 200;
    system->shape.shapeType = engine::ParticleSystemShapeType::Sphere;
    system->shape.radius = 0.02f;
    system->emission.rateOverTime = 0;
    setup(*system);
    return system;
}

engine::Gradient FadingTrail(Color color) {
    return engine::Gradient({{color, 0}, {color * 0.6f + Color(0.4f, 0.1f, 0, 0), 1}}, {{color.a, 0}, {0, 1}});
}

}  // namespace detail

namespace {

struct StageSystems {
    ParticleSystem* main = nullptr;
    ParticleSystem* longer = nullptr;
    ParticleSystem* glow = nullptr;
    ParticleSystem* shorter = nullptr;
    ParticleSystem* sub = nullptr;
};

void Sparks(ParticleSystem& s, float speedMin, float speedMax, float lifeMin, float lifeMax, float size, Color c) {
    s.main.startSpeed = engine::MinMaxCurve(speedMin, speedMax);
    s.main.startLifetime = engine::MinMaxCurve(lifeMin, lifeMax);
    s.main.startSize = size;
    s.main.startColor = c;
    s.trails.enabled = true;
    s.trails.lifetime = std::min(lifeMax, 0.25f);
    s.trails.minVertexDistance = 0.03f;
    s.trails.maxPoints = 10;
    s.trails.widthMultiplier = 0.5f;
    s.trails.colorOverTrail = detail::FadingTrail(c);
    s.colorOverLifetime.enabled = true;
    s.colorOverLifetime.color = engine::Gradient({{Color::White(), 0}, {Color(1, 0.6f, 0.3f), 1}}, {{1, 0}, {1, 0.6f}, {0, 1}});
}

void Glow(ParticleSystem& s, float size, Color c) {
    s.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    s.main.startLifetime = 0.12f;
    s.main.startSize = size;
    s.main.startColor = c;
    s.shape.radius = 0.005f;
    s.emission.rateOverTime = 30;
}

StageSystems BuildSystems(engine::World& world, engine::Transform* parent, int slot) {
    StageSystems out;
    const Color warm(1, 0.62f, 0.25f), hot(1, 0.85f, 0.55f), white(1, 0.95f, 0.85f);
    switch (slot) {
        case 0:  // botan: a swelling ball that sputters now and then
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.2f, warm); });
            out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                Sparks(s, 0.2f, 0.5f, 0.15f, 0.3f, 0.03f, hot);
            });
            out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
                Sparks(s, 0.4f, 0.8f, 0.08f, 0.15f, 0.02f, white);
            });
            break;
        case 1:  // matsuba: fast straight sparks whose ends split into branches
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.3f, warm); });
            out.sub = detail::MakeSystem(world, parent, "Sub", [&](ParticleSystem& s) {
                Sparks(s, 1.2f, 2.0f, 0.12f, 0.22f, 0.025f, white);
                s.emission.enabled = false;  // only the main sparks' deaths make it emit
                s.trails.lifetime = 0.08f;
            });
            out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                Sparks(s, 3.0f, 4.5f, 0.28f, 0.42f, 0.035f, hot);
                s.trails.lifetime = 0.12f;
                s.trails.widthMultiplier = 0.8f;
                s.subEmitters.AddSubEmitter(out.sub, engine::ParticleSystemSubEmitterType::Death,
                                            engine::InheritColor, 1.0f, 3);
            });
            out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
                Sparks(s, 3.0f, 3.8f, 0.3f, 0.4f, 0.03f, warm);
                s.trails.lifetime = 0.14f;
            });
            break;
        case 2:  // yanagi: long sparks thrown up and out that droop under gravity
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.28f, warm); });
            out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
                Sparks(s, 1.4f, 2.2f, 1.2f, 1.6f, 0.025f, warm);
                s.main.gravityModifier = 0.55f;
                s.shape.shapeType = engine::ParticleSystemShapeType::Cone;
                s.shape.rotation = {-90, 0, 0};
                s.shape.angle = 75;
                s.trails.lifetime = 0.5f;
                s.trails.maxPoints = 16;
                s.limitVelocityOverLifetime.enabled = true;
                s.limitVelocityOverLifetime.drag = 0.8f;
            });
            out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                Sparks(s, 1.0f, 1.6f, 0.4f, 0.6f, 0.025f, hot);
                s.main.gravityModifier = 0.25f;
            });
            break;
        case 3:  // chirigiku: small sparks, fewer and fewer, fading fast
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.24f, warm); });
            out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
                Sparks(s, 1.6f, 2.6f, 0.15f, 0.3f, 0.05f, hot);
                s.main.gravityModifier = 0.1f;
                s.trails.lifetime = 0.1f;
                s.trails.widthMultiplier = 0.6f;
                s.sizeOverLifetime.enabled = true;
                s.sizeOverLifetime.size = engine::MinMaxCurve(1, engine::AnimationCurve({{0, 1}, {1, 0.4f}}));
            });
            break;
        default:  // the end: the ball dims and a last spark or two falls
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.14f, warm); });
            out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
                Sparks(s, 0.2f, 0.5f, 0.2f, 0.4f, 0.015f, warm);
                s.main.gravityModifier = 0.3f;
            });
            break;
    }
    return out;
}

void SetRate(const engine::Ref<ParticleSystem>& system, float rate) {
    if (system) system->emission.rateOverTime = std::max(rate, 0.0f);
}

// The stage's play over its time: emission rates and the glow size follow the curve's value,
// the "Pattern" parameter picks the denser or the sparser of two emission patterns.
void ApplyStage(int slot, engine::GameObject& go, float v) {
    auto* group = go.GetComponent<game::SparklerParticleInfo>();
    if (!group) return;
    const int pattern = group->Animator_ ? std::clamp(group->Animator_->GetInteger("Pattern"), 0, 1) : 0;
    const float dense = pattern == 1 ? 1.5f : 1.0f;
    auto glowSize = [&](float size) {
        if (group->GlowParticleSystem_) group->GlowParticleSystem_->main.startSize = size;
    };
    switch (slot) {
        case 0:
            glowSize(0.18f + 0.26f * v);
            SetRate(group->MainParticleSystem_, (2 + 6 * v) * dense);
            SetRate(group->ShortParticleSystem_, (1 + 4 * v) * dense);
            break;
        case 1:
            glowSize(0.3f);
            SetRate(group->MainParticleSystem_, 55 * v * dense);
            SetRate(group->LongParticleSystem_, 5 * v * (pattern == 1 ? 2.0f : 1.0f));
            break;
        case 2:
            glowSize(0.28f);
            SetRate(group->LongParticleSystem_, 26 * v * dense);
            SetRate(group->MainParticleSystem_, 6 * v);
            break;
        case 3:
            glowSize(0.14f + 0.1f * v);
            SetRate(group->ShortParticleSystem_, 60 * v * dense);
            break;
        default:
            glowSize(0.14f * v);
            SetRate(group->ShortParticleSystem_, 3 * v);
            break;
    }
}

engine::AnimationCurve StageCurve(int slot) {
    switch (slot) {
        case 0: return engine::AnimationCurve({{0, 0}, {0.7f, 0.85f}, {1, 1}}, engine::CurveInterpolation::Smooth);
        case 1: return engine::AnimationCurve({{0, 0.5f}, {0.2f, 1}, {1, 1}});
        case 2: return engine::AnimationCurve({{0, 0.6f}, {0.15f, 1}, {0.85f, 1}, {1, 0.7f}});
        case 3: return engine::AnimationCurve({{0, 1}, {0.5f, 0.6f}, {1, 0.1f}});
        default: return engine::AnimationCurve({{0, 1}, {1, 0}});
    }
}

}  // namespace

engine::AnimatorControllerPtr StageAnimation(int slot) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Stage" + std::to_string(slot);
    controller->AddInt(game::SparklerParticleInfo::PATTERN, 0);
    controller->AddFloat(game::SparklerParticleInfo::SPEED, 1);
    engine::AnimatorState& state = controller->AddState("Stage", STAGE_LENGTHS[std::clamp(slot, 0, 4)], false);
    if (slot < 4) {
        state.AddEvent(0.8f, game::SparklerParticleInfo::HOOK_80);
    } else {
        // The group that ends a burn.
        state.AddEvent(0.98f, game::SparklerParticleInfo::HOOK_END);
    }
    state.AddEvent(1.0f, game::SparklerParticleInfo::HOOK_100);
    state.AddCurve(StageCurve(slot), [slot](engine::GameObject& go, float v) { ApplyStage(slot, go, v); });
    return controller;
}

namespace detail {

game::SparklerParticleInfo* BuildStageGroup(engine::World& world, engine::Transform* parent, int slot,
                                            game::SparklerController* controller) {
    engine::GameObject* go = world.CreateGameObject("Stage" + std::to_string(slot + 1), parent);
    engine::GameObject* particles = world.CreateGameObject("Particles", go->transform());
    StageSystems systems = BuildSystems(world, particles->transform(), slot);
    auto* group = go->AddComponent<game::SparklerParticleInfo>();
    group->SparklerController_ = controller;
    group->ParticleSystem_ = particles;
    group->Animator_ = go->AddComponent<engine::Animator>(StageAnimation(slot));
    group->MainParticleSystem_ = systems.main;
    group->LongParticleSystem_ = systems.longer;
    group->GlowParticleSystem_ = systems.glow;
    group->ShortParticleSystem_ = systems.shorter;
    group->SubParticleSystem_ = systems.sub;
    group->Reset();
    return group;
}

ParticleSystem* BuildBall(engine::World& world, engine::Transform* parent) {
    const Color orange(1, 0.5f, 0.15f), core(1, 0.93f, 0.7f);
    ParticleSystem* ball = MakeSystem(world, parent, "Center", [&](ParticleSystem& s) {
        Glow(s, 0.16f, orange);
        s.emission.rateOverTime = 40;
        s.main.playOnAwake = false;
    });
    MakeSystem(world, ball->transform(), "Core", [&](ParticleSystem& s) {
        Glow(s, 0.06f, core);
        s.main.playOnAwake = false;
    });
    return ball;
}

}  // namespace detail

}  // namespace scenes
