// A windowed frame: the room with 20 burning sparklers simulated and drawn into the 540x960
// framebuffer, then uploaded and presented in a real SDL window (vsync off, so the wait for
// the display is not counted). Goal: at most 8 ms per frame on one core. Without a display
// it falls back to SDL's offscreen driver (present then costs what the upload costs).
// Run under a display, e.g. xvfb-run -s "-screen 0 540x960x24" build/release/bench/window/bench_window

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/window/sdl_window.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/offline_room_client.h"
#include "scenes/room/room_scene.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kPlayers = 20;

// The room with 20 sparklers spread over the screen, lit and held in `stage`.
struct WindowedRoom {
    explicit WindowedRoom(int stage) {
        engine::Log::SetEcho(false);
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        scenes::RegisterRoomScene(world);
        world.LoadScene(scenes::ROOM_SCENE_NAME);
        engine::window::WindowOptions options;
        options.vsync = false;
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
            s->transform()->SetPosition(
                {-2.5f + 5.0f * i / (kPlayers - 1), -0.8f + 0.5f * (i % 3), scenes::RoomLayout::SPAWN.z});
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
    std::vector<game::SparklerController*> Sparklers() { return world.FindObjectsOfType<game::SparklerController>(); }
    void Frame() {
        window->PumpEvents();
        world.Frame(kDt);
        window->Present(kDt);
    }

    engine::World world{engine::WorldOptions{.seed = 3, .randomSeed = false}};
    std::unique_ptr<engine::window::SdlWindow> window;
    bool opened = false;
};

void BM_WindowedRoomFrame(benchmark::State& state) {
    WindowedRoom room(static_cast<int>(state.range(0)));
    if (!room.opened) return state.SkipWithError("no window could be opened");
    for (auto _ : state) room.Frame();
    state.counters["players"] = static_cast<double>(room.Sparklers().size());
}
BENCHMARK(BM_WindowedRoomFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The window's own share: upload of the framebuffer and present, nothing drawn.
void BM_PresentOnly(benchmark::State& state) {
    WindowedRoom room(2);
    if (!room.opened) return state.SkipWithError("no window could be opened");
    for (auto _ : state) {
        room.window->PumpEvents();
        room.window->Present(kDt);
    }
}
BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
