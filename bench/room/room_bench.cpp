// The room scene headless: one frame (network poll, physics, animators, 20 burning sparklers'
// particles, the software rendering of the room and its overlay at 540x960) per iteration,
// with every sparkler held in one stage; and the cost of one automatic picture against one
// memcpy of the frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "net/client/offline_room_client.h"
#include "scenes/room/room_scene.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kSparklers = 20;

// A room with 20 sparklers of the local player, lit and advanced to `stage`, their stage
// animations then held so the stage lasts.
struct Room {
    explicit Room(int stage) {
        engine::Log::SetEcho(false);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        scenes::RegisterRoomScene(world);
        world.LoadScene(std::string(game::SceneNames::Room));
        for (int i = 0; i < 10; ++i) world.Frame(kDt);
        auto* client = world.GetService<net::IRoomClient>();
        for (int i = static_cast<int>(Sparklers().size()); i < kSparklers; ++i)
            client->Instantiate(scenes::ROOM_SPARKLER_PREFAB, {0, -0.5f, 0}, {});
        world.Frame(kDt);
        auto sparklers = Sparklers();
        for (int i = 0; i < static_cast<int>(sparklers.size()); ++i) {
            auto* s = sparklers[i];
            s->transform()->SetPosition({-2.5f + 5.0f * i / (kSparklers - 1),
                                         -0.8f + 0.5f * (i % 3), scenes::RoomLayout::SPAWN.z});
            s->DropSparklerValueApp = 1e9f;  // placed by hand, not dropped
        }
        world.Frame(kDt);
        for (auto* s : sparklers) {
            s->Fire();
            for (int k = 1; k < stage; ++k) s->FireNext();
        }
        // Let the stage fill the air, then hold every stage animation where it is.
        for (int i = 0; i < 120; ++i) world.Frame(kDt);
        for (auto* s : sparklers)
            for (auto& group : s->StateSparklers)
                if (group && group->Animator_) group->Animator_->speed = 0;
        if (auto* m = sparklers.empty() ? nullptr : sparklers[0]->Animator_.get()) (void)m;
    }
    std::vector<game::SparklerController*> Sparklers() {
        return world.FindObjectsOfType<game::SparklerController>();
    }

    engine::World world{engine::WorldOptions{.seed = 3, .randomSeed = false}};
};

void BM_RoomFrame(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    int burning = 0;
    for (auto* s : room.Sparklers()) burning += s->IsBurning();
    for (auto _ : state) room.world.Frame(kDt);
    state.counters["burning"] = burning;
}
BENCHMARK(BM_RoomFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// One frame with an automatic capture per iteration. The capture's cost is the time the
// capture path itself reports (its read of the framebuffer and the record of the picture), so
// the noise of the frame around it stays out. What the capture could leave for later drawing
// is shown too: "screen_shared" is 1 when the framebuffer's bytes are still shared after a
// capture (the next drawing would pay a copy), and "frame_delta_ms" is the capture frame's
// extra time over a plain frame, a cross-check. One memcpy of the 540x960 RGBA frame between
// two buffers whose pages are already mapped is the yardstick.
void BM_CaptureCost(benchmark::State& state) {
    Room room(2);
    auto* capture = room.world.FindObjectOfType<game::SNSManager>();
    capture->Screenshot_Width = state.range(0) ? 0.5f : 1;
    capture->Screenshot_Height = state.range(0) ? 0.75f : 1;
    auto& screen = engine::RenderSystem::Of(room.world)->Screen();
    const size_t bytes = static_cast<size_t>(screen.width()) * screen.height() * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::memcpy(b.data(), a.data(), bytes);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    double captured = 0, plain = 0, with = 0, copy = 0;
    int64_t n = 0, shared = 0, pictures = 0, kept = 0;
    auto* instance = game::GameInstance::Instance();
    for (auto _ : state) {
        auto t0 = Clock::now();
        room.world.Frame(kDt);
        auto t1 = Clock::now();
        capture->StartScreenShotAuto();
        room.world.Frame(kDt);
        auto t2 = Clock::now();
        shared += screen.Pixels().IsShared();
        captured += capture->LastCaptureSeconds();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        auto t3 = Clock::now();
        plain += seconds(t0, t1);
        with += seconds(t1, t2);
        copy += seconds(t2, t3);
        ++n;
        if (instance) {
            pictures += static_cast<int64_t>(instance->ScreenShotInfoList.size()) - kept;
            // Kept pictures each hold memory of their own, as in a game's list of up to eight.
            kept = static_cast<int64_t>(instance->ScreenShotInfoList.size());
            if (kept >= state.range(1)) {
                instance->ScreenShotInfoList.clear();
                kept = 0;
            }
        }
    }
    double captureSeconds = captured / n, memcpySeconds = copy / n;
    state.counters["capture_ms"] = captureSeconds * 1e3;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3;
    state.counters["ratio_to_memcpy"] = memcpySeconds > 0 ? captureSeconds / memcpySeconds : 0;
    state.counters["frame_delta_ms"] = (with - plain) / n * 1e3;
    state.counters["screen_shared"] = static_cast<double>(shared) / n;
    state.counters["pictures"] = static_cast<double>(pictures) / n;
}
// Arguments: cropped (0 or 1), pictures kept in the list before it is emptied.
BENCHMARK(BM_CaptureCost)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
