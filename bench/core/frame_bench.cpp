// One frame of a busy world: 1,000 objects with three components each and 1,000 running tweens.
// Goal: under 0.3 ms per frame on one core.

#include <benchmark/benchmark.h>

#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;
    void Update() override { angle += 90 * engine::Time::deltaTime(); }
};

class Mover : public engine::Component {
public:
    void Update() override { transform()->Translate({0.01f, 0, 0}); }
};

class Counter : public engine::Component {
public:
    int frames = 0;
    void LateUpdate() override { ++frames; }
};

void BM_WorldFrame(benchmark::State& state) {
    engine::World world;
    std::vector<float> values(1000);
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject* go = world.CreateGameObject("o" + std::to_string(i));
        go->AddComponent<Spinner>();
        go->AddComponent<Mover>();
        go->AddComponent<Counter>();
    }
    for (int i = 0; i < 1000; ++i) {
        float* v = &values[i];
        world.Tweens()
            .To([v] { return *v; }, [v](float x) { *v = x; }, 1,
                1e9f)  // runs for the whole benchmark
            .SetLoops(-1);
    }
    world.Frame(1.0f / 60);
    for (auto _ : state) world.Frame(1.0f / 60);
}
// The time per iteration is the time per frame, in nanoseconds.
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
