// The demo room offline: the light button lights the player's own stream-synchronised sparkler,
// the stages follow on their animations, the two spare sticks respawn it, and the third burn
// ends in the result scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/variant/sparkler_manager.h"
#include "game/sparkler/variant/sparkler_particle.h"
#include "net/client/offline_room_client.h"
#include "scenes/variant/variant_scene.h"
#include "tests/support/frame_driver.h"

namespace game::test {
namespace {

// Plays the demo room from the player's side, with simulated pointer clicks and fixed 0.05 s
// frames instead of direct calls into the sparkler. The fixture loads the room with an offline
// client and switches drawing off where no picture is needed. The long test repeats one burn three
// times, because each restart uses up a spare and the last burn leaves the scene. Objects can
// therefore vanish in the middle of a loop, and that test holds them through Refs it can check.
// The shorter tests cover a second click on a lit sparkler and the way back to the title.
constexpr float kDt = 0.05f;

class VariantRoom : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        client_ = std::make_shared<net::OfflineRoomClient>(world);
        net::InstallRoomClient(world, client_);
        client_->SetNickName("Fox#Red/Aki");
        scenes::RegisterVariantScene(world);
        world.RegisterScene("10_Title", [](engine::World& w) { w.CreateGameObject("content"); });
        world.LoadScene(std::string(game::SceneNames::DemoRoom));
        // The sparkler may not be there straight after loading, so it gets one second, or 20
        // frames of 0.05 s, to appear.
        ASSERT_TRUE(RunUntil([this] { return Own() != nullptr; }, 1));
        Frame();
    }

    SparklerManager* Own() const {
        for (auto* s : world.FindObjectsOfType<SparklerManager>())
            if (s->IsMine()) return s;
        return nullptr;
    }
    // The walk over the objects cannot stop early, so the first match is kept and later ones are
    // passed over. The result is null if the name is absent, and ClickOn dereferences it
    // unchecked, so its name must exist.
    engine::GameObject* Named(const std::string& name) const {
        engine::GameObject* found = nullptr;
        world.ForEachObject([&](engine::GameObject* go) {
            if (!found && go->name == name) found = go;
        });
        return found;
    }
    void Frame(int n = 1) { tests::RunFrames(world, n, kDt); }
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        return tests::RunUntil(world, done, seconds, kDt);
    }
    // Drawing only where a picture needs it: the long burns stay cheap.
    void SetRendering(bool on) {
        // The flag is remembered so that ClickOn can restore it. A culling mask of ~0 lets the
        // camera draw every layer, and 0 none; the canvases are switched separately.
        rendering_ = on;
        if (auto* camera = engine::Camera::main()) camera->cullingMask = on ? ~0 : 0;
        for (auto* canvas : world.FindObjectsOfType<engine::ui::Canvas>()) canvas->SetEnabled(on);
    }
    // A pointer click at the centre of an overlay element, through the event system.
    void ClickOn(const std::string& name) {
        const bool was = rendering_;
        // The click needs the canvases enabled, even in a test that has drawing off. The camera's
        // mask is left alone here, and SetRendering(was) at the end puts both back in line.
        for (auto* canvas : world.FindObjectsOfType<engine::ui::Canvas>()) canvas->SetEnabled(true);
        auto* rt = Named(name)->GetComponent<engine::ui::RectTransform>();
        engine::Rect r = rt->WorldRect();
        // As a person would: the pointer moves there, and the interface shows if it had faded.
        world.input().SetPointerPosition({r.x + r.width / 2 + 5, r.y + r.height / 2});
        Frame();
        // Coming from 5 units to the right makes this a real move even if an earlier click left
        // the pointer on the centre, as with the repeated clicks on the light button.
        world.input().SetPointerPosition({r.x + r.width / 2, r.y + r.height / 2});
        auto* button = Named(name)->GetComponent<engine::ui::Selectable>();
        // Waits at most 60 frames, or 3 s, for a faded button to show. An element without a
        // Selectable gives null and is clicked at once.
        for (int i = 0; i < 60 && button && !button->IsVisible(); ++i) Frame();
        // Press and release each get a frame of their own; set and cleared within one frame, the
        // press would never be seen.
        world.input().SetMouseButton(0, true);
        Frame();
        world.input().SetMouseButton(0, false);
        Frame();
        SetRendering(was);
    }
    // Returns the shared material, so that it can be compared directly with an entry of
    // SparklerMaterials_.
    engine::MaterialPtr StickMaterial(const SparklerManager& s) const {
        return s.SparklerModel_->GetComponentInChildren<engine::Renderer>(true)->sharedMaterial;
    }

    // The fixed seed makes random choices, such as looks, repeat from run to run.
    engine::World world{engine::WorldOptions{.seed = 11, .randomSeed = false}};
    // Declared after world, so it is destroyed before the world it refers to.
    engine::World::Scope scope_{world};
    std::shared_ptr<net::OfflineRoomClient> client_;
    bool rendering_ = true;
};

TEST_F(VariantRoom, LightButtonBurnsTheStagesAndTheSparesEndInTheResult) {
    // A Ref tests false once its object is destroyed. The burn loop and the check after the last
    // scene change both depend on that, where a raw pointer would dangle.
    engine::Ref<SparklerManager> own(Own());
    ASSERT_GE(own->MaterialID, 0);
    EXPECT_EQ(StickMaterial(*own), own->SparklerMaterials_[own->MaterialID]);
    EXPECT_EQ(own->PlayerNameText_->text, "Aki");
    EXPECT_EQ(own->PlayerNameTagText_->text, "Fox#Red");
    auto* hand = world.FindObjectOfType<PlayerController>();
    ASSERT_TRUE(hand);
    std::vector<engine::Ref<engine::GameObject>> spares{hand->NextSparklers_[0],
                                                        hand->NextSparklers_[1]};
    // The looks are noted before the first burn, to be compared with the sparkler's own MaterialID
    // after each respawn.
    std::vector<int> spareLooks;
    for (auto& spare : spares)
        spareLooks.push_back(spare->GetComponent<SparklerMaterial>()->MaterialID);
    SetRendering(false);

    engine::Ref<SNSManager> capture(world.FindObjectOfType<SNSManager>());
    ASSERT_TRUE(capture);
    bool wrotePng = false;
    // One burn from the light button to the restart; returns the states it went through.
    auto burn = [&](int index) {
        // The list opens with the state before the click and the state right after it. Later
        // entries are added only on a change, so a stage lasting hundreds of frames appears once.
        std::vector<int> states{own->CurrentState};
        ClickOn("LightButton");
        states.push_back(own->CurrentState);
        // At 0.05 s a frame the limit is 1200 turns, so a stuck burn ends in a failed comparison
        // and not an endless loop. Normally the return to STATE0_NONE ends it.
        for (int i = 0; i < 60 / kDt && own && own->CurrentState != STATE0_NONE; ++i) {
            if (index == 0 && !wrotePng && own->CurrentState == STATE2_MATSUBA) {
                // Mid-matsuba, with the overlay: the picture for review.
                SetRendering(true);
                // Ten drawn frames, half a second of game time, bring the picture up to date
                // before it is written. State changes inside them are not recorded one by one, so
                // matsuba has to outlast them.
                Frame(10);
                auto& screen = engine::RenderSystem::Of(world)->Screen();
                const auto out =
                    std::filesystem::path(YOMIBI_VARIANT_TEST_OUTPUT) / "variant-room.png";
                EXPECT_TRUE(engine::ScreenCapture::WritePng(screen, out));
                EXPECT_GT(std::filesystem::file_size(out), 10000u);
                SetRendering(false);
                wrotePng = true;
            }
            // Drawing is on around each timed picture, so it shows the room as it is.
            bool due = capture && capture->bIsProcess;
            // Drawing starts 0.6 s, or 12 frames, ahead of each picture's time and lasts until its
            // flag in ScreenShots is set. After that, bIsProcess keeps it on while the capture is
            // still working.
            for (std::size_t k = 0; k < 4; ++k)
                due = due || (!own->ScreenShots[k] &&
                              own->ScreenshotTime >= SparklerManager::SCREENSHOT_TIMES[k] - 0.6f);
            SetRendering(due);
            Frame();
            // The last burn can destroy the sparkler during the frame just run, so this check must
            // come before the state is read again.
            if (!own) break;  // the scene has changed
            if (own->CurrentState != states.back()) states.push_back(own->CurrentState);
        }
        return states;
    };

    // First burn: the stages in order, the four timed pictures, the respawn at spare 1.
    EXPECT_EQ(burn(0), (std::vector<int>{0, 1, 2, 3, 4, 6, 0}));
    EXPECT_TRUE(wrotePng);
    EXPECT_FALSE(own->SparklerSound_->isPlaying()) << "the crackle ends with the burn";
    auto* instance = world.FindObjectOfType<GameInstance>(true);
    EXPECT_EQ(instance->ScreenShotInfoList.size(), 4u)
        << "four timed pictures in a burn of over 20 s";
    for (bool requested : own->ScreenShots) EXPECT_TRUE(requested);
    // The sparkler takes x and y from the used spare but keeps its own depth, which is why z is
    // compared with COPY_DEPTH.
    EXPECT_FLOAT_EQ(own->transform()->position().x, spares[1]->transform()->position().x);
    EXPECT_FLOAT_EQ(own->transform()->position().y, spares[1]->transform()->position().y);
    EXPECT_FLOAT_EQ(own->transform()->position().z, SparklerManager::COPY_DEPTH);
    EXPECT_EQ(own->MaterialID, spareLooks[1]);
    EXPECT_EQ(StickMaterial(*own), own->SparklerMaterials_[spareLooks[1]]);
    EXPECT_FALSE(spares[1]->activeSelf());
    EXPECT_TRUE(spares[0]->activeSelf());
    for (auto& group : own->SparklerParticles_) EXPECT_FALSE(group->Particle_->activeSelf());

    // Second burn: spare 0.
    EXPECT_EQ(burn(1), (std::vector<int>{0, 1, 2, 3, 4, 6, 0}));
    EXPECT_FLOAT_EQ(own->transform()->position().x, spares[0]->transform()->position().x);
    EXPECT_EQ(own->MaterialID, spareLooks[0]);
    EXPECT_FALSE(spares[0]->activeSelf());

    // Third burn: no spare left, the fade leaves the room for the result screen.
    std::vector<int> last = burn(2);
    // There is no closing 0 here: the sparkler disappears with the scene instead of returning to
    // the unlit state.
    EXPECT_EQ(last, (std::vector<int>{0, 1, 2, 3, 4, 6}));
    ASSERT_TRUE(
        RunUntil([&] { return world.ActiveSceneName() == game::SceneNames::DemoResult; }, 5));
    EXPECT_FALSE(own) << "the room went with its scene";
    EXPECT_FALSE(client_->IsConnected());
    Frame(30);
    EXPECT_EQ(world.FindObjectsOfType<SparklerManager>().size(), 0u);
    // GameInstance outlives the scene change. Its list still holds four pictures after three
    // burns, the same number as after the first.
    auto* kept = world.FindObjectOfType<GameInstance>(true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ScreenShotInfoList.size(), 4u) << "the pictures go on to the result screen";
    const auto out = std::filesystem::path(YOMIBI_VARIANT_TEST_OUTPUT) / "variant-result.png";
    EXPECT_TRUE(engine::ScreenCapture::WritePng(engine::RenderSystem::Of(world)->Screen(), out));
}

TEST_F(VariantRoom, LightButtonOnlyLightsAnUnlitSparkler) {
    // A raw pointer is enough here, since the sparkler is neither respawned nor removed before the
    // test ends.
    SparklerManager* own = Own();
    SetRendering(false);
    ClickOn("LightButton");
    ASSERT_EQ(own->CurrentState, STATE1_BOTAN);
    EXPECT_TRUE(own->SparklerSound_->isPlaying()) << "the crackle starts at lighting";
    // 8.5 / 0.05 gives 170 frames. The second click then has to land while matsuba is still
    // running, and ClickOn itself uses up at least three more frames.
    Frame(static_cast<int>(8.5f / kDt));  // into matsuba, past the end of botan
    ASSERT_EQ(own->CurrentState, STATE2_MATSUBA);
    ClickOn("LightButton");
    EXPECT_EQ(own->CurrentState, STATE2_MATSUBA);
    // The first stage started slot 0 and the whole-burn slot 4, which keeps running.
    EXPECT_TRUE(own->SparklerParticles_[1]->Particle_->activeSelf());
    EXPECT_TRUE(own->SparklerParticles_[4]->Particle_->activeSelf());
    EXPECT_FALSE(own->SparklerParticles_[0]->gameObject()->activeSelf())
        << "botan switched itself off at its end";
}

TEST_F(VariantRoom, GoHomeButtonLeavesTheRoomForTheTitle) {
    // ClickOn enables the canvases for the click, so the button works although drawing is off.
    SetRendering(false);
    ClickOn("GoHomeButton");
    ASSERT_TRUE(RunUntil([&] { return world.ActiveSceneName() == "10_Title"; }, 5));
    EXPECT_FALSE(client_->IsConnected());
}

}  // namespace
}  // namespace game::test
