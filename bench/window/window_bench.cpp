// A windowed frame: the room with 20 burning sparklers simulated and drawn into the 540x960
// framebuffer, then uploaded and presented in a real SDL window (vsync off, so the wait for
// the display is not counted). Goal: at most 8 ms per frame on one core. Without a display
// it falls back to SDL's offscreen driver (present then costs what the upload costs).
// Counters split each frame: draw_ms (simulating and drawing the world), upload_ms (the
// framebuffer into the texture or the window's pixels), present_ms (showing it), all wall time.
// The frame benchmarks use the window's own choice of presenter; BM_Present/<name> measures each
// way of presenting this display offers.
// Run under a display, on one core:
//   xvfb-run -a -s "-screen 0 540x960x24" taskset -c 6 build/window-rel/bench/window/bench_window

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/window/sdl_window.h"
#include "game/services/scene_names.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/offline_room_client.h"
#include "scenes/room/room_scene.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kPlayers = 20;

// The room with 20 sparklers spread over the screen, lit and held in `stage`.
struct WindowedRoom {
    explicit WindowedRoom(int stage, std::string presenter = "") {
        engine::Log::SetEcho(false);
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        scenes::RegisterRoomScene(world);
        world.LoadScene(std::string(game::SceneNames::Room));
        engine::window::WindowOptions options;
        options.vsync = false;
        options.presenter = std::move(presenter);
        window = std::make_unique<engine::window::SdlWindow>(options);
        opened = window->Open(world);
        for (int i = 0; i < 10; ++i) world.Frame(kDt);
        auto* client = world.GetService<net::IRoomClient>();
        for (int i = static_cast<int>(Sparklers().size()); i < kPlayers; ++i)
            client->Instantiate(scenes::ROOM_SPARKLER_PREFAB, {0, -0.5f, 0}, {});
        world.Frame(kDt);
        auto sparklers = Sparklers();
        for (int i = 0; i < static_cast<int>(sparklers.size()); ++i) {
            auto* s = sparklers[i];
            s->transform()->SetPosition({-2.5f + 5.0f * i / (kPlayers - 1), -0.8f + 0.5f * (i % 3),
                                         scenes::RoomLayout::SPAWN.z});
            s->DropSparklerValueApp = 1e9f;  // placed by hand, never dropped
        }
        world.Frame(kDt);
        for (auto* s : sparklers) {
            s->Fire();
            for (int k = 1; k < stage; ++k) s->FireNext();
        }
        for (int i = 0; i < 120; ++i) Frame();
        for (auto* s : sparklers)
            for (auto& group : s->StateSparklers)
                if (group && group->Animator_) group->Animator_->speed = 0;
    }
    std::vector<game::SparklerController*> Sparklers() {
        return world.FindObjectsOfType<game::SparklerController>();
    }
    void Frame() {
        window->PumpEvents();
        const auto start = std::chrono::steady_clock::now();
        world.Frame(kDt);
        draw += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        window->Present(kDt);
        Count();
    }
    void Count() {
        upload += window->LastTimes().upload;
        present += window->LastTimes().present;
        ++frames;
    }
    void Report(benchmark::State& state) {
        state.SetLabel(window->PresenterName());
        if (frames == 0) return;
        state.counters["draw_ms"] = draw / frames;
        state.counters["upload_ms"] = upload / frames;
        state.counters["present_ms"] = present / frames;
    }
    void ResetCounts() { draw = upload = present = 0, frames = 0; }

    engine::World world{engine::WorldOptions{.seed = 3, .randomSeed = false}};
    std::unique_ptr<engine::window::SdlWindow> window;
    bool opened = false;
    double draw = 0, upload = 0, present = 0;
    long frames = 0;
};

void BM_WindowedRoomFrame(benchmark::State& state) {
    WindowedRoom room(static_cast<int>(state.range(0)));
    if (!room.opened) return state.SkipWithError("no window could be opened");
    room.ResetCounts();
    for (auto _ : state) room.Frame();
    state.counters["players"] = static_cast<double>(room.Sparklers().size());
    room.Report(state);
}
BENCHMARK(BM_WindowedRoomFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The window's own share, upload and present with nothing drawn, for each way of presenting:
// the window's choice, its own pixels, and SDL's renderers (skipped where this display has none).
const std::vector<std::string> kPresenters = {"", "surface", "opengl", "opengles2", "software"};

void BM_Present(benchmark::State& state) {
    const std::string& want = kPresenters[static_cast<size_t>(state.range(0))];
    WindowedRoom room(2, want);
    if (!room.opened) return state.SkipWithError("no window could be opened");
    const std::string& got = room.window->PresenterName();
    if (!want.empty() && got.rfind(want, 0) != 0)
        return state.SkipWithError(("no " + want + " here").c_str());
    room.ResetCounts();
    for (auto _ : state) {
        room.window->PumpEvents();
        room.window->Present(kDt);
        room.Count();
    }
    room.Report(state);
}
BENCHMARK(BM_Present)
    ->DenseRange(0, static_cast<int>(kPresenters.size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
