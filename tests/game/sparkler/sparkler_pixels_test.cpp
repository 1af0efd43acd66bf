// What the four stages look like in the software renderer: each must read differently.
// Set YOMIBI_SPARKLER_PNG_DIR to keep the pictures for review.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/render/camera.h"
#include "engine/render/png_codec.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "net/client/offline_room_client.h"
#include "sparkler_fixture.h"

namespace game::test {
namespace {

constexpr float DT = 0.05f;

// Bright pixels of a frame around the ball: how many, how far they reach, where they sit.
struct Spread {
    int lit = 0;
    float reach = 0;  // pixels from the ball
    float below = 0;  // share of lit pixels below the ball
    float depth = 0;  // pixels the lowest one hangs below the ball
};

class SparklerPixels : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::RenderSystem::Install(world_);
        engine::ui::UiSystem::Install(world_);  // the name plates, drawn after the cameras
        auto client = std::make_shared<net::OfflineRoomClient>(world_);
        net::InstallRoomClient(world_, client);
        RegisterSparkler(*client);
        scenes::BuildSparklerLookTable(world_);
        engine::GameObject* cam = world_.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->localPosition = {0, 0, -10};
        camera_ = cam->AddComponent<engine::Camera>();
        camera_->backgroundColor = engine::Color(0.03f, 0.04f, 0.09f);
        client->SetNickName("Hoshi#Matsuri/Aki");
        client->ConnectUsingSettings();
        RunUntil(
            world_, [&] { return client->IsConnectedAndReady(); }, 1);
        client->JoinOrCreateRoom("Room", {});
        RunUntil(
            world_, [&] { return client->IsInRoom(); }, 1);
        sparkler_ = client->Instantiate(scenes::SPARKLER_PREFAB, {0, -0.5f, 0}, {})
                        ->GetComponent<SparklerController>();
        world_.Frame(DT);
        world_.Frame(DT);
        sparkler_->SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex =
            9998;  // amber sparks, speeds 1.3 to 1.4
        sparkler_->DropProb = 0;
        camera_->SetEnabled(false);  // drawn only for the pictures
    }

    // Runs to `t` seconds after lighting and draws one frame.
    Spread Picture(float t, const char* name) {
        while (burnt_ < t - 1e-4f) world_.Frame(DT), burnt_ += DT;
        camera_->SetEnabled(true);
        world_.Frame(0);
        camera_->SetEnabled(false);
        const engine::PixelBuffer& px = engine::RenderSystem::Of(world_)->Screen().Pixels();
        if (const char* dir = std::getenv("YOMIBI_SPARKLER_PNG_DIR")) {
            // The screen keeps its rows top first; PNG encoding takes them bottom first.
            engine::PixelBuffer upright(px.Width(), px.Height());
            for (int y = 0; y < px.Height(); ++y)
                std::copy_n(px.Data() + y * px.Width(), px.Width(),
                            upright.MutableData() + (px.Height() - 1 - y) * px.Width());
            auto png = engine::Png::Encode(upright);
            std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
        engine::Vector3 ball =
            camera_->WorldToScreenPoint(sparkler_->CenterSparkler->transform()->position());
        ball.y = static_cast<float>(px.Height()) - ball.y;  // rows top first
        Spread s;
        int below = 0;
        for (int y = 0; y < px.Height(); ++y)
            for (int x = 0; x < px.Width(); ++x) {
                const engine::Color32 c = px.Data()[y * px.Width() + x];
                if (c.g < 110) continue;  // the dark sky, the red stick and its ash
                ++s.lit;
                s.reach = std::max(s.reach, std::hypot(x - ball.x, y - ball.y));
                below += y > ball.y + 4;
                s.depth = std::max(s.depth, static_cast<float>(y) - ball.y);
            }
        s.below = s.lit ? static_cast<float>(below) / s.lit : 0;
        return s;
    }

    engine::World world_{engine::WorldOptions{5, false}};
    engine::Camera* camera_ = nullptr;
    SparklerController* sparkler_ = nullptr;
    float burnt_ = 0;
};

TEST_F(SparklerPixels, EachStageLooksItsOwnWay) {
    sparkler_->CanvasGroup_->gameObject()->SetActive(false);  // only the sparks are measured
    const Spread unlit = Picture(0, "stage0-unlit");
    sparkler_->Fire();
    const Spread botanEarly = Picture(0.6f, "stage1-botan-early");
    const Spread botan = Picture(5.0f, "stage1-botan");
    const Spread matsuba = Picture(12.0f, "stage2-matsuba");
    const Spread yanagi = Picture(21.0f, "stage3-yanagi");
    const Spread chirigiku = Picture(28.0f, "stage4-chirigiku");
    ASSERT_EQ(sparkler_->CurrentState(), STATE4_TIRIGIKU);

    EXPECT_EQ(unlit.lit, 0) << "nothing glows before lighting";
    EXPECT_GT(botan.lit, botanEarly.lit * 3 / 2) << "the ball swells";
    EXPECT_LT(botan.reach, 40) << "botan keeps to the ball";
    EXPECT_GT(matsuba.reach, 2 * botan.reach) << "matsuba throws sharp sparks far out";
    EXPECT_GT(yanagi.depth, 1.5f * matsuba.depth) << "yanagi's sparks droop far below the ball";
    EXPECT_GT(yanagi.lit, matsuba.lit) << "yanagi's long trails fill more of the picture";
    EXPECT_LT(chirigiku.reach, yanagi.reach / 2) << "chirigiku's sparks stay small and close";
    EXPECT_LT(chirigiku.lit, yanagi.lit) << "chirigiku thins out";
}

TEST_F(SparklerPixels, TheBallFallsWhenItDrops) {
    sparkler_->Fire();
    Picture(3, "drop0-before");
    const engine::Vector3 ballBefore = sparkler_->CenterSparkler->transform()->position();
    engine::Vector3 p = sparkler_->transform()->position();
    sparkler_->transform()->SetPosition({p.x + 0.2f, p.y, p.z});
    const Spread falling = Picture(3.6f, "drop1-falling");
    EXPECT_EQ(sparkler_->CurrentState(), STATE5_END2);
    EXPECT_LT(sparkler_->CenterSparkler->transform()->position().y, ballBefore.y - 0.5f);
    EXPECT_GT(falling.lit, 0) << "the ball still glows while it falls";
    Picture(5.0f, "drop2-gone");
    EXPECT_FALSE(sparkler_->CenterSparkler->isPlaying());
    EXPECT_LT(sparkler_->CanvasGroup_->alpha, 1) << "the name plate fades out";
}

}  // namespace
}  // namespace game::test
