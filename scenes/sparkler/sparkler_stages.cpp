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
#include "scenes/sparkler/stage_row.h"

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

// The stages' palette.
constexpr Color WARM(1, 0.62f, 0.25f), HOT(1, 0.85f, 0.55f), WHITE(1, 0.95f, 0.85f),
    EMBER(1, 0.38f, 0.12f);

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

// Botan: a molten ball that swells, trembles and spits a spark now and then.
StageSystems BuildBotan(engine::World& world, engine::Transform* parent) {
    StageSystems out;
    out.glow = detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) {
        Glow(s, 0.2f, EMBER);
        s.shape.radius = 0.012f;  // the ball trembles
    });
    out.main = detail::MakeSystem(world, parent, "Main", [&](ParticleSystem& s) {
        Sparks(s, 0.2f, 0.5f, 0.12f, 0.25f, 0.03f, HOT);
        s.main.gravityModifier = 0.15f;
        s.trails.lifetime = 0.08f;
    });
    out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
        Sparks(s, 0.4f, 0.8f, 0.06f, 0.12f, 0.02f, WHITE);
        s.trails.lifetime = 0.05f;
    });
    return out;
}

// Matsuba: sharp straight sparks that split into branches, which split again.
StageSystems BuildMatsuba(engine::World& world, engine::Transform* parent) {
    StageSystems out;
    out.glow =
        detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.32f, WARM); });
    // The last, finest forks: hair-thin, gone in a blink.
    ParticleSystem* twig = detail::MakeSystem(world, parent, "Twig", [&](ParticleSystem& s) {
        Sparks(s, 0.6f, 1.2f, 0.04f, 0.09f, 0.014f, WHITE);
        Flat(s);
        s.emission.enabled = false;
        s.main.maxParticles = 300;
        s.trails.enabled = false;  // specks: too short-lived for a streak to read
        s.limitVelocityOverLifetime.enabled = true;
        s.limitVelocityOverLifetime.drag = 3;
    });
    // The crack where a spark splits: a brief white pop.
    ParticleSystem* pop = detail::MakeSystem(world, parent, "Pop", [&](ParticleSystem& s) {
        s.main.startLifetime = engine::MinMaxCurve(0.03f, 0.06f);
        s.main.startSize = engine::MinMaxCurve(0.02f, 0.035f);
        s.main.startColor = Color(1, 0.9f, 0.65f);
        s.main.maxParticles = 120;
        s.shape.enabled = false;
        s.emission.enabled = false;
        Look(s, 1.6f, 0.5f, 0.4f, 2.5f);
    });
    out.sub = detail::MakeSystem(world, parent, "Sub", [&](ParticleSystem& s) {
        Sparks(s, 0.9f, 1.7f, 0.08f, 0.16f, 0.022f, WHITE);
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
        Sparks(s, 2.4f, 3.6f, 0.22f, 0.34f, 0.034f, HOT);
        Flat(s);
        s.main.maxParticles = 160;
        s.trails.lifetime = 0.11f;
        s.trails.widthMultiplier = 0.6f;
        s.trails.minVertexDistance = 0.06f;  // straight: a few long segments do
        s.limitVelocityOverLifetime.enabled = true;
        s.limitVelocityOverLifetime.drag = 1.8f;
        // Full brightness up to the split: the spark ends in its branches, not a fade.
        s.colorOverLifetime.color =
            engine::Gradient({{Color::White(), 0}, {Color(1, 0.8f, 0.5f), 1}}, {{1, 0}, {1, 1}});
        // Two to four branches fork on from where each spark dies, with a pop.
        const int branch = engine::InheritVelocity;
        s.subEmitters.AddSubEmitter(out.sub, engine::ParticleSystemSubEmitterType::Death, branch,
                                    1.0f, 2);
        s.subEmitters.AddSubEmitter(out.sub, engine::ParticleSystemSubEmitterType::Death, branch,
                                    0.5f, 1);
        s.subEmitters.AddSubEmitter(out.sub, engine::ParticleSystemSubEmitterType::Death, branch,
                                    0.5f, 1);
        s.subEmitters.AddSubEmitter(pop, engine::ParticleSystemSubEmitterType::Death,
                                    engine::InheritNothing, 0.7f, 1);
        Look(s, 2.0f, 0.7f, 0.5f, 1.6f);
    });
    out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
        Sparks(s, 3.0f, 3.8f, 0.3f, 0.4f, 0.03f, WARM);
        Flat(s);
        s.trails.lifetime = 0.14f;
    });
    return out;
}

// Yanagi: long soft sparks thrown up and out that droop under gravity.
StageSystems BuildYanagi(engine::World& world, engine::Transform* parent) {
    StageSystems out;
    out.glow =
        detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.28f, WARM); });
    // Now and then a twig forks near its end and both halves droop on.
    out.sub = detail::MakeSystem(world, parent, "Sub", [&](ParticleSystem& s) {
        Sparks(s, 0.3f, 0.6f, 0.25f, 0.45f, 0.02f, WARM);
        s.emission.enabled = false;
        s.main.gravityModifier = 0.5f;
        s.main.maxParticles = 120;
        s.trails.lifetime = 0.25f;
        s.limitVelocityOverLifetime.enabled = true;
        s.limitVelocityOverLifetime.drag = 0.8f;
        Look(s, 2.0f, 0.6f, 0.4f, 1.1f);
    });
    out.longer = detail::MakeSystem(world, parent, "Long", [&](ParticleSystem& s) {
        Sparks(s, 1.4f, 2.3f, 1.2f, 1.7f, 0.025f, WARM);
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
        Sparks(s, 1.0f, 1.6f, 0.4f, 0.6f, 0.025f, HOT);
        s.main.gravityModifier = 0.25f;
    });
    return out;
}

// Chirigiku: small sparks, fewer and fewer, fading fast.
StageSystems BuildChirigiku(engine::World& world, engine::Transform* parent) {
    StageSystems out;
    out.glow =
        detail::MakeSystem(world, parent, "Glow", [&](ParticleSystem& s) { Glow(s, 0.24f, WARM); });
    out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
        Sparks(s, 1.6f, 2.6f, 0.15f, 0.3f, 0.05f, HOT);
        s.main.gravityModifier = 0.1f;
        s.trails.lifetime = 0.1f;
        s.trails.widthMultiplier = 0.6f;
        s.sizeOverLifetime.enabled = true;
        s.sizeOverLifetime.size =
            engine::MinMaxCurve(1, engine::AnimationCurve({{0, 1}, {1, 0.4f}}));
    });
    return out;
}

// The end: the ball dims and a last spark or two falls.
StageSystems BuildEnd(engine::World& world, engine::Transform* parent) {
    StageSystems out;
    out.glow = detail::MakeSystem(world, parent, "Glow",
                                  [&](ParticleSystem& s) { Glow(s, 0.14f, EMBER); });
    out.shorter = detail::MakeSystem(world, parent, "Short", [&](ParticleSystem& s) {
        Sparks(s, 0.2f, 0.5f, 0.2f, 0.4f, 0.015f, WARM);
        s.main.gravityModifier = 0.3f;
    });
    return out;
}

void SetRate(const engine::Ref<ParticleSystem>& system, float rate) {
    if (system) system->emission.rateOverTime = std::max(rate, 0.0f);
}

// What a stage's curve value drives: the group's emission rates, its glow and the ball. The
// "Pattern" parameter picks the denser or the sparser of two emission patterns.
struct StageDrive {
    game::SparklerParticleInfo& group;
    int pattern = 0;
    float dense = 1;  // the denser pattern's factor on the rates

    void GlowSize(float size) const {
        if (group.GlowParticleSystem_) group.GlowParticleSystem_->main.startSize = size;
    }
    // The ball itself swells through botan and shrinks as the burn runs out.
    void BallSize(float scale) const {
        if (!group.SparklerController_) return;
        const auto& ball = group.SparklerController_->CenterSparkler;
        if (ball) ball->main.startSize = BALL_SIZE * scale;
    }
};

// A stage group's own parts: its particle systems and how the curve's value plays them.
struct SparklerStageParts {
    StageSystems (*build)(engine::World& world, engine::Transform* parent);
    void (*drive)(const StageDrive& d, float v);
};

// Each stage hands over at 80 %, so a whole burn lasts 0.8 x (10 + 15 + 15 + 15) + 3 = 47 s.
constexpr StageTable<SparklerStageParts> STAGES = {{
    {"botan",
     10,
     [] {
         return engine::AnimationCurve({{0, 0}, {0.7f, 0.85f}, {1, 1}},
                                       engine::CurveInterpolation::Smooth);
     },
     {BuildBotan,
      [](const StageDrive& d, float v) {
          d.GlowSize(0.18f + 0.3f * v);
          d.BallSize(0.6f + 0.4f * v);
          SetRate(d.group.MainParticleSystem_, (2 + 6 * v) * d.dense);
          SetRate(d.group.ShortParticleSystem_, (1 + 4 * v) * d.dense);
      }}},
    {"matsuba",
     15,
     [] {
         return engine::AnimationCurve({{0, 0.5f}, {0.2f, 1}, {1, 1}});
     },
     {BuildMatsuba,
      [](const StageDrive& d, float v) {
          d.GlowSize(0.32f);
          d.BallSize(1);
          SetRate(d.group.MainParticleSystem_, 100 * v * d.dense);
          SetRate(d.group.LongParticleSystem_, 5 * v * (d.pattern == 1 ? 2.0f : 1.0f));
      }}},
    {"yanagi",
     15,
     [] {
         return engine::AnimationCurve({{0, 0.6f}, {0.15f, 1}, {0.85f, 1}, {1, 0.7f}});
     },
     {BuildYanagi,
      [](const StageDrive& d, float v) {
          d.GlowSize(0.28f);
          d.BallSize(0.95f);
          SetRate(d.group.LongParticleSystem_, 28 * v * d.dense);
          SetRate(d.group.MainParticleSystem_, 6 * v);
      }}},
    {"chirigiku",
     15,
     [] {
         return engine::AnimationCurve({{0, 1}, {0.5f, 0.6f}, {1, 0.1f}});
     },
     {BuildChirigiku,
      [](const StageDrive& d, float v) {
          d.GlowSize(0.14f + 0.1f * v);
          d.BallSize(0.6f + 0.3f * v);
          SetRate(d.group.ShortParticleSystem_, 60 * v * d.dense);
      }}},
    {"end",
     3,
     [] {
         return engine::AnimationCurve({{0, 1}, {1, 0}});
     },
     {BuildEnd,
      [](const StageDrive& d, float v) {
          d.GlowSize(0.14f * v);
          d.BallSize(0.2f + 0.4f * v);
          SetRate(d.group.ShortParticleSystem_, 3 * v);
      }}},
}};

// The stage's play over its time: the row's drive with the group's current pattern.
void ApplyStage(int slot, engine::GameObject& go, float v) {
    auto* group = go.GetComponent<game::SparklerParticleInfo>();
    if (!group) return;
    const int pattern =
        group->Animator_ ? std::clamp(group->Animator_->GetInteger("Pattern"), 0, 1) : 0;
    RowOf(STAGES, slot).parts.drive({*group, pattern, pattern == 1 ? 1.5f : 1.0f}, v);
}

}  // namespace

float StageLength(int slot) {
    return RowOf(STAGES, slot).length;
}

engine::AnimatorControllerPtr StageAnimation(int slot) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Stage" + std::to_string(slot);
    controller->AddInt(game::SparklerParticleInfo::PATTERN, 0);
    controller->AddFloat(game::SparklerParticleInfo::SPEED, 1);
    engine::AnimatorState& state = controller->AddState("Stage", RowOf(STAGES, slot).length, false);
    if (slot < 4) {
        state.AddEvent(0.8f, game::SparklerParticleInfo::HOOK_80);
    } else {
        // The group that ends a burn.
        state.AddEvent(0.98f, game::SparklerParticleInfo::HOOK_END);
    }
    state.AddEvent(1.0f, game::SparklerParticleInfo::HOOK_100);
    state.AddCurve(RowOf(STAGES, slot).curve(),
                   [slot](engine::GameObject& go, float v) { ApplyStage(slot, go, v); });
    return controller;
}

namespace detail {

game::SparklerParticleInfo* BuildStageGroup(engine::World& world, engine::Transform* parent,
                                            int slot, game::SparklerController* controller) {
    engine::GameObject* go = world.CreateGameObject("Stage" + std::to_string(slot + 1), parent);
    engine::GameObject* particles = world.CreateGameObject("Particles", go->transform());
    StageSystems systems = RowOf(STAGES, slot).parts.build(world, particles->transform());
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
