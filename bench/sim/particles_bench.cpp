// 20 sparklers in their busiest stage: every frame simulates and draws their particle
// systems (trailed sparks that branch when they die, short sparks and a glowing ball) at
// 540x960 through the real camera and render system.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

using namespace engine;

namespace {

// Holds one colour from start to end while alpha falls from 1 to 0, so whatever it colours fades
// out without changing hue.
Gradient Fade(Color c) {
    return Gradient({{c, 0}, {c, 1}}, {{1, 0}, {0, 1}});
}

// Sets up what the spark systems share and returns the component so that a caller can override
// settings afterwards, as the glow does. `life` and `speed` are upper bounds: a life of 0.45 gives
// lifetimes from 0.27 to 0.45.
ParticleSystem* Sparks(World& w, Transform* parent, const char* name, float rate, float life,
                       float speed, bool trail) {
    auto* ps = w.CreateGameObject(name, parent)->AddComponent<ParticleSystem>();
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->main.startLifetime = MinMaxCurve(life * 0.6f, life);
    ps->main.startSpeed = MinMaxCurve(speed * 0.5f, speed);
    ps->main.startSize = MinMaxCurve(0.02f, 0.05f);
    ps->main.startColor = Color(1, 0.75f, 0.35f, 1);
    ps->main.gravityModifier = 0.2f;
    // Main sparks at density 2 emit 180 a second and live at most 0.45 seconds, so about 81 are
    // alive at most and this cap stays out of the way.
    ps->main.maxParticles = 400;
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->shape.radius = 0.05f;
    ps->emission.rateOverTime = rate;
    ps->limitVelocityOverLifetime.enabled = true;
    ps->limitVelocityOverLifetime.drag = 1.5f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color = Fade(Color::White());
    if (trail) {
        ps->trails.enabled = true;
        ps->trails.lifetime = 0.08f;
        ps->trails.maxPoints = 8;
        ps->trails.minVertexDistance = 0.03f;
        ps->trails.widthOverTrail = MinMaxCurve(1, AnimationCurve::Linear(0, 1, 1, 0));
        ps->trails.colorOverTrail = Fade(Color(1, 0.6f, 0.2f, 1));
    }
    return ps;
}

void BuildSparkler(World& w, float x, float y, float density) {
    GameObject* root = w.CreateGameObject("Sparkler");
    root->transform()->localPosition = {x, y, 0};
    auto* center = Sparks(w, root->transform(), "Glow", 0, 1, 0, false);
    // The glow overrides values Sparks gave it, including the rate of 0 passed in: 20 a second
    // living 0.2 seconds keeps about 4 particles overlapping, so the ball does not blink.
    center->shape.enabled = false;
    center->main.startSize = 0.35f;
    center->main.startSpeed = 0;
    center->main.startLifetime = 0.2f;
    center->emission.rateOverTime = 20;
    center->colorOverLifetime.enabled = false;
    auto* main = Sparks(w, root->transform(), "Main", 90 * density, 0.45f, 3.5f, true);
    auto* branch = Sparks(w, main->transform(), "Sub", 0, 0.18f, 2.0f, true);
    // Branch sparks come only from dying main sparks, so their own emission is off; density
    // reaches them through the number of main sparks that die.
    branch->emission.enabled = false;
    main->subEmitters.AddSubEmitter(branch, ParticleSystemSubEmitterType::Death, InheritColor, 0.8f,
                                    4);
    Sparks(w, root->transform(), "Short", 70 * density, 0.2f, 1.5f, true);
}

struct Scene {
    // A fixed seed instead of a random one keeps the particle sequence the same from run to run.
    World world{WorldOptions{42, false}};
    explicit Scene(int sparklers = 20, float density = 1) {
        Log::SetEcho(false);
        RenderSystem::Install(world);
        GameObject* cam = world.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->localPosition = {0, 0, -10};
        cam->AddComponent<Camera>();
        // Fills rows of four: index 19 is column 3, row 4, at x 2.15 and y 3.6.
        for (int i = 0; i < sparklers; ++i)
            BuildSparkler(world, -2.2f + (i % 4) * 1.45f, -3.6f + (i / 4) * 1.8f, density);
        // 120 frames are 2 seconds, more than four of the longest 0.45 second lifetimes.
        for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60);  // into the steady state
    }
    int Particles() const {
        int n = 0;
        for (auto* ps : world.FindObjectsOfType<ParticleSystem>()) n += ps->particleCount();
        return n;
    }
};

// Argument: spark density in percent of a plain busy stage (200: twice the sparks).
void BM_TwentySparklersFrame(benchmark::State& state) {
    Scene scene(20, static_cast<float>(state.range(0)) / 100);
    for (auto _ : state) scene.world.Frame(1.0f / 60);
    state.counters["particles"] = scene.Particles();
}
BENCHMARK(BM_TwentySparklersFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_TwentySparklersSimulateOnly(benchmark::State& state) {
    Scene scene;
    auto* manager = ParticleSystemManager::Of(scene.world);
    // Steps the particle manager directly instead of running a world frame, on the same default
    // scene as the 100 percent case, so the gap between the two is drawing and the rest of the
    // frame.
    for (auto _ : state) manager->Step(1.0f / 60);
    state.counters["particles"] = scene.Particles();
}
BENCHMARK(BM_TwentySparklersSimulateOnly)->Unit(benchmark::kMillisecond);

// The camera alone: what the frame costs without particles.
void BM_EmptyCameraFrame(benchmark::State& state) {
    Scene scene(0);
    for (auto _ : state) scene.world.Frame(1.0f / 60);
}
BENCHMARK(BM_EmptyCameraFrame)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
