// Players entering and leaving one room over and over, against a real server on loopback: each
// is a whole game (title, room, result scenes) on its own room client, and leaves by every way
// the game has, after anything from no frame at all to a few seconds in the room, and comes
// back at once or after a while. Nobody may see the go-home panel without having lost the
// connection, and no entry may end up in another room than the one the player chose.
//
// A longer stress: YOMIBI_STRESS_CYCLES=N entries per player, YOMIBI_STRESS_PLAYERS=N players,
// YOMIBI_STRESS_REALTIME=1 paces the frames to the clock (with the room's send ticks on).

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/rooms/sample_scene.h"
#include "game/services/fade_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "net/client/network_room_client.h"
#include "net/server/server.h"
#include "scenes/all/all_scenes.h"

namespace game::test {
namespace {

constexpr float DT = 0.1f;
constexpr const char* ROOM = "Stress";

// Which player's frame is running, so that each log line can be told apart.
thread_local int currentPlayer = -1;

enum class Leave {
    ToResult,     // the room's to-result button, then the result's way home
    FadeToTitle,  // the leaving fade straight to the title (as an idle bot does)
    AtOnce,       // leave the service and load the title in the same frame (no fader)
    Idle,         // the idle way out: the service left, the go-home panel, its button
};

struct Player {
    int index = 0;
    std::filesystem::path root;
    std::unique_ptr<engine::World> world;
    std::shared_ptr<net::NetworkRoomClient> client;
    std::mt19937 random;

    enum class Phase { Title, Room, Leaving } phase = Phase::Title;
    int waitFrames = 0;  // frames left before the next action of the phase
    Leave leave = Leave::ToResult;
    int entries = 0;
    int framesInRoom = 0;
    bool joinedChosen = false;
    int joins = 0;
    std::deque<std::string> recent;  // this player's last log lines
};

class EnterLeaveStress : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        sink_ = engine::Log::AddSink([this](const engine::LogLine& line) {
            std::lock_guard lock(mutex_);
            if (currentPlayer < 0 || currentPlayer >= static_cast<int>(players_.size())) return;
            auto& recent = players_[currentPlayer]->recent;
            recent.push_back(line.text);
            if (recent.size() > 40) recent.pop_front();
        });
        server_ = std::make_unique<net::Server>(net::ServerConfig{});
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        for (auto& p : players_) {
            if (p->client) p->client->Disconnect();
        }
        engine::Log::RemoveSink(sink_);
        std::vector<std::filesystem::path> roots;
        for (auto& p : players_) roots.push_back(p->root);
        players_.clear();
        server_->Stop();
        std::error_code ec;
        for (const auto& root : roots) std::filesystem::remove_all(root, ec);
    }

    void AddPlayer(uint32_t seed) {
        auto p = std::make_unique<Player>();
        p->index = static_cast<int>(players_.size());
        p->random.seed(seed);
        p->root = std::filesystem::temp_directory_path() /
                  ("yomibi-stress-" + std::to_string(::getpid()) + "-" + std::to_string(p->index));
        std::filesystem::create_directories(p->root);
        p->world = std::make_unique<engine::World>(engine::WorldOptions{seed, false});
        engine::World& w = *p->world;
        engine::World::Scope scope(w);
        engine::PlatformServices::Install(w, engine::PlatformServices::ForTests(p->root));
        engine::RenderSystem::Install(w).SetScreenSize(270, 480);
        engine::ui::UiSystem::Install(w).fallbackScreenSize = {270, 480};
        p->client = std::make_shared<net::NetworkRoomClient>(
            w, net::RoomClientSettings{"127.0.0.1", port_, realTime_ ? 10.0 : 0.0});
        net::InstallRoomClient(w, p->client);
        scenes::RegisterAllScenes(w);
        w.LoadScene(std::string(SceneNames::TitleApp));
        players_.push_back(std::move(p));
    }

    int Pick(Player& p, int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(p.random);
    }

    static engine::GameObject* FindNamed(engine::World& w, const std::string& name) {
        engine::GameObject* found = nullptr;
        w.ForEachObject([&](engine::GameObject* go) {
            if (!found && go->name == name && go->activeInHierarchy()) found = go;
        });
        return found;
    }
    static bool Click(engine::World& w, const std::string& name) {
        engine::GameObject* go = FindNamed(w, name);
        auto* button = go ? go->GetComponent<engine::ui::Button>() : nullptr;
        if (!button) return false;
        button->onClick.Invoke();
        return true;
    }

    void Fail(Player& p, const std::string& what) {
        std::string lines;
        for (const auto& l : p.recent) lines += "\n    " + l;
        ADD_FAILURE() << "player " << p.index << " entry " << p.entries << " (" << p.framesInRoom
                      << " frames in the room, leaving by " << static_cast<int>(p.leave)
                      << "): " << what << "; its last log lines:" << lines;
        ++failures_;
    }

    // One frame of one player's script, before its world's frame.
    void Script(Player& p) {
        engine::World& w = *p.world;
        const std::string scene = w.ActiveSceneName();
        auto* fader = FadeManager::Instance();
        switch (p.phase) {
            case Player::Phase::Title: {
                if (scene == SceneNames::Room && !w.IsSceneLoadPending()) {
                    p.phase = Player::Phase::Room;
                    p.framesInRoom = 0;
                    p.joinedChosen = false;
                    ++p.entries;
                    // Mostly short stays, the shortest before the join is even answered.
                    const int kind = Pick(p, 0, 9);
                    p.waitFrames = kind < 3   ? Pick(p, 0, 2)
                                   : kind < 7 ? Pick(p, 3, 30)
                                              : Pick(p, 30, 120);
                    p.leave = static_cast<Leave>(Pick(p, 0, 3));
                    return;
                }
                if (scene.find(SceneNames::TitleMarker) == std::string::npos ||
                    w.IsSceneLoadPending())
                    return;
                if (p.waitFrames-- > 0) return;
                auto* gi = GameInstance::Instance();
                if (!gi) return;
                gi->JoinRoomName = ROOM;
                gi->CreateRoomCityName = "東京";
                // Press start (again when a fade ate the press).
                if (!fader || !fader->bIsShifting) Click(w, "StartButton");
                p.waitFrames = 3;
                return;
            }
            case Player::Phase::Room: {
                ++p.framesInRoom;
                if (p.client->IsInRoom() && p.client->CurrentRoomName() == ROOM &&
                    !p.joinedChosen) {
                    p.joinedChosen = true;
                    ++p.joins;
                }
                if (p.client->IsInRoom() && p.client->CurrentRoomName() != ROOM)
                    Fail(p, "in room \"" + p.client->CurrentRoomName() + "\" instead of " + ROOM);
                if (p.waitFrames-- > 0) return;
                // A fade is not started while the room still uncovers.
                if (p.leave != Leave::AtOnce && fader && fader->bIsShifting) return;
                switch (p.leave) {
                    case Leave::ToResult:
                        if (!Click(w, "ToResultButton") && fader)
                            fader->StartFadeInDisconnect(std::string(SceneNames::Result));
                        break;
                    case Leave::FadeToTitle:
                        if (fader) fader->StartFadeInDisconnect(std::string(SceneNames::Title));
                        break;
                    case Leave::AtOnce:
                        p.client->Disconnect();
                        w.LoadScene(std::string(SceneNames::Title));
                        break;
                    case Leave::Idle:
                        if (auto* room = w.FindObjectOfType<SampleScene>()) room->ExitConnet(true);
                        break;
                }
                p.phase = Player::Phase::Leaving;
                return;
            }
            case Player::Phase::Leaving: {
                if (w.IsSceneLoadPending()) return;
                if (scene == SceneNames::Room && p.leave == Leave::Idle) {
                    if (!fader || !fader->bIsShifting) Click(w, "ToTitleButton");
                    return;
                }
                if (scene == SceneNames::Result) {
                    if (!fader || !fader->bIsShifting) Click(w, "Home");
                    return;
                }
                if (scene.find(SceneNames::TitleMarker) == std::string::npos) return;
                p.phase = Player::Phase::Title;
                // Back in at once, or after a look at the title.
                p.waitFrames = Pick(p, 0, 1) == 0 ? 0 : Pick(p, 1, 40);
                return;
            }
        }
    }

    // After a frame: the go-home panel is for a lost connection only.
    void Check(Player& p) {
        if (p.phase != Player::Phase::Room) return;
        engine::World& w = *p.world;
        if (w.ActiveSceneName() != SceneNames::Room) return;
        auto* room = w.FindObjectOfType<SampleScene>();
        if (room && room->GoHomeUI && room->GoHomeUI->activeSelf()) {
            Fail(p, "the go-home panel shows in the room");
            p.phase = Player::Phase::Leaving;
            w.LoadScene(std::string(SceneNames::Title));
        }
    }

    void Run(int entriesEach) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            if (realTime_) {
                next += std::chrono::milliseconds(static_cast<int>(DT * 1000));
                std::this_thread::sleep_until(next);
            }
            bool done = true;
            for (auto& p : players_) done = done && p->entries >= entriesEach;
            if (done || failures_ > 5 || std::chrono::steady_clock::now() > end) break;
            for (auto& p : players_) {
                engine::World::Scope scope(*p->world);
                currentPlayer = p->index;
                Script(*p);
                p->world->Frame(DT);
                Check(*p);
                currentPlayer = -1;
            }
        }
        for (auto& p : players_) {
            EXPECT_GE(p->entries, entriesEach) << "player " << p->index;
            // Only the shortest stays leave before the join is answered.
            EXPECT_GE(p->joins * 2, p->entries) << "player " << p->index;
            std::printf("player %d: %d entries, %d reached the room, %d left before\n", p->index,
                        p->entries, p->joins, p->entries - p->joins);
        }
    }

    std::unique_ptr<net::Server> server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<Player>> players_;
    std::mutex mutex_;
    int sink_ = 0;
    int failures_ = 0;
    bool realTime_ = std::getenv("YOMIBI_STRESS_REALTIME") != nullptr;
};

TEST_F(EnterLeaveStress, NobodySeesTheGoHomePanelWithoutLosingTheConnection) {
    int cycles = 8;
    if (const char* n = std::getenv("YOMIBI_STRESS_CYCLES")) cycles = std::atoi(n);
    int players = 3;
    if (const char* n = std::getenv("YOMIBI_STRESS_PLAYERS")) players = std::atoi(n);
    for (int i = 0; i < players; ++i) AddPlayer(100 + static_cast<uint32_t>(i));
    Run(cycles);
}

}  // namespace
}  // namespace game::test
