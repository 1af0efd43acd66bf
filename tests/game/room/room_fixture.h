#pragma once
// A visit to the room scene in offline mode, driven by a scripted pointer and fixed frames.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/candle_manager.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/ui/hud/in_game_ui_manager.h"
#include "net/client/offline_room_client.h"
#include "scenes/room/room_scene.h"
#include "tests/support/frame_driver.h"

namespace game::test {

inline constexpr float kDt = 0.02f;

class RoomVisit : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        net::InstallRoomClient(world, std::make_shared<net::OfflineRoomClient>(world));
        scenes::RegisterRoomScene(world);
        for (const char* name : {"30_Result", "10_Title"})
            world.RegisterScene(name, [](engine::World& w) { w.CreateGameObject("content"); });
        world.LoadScene(std::string(game::SceneNames::Room));
        ASSERT_TRUE(RunUntil([this] { return Sparkler() != nullptr; }, 1));
        SetRendering(false);
    }

    SparklerController* Sparkler() const {
        for (auto* s : world.FindObjectsOfType<SparklerController>())
            if (s->IsMine()) return s;
        return nullptr;
    }
    PlayerController* Hand() const { return world.FindObjectOfType<PlayerController>(); }
    InGameUIManager* Hud() const { return world.FindObjectOfType<InGameUIManager>(); }
    SNSManager* Capture() const { return world.FindObjectOfType<SNSManager>(); }
    GameInstance* Instance() const { return world.FindObjectOfType<GameInstance>(true); }
    engine::Camera* MainCamera() const { return engine::Camera::main(); }
    engine::Vector3 SparklerPosition() const { return Sparkler()->transform()->position(); }
    engine::Vector3 CandleFlame() const {
        return world.FindObjectOfType<CandleManager>()->transform()->position();
    }

    // Long runs skip drawing; pictures and the PNG switch it back on.
    void SetRendering(bool on) {
        if (auto* camera = engine::Camera::main()) camera->cullingMask = on ? ~0 : 0;
        for (auto* canvas : world.FindObjectsOfType<engine::ui::Canvas>()) canvas->SetEnabled(on);
    }

    void Frame(int n = 1) { tests::RunFrames(world, n, kDt); }
    // Frames until `done` holds; false after `seconds` of game time without it.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        return tests::RunUntil(world, done, seconds, kDt);
    }
    float SecondsUntil(const std::function<bool()>& done, float limit) {
        for (int i = 0; i * kDt <= limit; ++i) {
            if (done()) return i * kDt;
            world.Frame(kDt);
        }
        return -1;
    }

    // --- the scripted pointer, in world units of the main camera ---
    void PointAt(engine::Vector3 world3) {
        engine::Vector3 p = MainCamera()->WorldToScreenPoint(world3);
        world.input().SetPointerPosition({p.x, p.y});
    }
    void Press(bool down) { world.input().SetMouseButton(0, down); }
    // Grabs the own sparkler by its stick.
    void PickUp() {
        PointAt(SparklerPosition() + engine::Vector3{0, 0.1f, 0});
        Press(true);
        Frame();
        ASSERT_EQ(Hand()->HoldObject.get(), Sparkler()->gameObject());
    }
    // Moves the held sparkler towards `target` by at most `step` per frame.
    void DragTo(engine::Vector3 target, float step = 0.03f) {
        for (int i = 0; i < 2000; ++i) {
            engine::Vector3 at = SparklerPosition();
            engine::Vector3 d{target.x - at.x, target.y - at.y, 0};
            float len = std::sqrt(d.x * d.x + d.y * d.y);
            if (len < 0.005f) return;
            float k = std::min(1.0f, step / len);
            engine::Vector3 grip = Hand()->ClickOffset;
            PointAt({at.x + d.x * k - grip.x, at.y + d.y * k - grip.y, 0});
            Frame();
        }
        FAIL() << "the sparkler did not reach its target";
    }
    // The tip into the candle flame, where the player sees it, once the candle is lit.
    void HoldTipInFlame() {
        ASSERT_TRUE(RunUntil(
            [this] { return Hand()->CandleStatus == CANDLE2_OFFERED && CandleArmed(); }, 5));
        DragTo(VisibleFlame());
    }
    // The middle of the flame as drawn: its particles rise from the emitter about this far.
    engine::Vector3 VisibleFlame() const {
        engine::Vector3 flame = CandleFlame();
        return {flame.x, flame.y + 0.08f, 0};
    }
    bool CandleArmed() const {
        auto* box = world.FindObjectOfType<CandleManager>()->BoxCollider_.get();
        return box && box->enabled();
    }
    // Picks the sparkler up and lights it at the candle; leaves it in the flame, held.
    void LightAtCandle() {
        PickUp();
        HoldTipInFlame();
        ASSERT_TRUE(RunUntil([this] { return Sparkler()->IsBurning(); }, 2));
    }

    engine::World world{engine::WorldOptions{.seed = 7, .randomSeed = false}};
    // Static lookups (the main camera) between frames see this world.
    engine::World::Scope scope_{world};
};

}  // namespace game::test
