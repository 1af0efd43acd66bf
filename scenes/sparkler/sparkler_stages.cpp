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

// The glowing ball's size when fully grown.
constexpr float BALL_SIZE = 0.16f;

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
    return engine::Gradient({{color, 0}, {color * 0.6f + Color(0.4f, 0.1f, 0, 0), 1}},
                            {{color.a, 0}, {0, 1}});
}

void TrailedSparks(ParticleSystem& s, float speedMin, float speedMax, float lifeMin, float lifeMax,
                   float size, Color c) {
    s.main.startSpeed = engine::MinMaxCurve(speedMin, speedMax);
    s.main.startLifetime = engine::MinMaxCurve(lifeMin, lifeMax);
    s.main.startSize = size;
    s.main.startColor = c;
    s.trails.enabled = true;
    s.trails.lifetime = std::min(lifeMax, 0.25f);
    s.trails.minVertexDistance = 0.03f;
    s.trails.maxPoints = 10;
    s.trails.widthMultiplier = 0.5f;
    s.trails.colorOverTrail = FadingTrail(c);
    // White-hot at birth, cooling to amber as each spark dies.
    s.colorOverLifetime.enabled = true;
    s.colorOverLifetime.color = engine::Gradient({{Color::White(), 0}, {Color(1, 0.6f, 0.3f), 1}},
                                                 {{1, 0}, {1, 0.6f}, {0, 1}});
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

// How a system's particles are drawn: the soft glow around each, its hot core, the faint halo
// under trails.
void Look(ParticleSystem& s, float glowScale, float coreScale, float glowIntensity,
          float coreIntensity, float trailHalo = 0) {
    if (auto* r = s.renderer()) {
        r->glowScale = glowScale;
        r->coreScale = coreScale;
        r->glowIntensity = glowIntensity;
        r->coreIntensity = coreIntensity;
        r->trailHalo = trailHalo;
    }
}

void Sparks(ParticleSystem& s, float speedMin, float speedMax, float lifeMin, float lifeMax,
            float size, Color c) {
    detail::TrailedSparks(s, speedMin, speedMax, lifeMin, lifeMax, size, c);
    // Trails taper from the spark's head to a hair at the tail: sharp, not ribbons.
    s.trails.widthOverTrail = engine::MinMaxCurve(1, engine::AnimationCurve({{0, 1}, {1, 0.25f}}));
    Look(s, 2.0f, 0.6f, 0.45f, 1.3f);
}

// Sparks flung flat across the picture: every one reads at its full length.
void Flat(ParticleSystem& s) {
    s.shape.shapeType = engine::ParticleSystemShapeType::Circle;
    s.shape.radius = 0.03f;
}

// The halo a stage lays around the ball: wide, soft, a little hotter in the middle.
void Glow(ParticleSystem& s, float size, Color c) {
    s.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    // Few, longer-lived glow particles: big stamps are the costly ones.
    s.main.startLifetime = 0.2f;
    s.main.startSize = size;
    s.main.startColor = c;
    s.shape.radius = 0.005f;
    s.emission.rateOverTime = 12;
    Look(s, 2.0f, 0.5f, 0.38f, 0.3f);
}

StageSystems BuildSystems(engine::World& world, engine::Transform* parent, int slot) {
    StageSystems out;
    const Color warm(1, 0.62f, 0.25f), hot(1, 0.85f, 0.55f), white(1, 0.95f, 0.85f),
        ember(1, 0.38f, 0.12f);
    switch (slot) {
        case 0:  // botan: a molten ball that swells, trembles and spits a spark now and then
            out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) {
                Glow(s, 0.2f, ember);
                s.shape.radius = 0.012f;  // the ball trembles
            });
            out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                Sparks(s, 0.2f, 0.5f, 0.12f, 0.25f, 0.03f, hot);
                s.main.gravityModifier = 0.15f;
                s.trails.lifetime = 0.08f;
            });
            out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
                Sparks(s, 0.4f, 0.8f, 0.06f, 0.12f, 0.02f, white);
                s.trails.lifetime = 0.05f;
            });
            break;
        case 1:  // matsuba: sharp straight sparks that split into branches, which split again
            out.glow = detail::MakeSystem(world, parent, "Glow",
                                          [&](ParticleSystem& s) { Glow(s, 0.32f, warm); });
            {
                // The last, finest forks: hair-thin, gone in a blink.
                ParticleSystem* twig =
                    detail::MakeSystem(world, parent, "Twig", [&](ParticleSystem& s) {
                        Sparks(s, 0.6f, 1.2f, 0.04f, 0.09f, 0.014f, white);
                        Flat(s);
                        s.emission.enabled = false;
                        s.main.maxParticles = 300;
                        s.trails.enabled = false;  // specks: too short-lived for a streak to read
                        s.limitVelocityOverLifetime.enabled = true;
                        s.limitVelocityOverLifetime.drag = 3;
                    });
                // The crack where a spark splits: a brief white pop.
                ParticleSystem* pop =
                    detail::MakeSystem(world, parent, "Pop", [&](ParticleSystem& s) {
                        s.main.startLifetime = engine::MinMaxCurve(0.03f, 0.06f);
                        s.main.startSize = engine::MinMaxCurve(0.02f, 0.035f);
                        s.main.startColor = Color(1, 0.9f, 0.65f);
                        s.main.maxParticles = 120;
                        s.shape.enabled = false;
                        s.emission.enabled = false;
                        Look(s, 1.6f, 0.5f, 0.4f, 2.5f);
                    });
                out.sub = detail::MakeSystem(world, parent, "Sub", [&](ParticleSystem& s) {
                    Sparks(s, 0.9f, 1.7f, 0.08f, 0.16f, 0.022f, white);
                    Flat(s);
                    s.emission.enabled = false;  // only the main sparks' deaths make it emit
                    s.main.maxParticles = 500;
                    s.trails.lifetime = 0.08f;
                    s.trails.maxPoints = 6;
                    s.trails.minVertexDistance = 0.04f;
                    s.limitVelocityOverLifetime.enabled = true;
                    s.limitVelocityOverLifetime.drag = 2.5f;
                    Look(s, 2.0f, 0.7f, 0.5f, 1.8f);
                    s.subEmitters.AddSubEmitter(twig, engine::ParticleSystemSubEmitterType::Death,
                                                engine::InheritVelocity, 0.4f, 2);
                });
                out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                    Sparks(s, 2.4f, 3.6f, 0.22f, 0.34f, 0.034f, hot);
                    Flat(s);
                    s.main.maxParticles = 160;
                    s.trails.lifetime = 0.11f;
                    s.trails.widthMultiplier = 0.6f;
                    s.trails.minVertexDistance = 0.06f;  // straight: a few long segments do
                    s.limitVelocityOverLifetime.enabled = true;
                    s.limitVelocityOverLifetime.drag = 1.8f;
                    // Full brightness up to the split: the spark ends in its branches, not a fade.
                    s.colorOverLifetime.color = engine::Gradient(
                        {{Color::White(), 0}, {Color(1, 0.8f, 0.5f), 1}}, {{1, 0}, {1, 1}});
                    // Two to four branches fork on from where each spark dies, with a pop.
                    const int branch = engine::InheritVelocity;
                    s.subEmitters.AddSubEmitter(
                        out.sub, engine::ParticleSystemSubEmitterType::Death, branch, 1.0f, 2);
                    s.subEmitters.AddSubEmitter(
                        out.sub, engine::ParticleSystemSubEmitterType::Death, branch, 0.5f, 1);
                    s.subEmitters.AddSubEmitter(
                        out.sub, engine::ParticleSystemSubEmitterType::Death, branch, 0.5f, 1);
                    s.subEmitters.AddSubEmitter(pop, engine::ParticleSystemSubEmitterType::Death,
                                                engine::InheritNothing, 0.7f, 1);
                    Look(s, 2.0f, 0.7f, 0.5f, 1.6f);
                });
            }
            out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
                Sparks(s, 3.0f, 3.8f, 0.3f, 0.4f, 0.03f, warm);
                Flat(s);
                s.trails.lifetime = 0.14f;
            });
            break;
        case 2:  // yanagi: long soft sparks thrown up and out that droop under gravity
            out.glow = detail::MakeSystem(world, parent, "Glow",
                                          [&](ParticleSystem& s) { Glow(s, 0.28f, warm); });
            // Now and then a twig forks near its end and both halves droop on.
            out.sub = detail::MakeSystem(world, parent, "Sub", [&](ParticleSystem& s) {
                Sparks(s, 0.3f, 0.6f, 0.25f, 0.45f, 0.02f, warm);
                s.emission.enabled = false;
                s.main.gravityModifier = 0.5f;
                s.main.maxParticles = 120;
                s.trails.lifetime = 0.25f;
                s.limitVelocityOverLifetime.enabled = true;
                s.limitVelocityOverLifetime.drag = 0.8f;
                Look(s, 2.0f, 0.6f, 0.4f, 1.1f);
            });
            out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
                Sparks(s, 1.4f, 2.3f, 1.2f, 1.7f, 0.025f, warm);
                // The twigs take the look's colours rather than the dying spark's: at its death
                // that spark has faded out, and a twig inheriting it would never show.
                s.subEmitters.AddSubEmitter(out.sub, engine::ParticleSystemSubEmitterType::Death,
                                            engine::InheritVelocity, 0.2f, 2);
                s.main.gravityModifier = 0.55f;
                s.shape.shapeType = engine::ParticleSystemShapeType::Cone;
                s.shape.rotation = {-90, 0, 0};
                s.shape.angle = 75;
                s.trails.lifetime = 0.45f;
                s.trails.maxPoints = 14;
                s.trails.minVertexDistance = 0.04f;
                s.trails.widthMultiplier = 0.9f;
                // Air holds the twigs back: they sink slowly instead of falling.
                s.limitVelocityOverLifetime.enabled = true;
                s.limitVelocityOverLifetime.drag = 1.0f;
                Look(s, 2.0f, 0.6f, 0.4f, 1.1f);
            });
            out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
                Sparks(s, 1.0f, 1.6f, 0.4f, 0.6f, 0.025f, hot);
                s.main.gravityModifier = 0.25f;
            });
            break;
        case 3:  // chirigiku: small sparks, fewer and fewer, fading fast
            out.glow = detail::MakeSystem(world, parent, "Glow",
                                          [&](ParticleSystem& s) { Glow(s, 0.24f, warm); });
            out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
                Sparks(s, 1.6f, 2.6f, 0.15f, 0.3f, 0.05f, hot);
                s.main.gravityModifier = 0.1f;
                s.trails.lifetime = 0.1f;
                s.trails.widthMultiplier = 0.6f;
                s.sizeOverLifetime.enabled = true;
                s.sizeOverLifetime.size =
                    engine::MinMaxCurve(1, engine::AnimationCurve({{0, 1}, {1, 0.4f}}));
            });
            break;
        default:  // the end: the ball dims and a last spark or two falls
            out.glow = detail::MakeSystem(world, parent, "Glow",
                                          [&](ParticleSystem& s) { Glow(s, 0.14f, ember); });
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
// the "Pattern" parameter picks the denser or the sparser of two emission patterns. The ball
// itself swells through botan and shrinks as the burn runs out.
void ApplyStage(int slot, engine::GameObject& go, float v) {
    auto* group = go.GetComponent<game::SparklerParticleInfo>();
    if (!group) return;
    const int pattern =
        group->Animator_ ? std::clamp(group->Animator_->GetInteger("Pattern"), 0, 1) : 0;
    const float dense = pattern == 1 ? 1.5f : 1.0f;
    auto glowSize = [&](float size) {
        if (group->GlowParticleSystem_) group->GlowParticleSystem_->main.startSize = size;
    };
    auto ballSize = [&](float scale) {
        if (!group->SparklerController_) return;
        const auto& ball = group->SparklerController_->CenterSparkler;
        if (ball) ball->main.startSize = BALL_SIZE * scale;
    };
    switch (slot) {
        case 0:
            glowSize(0.18f + 0.3f * v);
            ballSize(0.6f + 0.4f * v);
            SetRate(group->MainParticleSystem_, (2 + 6 * v) * dense);
            SetRate(group->ShortParticleSystem_, (1 + 4 * v) * dense);
            break;
        case 1:
            glowSize(0.32f);
            ballSize(1);
            SetRate(group->MainParticleSystem_, 100 * v * dense);
            SetRate(group->LongParticleSystem_, 5 * v * (pattern == 1 ? 2.0f : 1.0f));
            break;
        case 2:
            glowSize(0.28f);
            ballSize(0.95f);
            SetRate(group->LongParticleSystem_, 28 * v * dense);
            SetRate(group->MainParticleSystem_, 6 * v);
            break;
        case 3:
            glowSize(0.14f + 0.1f * v);
            ballSize(0.6f + 0.3f * v);
            SetRate(group->ShortParticleSystem_, 60 * v * dense);
            break;
        default:
            glowSize(0.14f * v);
            ballSize(0.2f + 0.4f * v);
            SetRate(group->ShortParticleSystem_, 3 * v);
            break;
    }
}

engine::AnimationCurve StageCurve(int slot) {
    switch (slot) {
        case 0:
            return engine::AnimationCurve({{0, 0}, {0.7f, 0.85f}, {1, 1}},
                                          engine::CurveInterpolation::Smooth);
        case 1:
            return engine::AnimationCurve({{0, 0.5f}, {0.2f, 1}, {1, 1}});
        case 2:
            return engine::AnimationCurve({{0, 0.6f}, {0.15f, 1}, {0.85f, 1}, {1, 0.7f}});
        case 3:
            return engine::AnimationCurve({{0, 1}, {0.5f, 0.6f}, {1, 0.1f}});
        default:
            return engine::AnimationCurve({{0, 1}, {1, 0}});
    }
}

}  // namespace

engine::AnimatorControllerPtr StageAnimation(int slot) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Stage" + std::to_string(slot);
    controller->AddInt(game::SparklerParticleInfo::PATTERN, 0);
    controller->AddFloat(game::SparklerParticleInfo::SPEED, 1);
    engine::AnimatorState& state =
        controller->AddState("Stage", STAGE_LENGTHS[std::clamp(slot, 0, 4)], false);
    if (slot < 4) {
        state.AddEvent(0.8f, game::SparklerParticleInfo::HOOK_80);
    } else {
        // The group that ends a burn.
        state.AddEvent(0.98f, game::SparklerParticleInfo::HOOK_END);
    }
    state.AddEvent(1.0f, game::SparklerParticleInfo::HOOK_100);
    state.AddCurve(StageCurve(slot),
                   [slot](engine::GameObject& go, float v) { ApplyStage(slot, go, v); });
    return controller;
}

namespace detail {

game::SparklerParticleInfo* BuildStageGroup(engine::World& world, engine::Transform* parent,
                                            int slot, game::SparklerController* controller) {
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
    // Molten orange-red with a white-hot middle that trembles inside it.
    const Color orange(1, 0.42f, 0.1f), core(1, 0.95f, 0.78f);
    ParticleSystem* ball = MakeSystem(world, parent, "Center", [&](ParticleSystem& s) {
        Glow(s, BALL_SIZE, orange);
        s.emission.rateOverTime = 20;
        s.main.playOnAwake = false;
        Look(s, 1.8f, 0.55f, 0.65f, 1.1f);
    });
    MakeSystem(world, ball->transform(), "Core", [&](ParticleSystem& s) {
        Glow(s, 0.06f, core);
        s.shape.radius = 0.01f;
        s.main.playOnAwake = false;
        Look(s, 1.6f, 0.6f, 0.9f, 2.4f);
    });
    return ball;
}

}  // namespace detail

}  // namespace scenes
