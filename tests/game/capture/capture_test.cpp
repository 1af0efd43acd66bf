// The capture component against real frames of the software renderer: what a picture holds,
// how manual and automatic requests meet, and the notice and delete-panel rule of the HUD.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas_group.h"
#include "game/capture/screen_shot_crop.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/ui/hud/in_game_ui_manager.h"

namespace game {
namespace {

using engine::Color32;
using engine::GameObject;
using engine::World;

constexpr float kDt = 1.0f / 60.0f;

TEST(CropBlockTest, KeepsTheTopCentredPartOfTheGrab) {
    struct Case {
        int w, h;
        float fw, fh;
        CropBlock want;
    };
    const Case cases[] = {
        {1080, 1920, 0.5f, 0.75f, {270, 480, 540, 1440}},
        {540, 960, 1, 1, {0, 0, 540, 960}},
        {540, 960, 0.5f, 0.75f, {135, 240, 270, 720}},
        {541, 961, 1.0f / 3, 0.5f, {180, 480, 180, 480}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeCropBlock(c.w, c.h, c.w, c.fw, c.fh), c.want)
            << c.w << "x" << c.h << " " << c.fw << "," << c.fh;
}

TEST(CropBlockTest, FractionsOutsideTheScreenKeepTheWholeSide) {
    engine::LogCapture log;
    for (float bad : {0.0f, -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        CropBlock block = ComputeCropBlock(540, 960, 540, bad, bad);
        EXPECT_EQ(block, (CropBlock{0, 0, 540, 960})) << bad;
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Screenshot_Width"));
}

TEST(CropBlockTest, FileNamesCarryMilliseconds) {
    auto t = std::chrono::system_clock::now();
    std::string a = ScreenShotFileName(t), b = ScreenShotFileName(t + std::chrono::milliseconds(1));
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), std::string("Sparkler_2025-01-01-123456789.png").size()) << a;
    EXPECT_EQ(a.rfind("Sparkler_", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".png");
}

// A block read from the screen is upright, and where it reaches past the screen's edges it is
// transparent black, whatever memory the picture's storage came from.
TEST(ScreenBlockTest, BlockIsUprightAndClearPastTheEdges) {
    auto screen = engine::RenderTexture::CreateScreen(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            screen->SetPixel32(x, y, Color32{uint8_t(x), uint8_t(y), 7, 255});
    engine::RenderContextScope scope({nullptr, screen.get()});
    engine::Texture2D picture;
    struct Case {
        int x, y, w, h;
    };
    for (const Case& c : {Case{2, 1, 4, 3}, Case{-2, -1, 5, 4}, Case{6, 4, 4, 4}, Case{9, 0, 2, 2},
                          Case{0, 0, 8, 6}}) {
        ASSERT_TRUE(
            engine::ScreenCapture::CaptureScreenBlockIntoTexture(picture, c.x, c.y, c.w, c.h));
        ASSERT_EQ(picture.width(), c.w);
        ASSERT_EQ(picture.height(), c.h);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                int sx = c.x + i, sy = c.y + j;
                bool inside = sx >= 0 && sy >= 0 && sx < 8 && sy < 6;
                Color32 want = inside ? screen->GetPixel32(sx, sy) : Color32();
                EXPECT_EQ(picture.GetPixel32(i, j), want)
                    << c.x << "," << c.y << " at " << i << "," << j;
            }
    }
    engine::RenderContextScope none({nullptr, nullptr});
    engine::LogCapture log;
    EXPECT_FALSE(engine::ScreenCapture::CaptureScreenBlockIntoTexture(picture, 0, 0, 3, 2));
    EXPECT_EQ(picture.GetPixel32(1, 1), Color32());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no screen"));
}

// A room-like scene: a camera over a picture whose every texel differs (a flipped or shifted
// grab would not match), the game instance, the capture component and optionally the HUD with
// its notice and delete panel.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        world.time().SetWallClock([this] { return wallClock += std::chrono::milliseconds(7); });
        world.RegisterScene("Room", [this](World& w) { Build(w); });
        world.LoadScene("Room");
        world.Frame(kDt);
    }

    virtual bool WithHud() const { return true; }

    void Build(World& w) {
        GameObject* gi = w.CreateGameObject("GameInstance");
        gi->tag = GameInstance::TAG;
        instance = gi->AddComponent<GameInstance>();

        GameObject* cam = w.CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->localPosition = {0, 0, -10};
        cam->AddComponent<engine::Camera>()->backgroundColor = {0.1f, 0.2f, 0.3f, 1};

        auto texture = std::make_shared<engine::Texture2D>(54, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 54; ++x)
                texture->SetPixel32(
                    x, y, Color32{uint8_t(x * 4), uint8_t(y * 2), uint8_t((x * y) % 251), 255});
        texture->Apply();
        GameObject* picture = w.CreateGameObject("Picture");
        picture->AddComponent<engine::SpriteRenderer>()->sprite =
            engine::Sprite::Create(texture, {0, 0, 54, 96}, {0.5f, 0.5f}, 9.6f);

        GameObject* capture = w.CreateGameObject("SNSManager");
        sns = capture->AddComponent<SNSManager>();

        if (!WithHud()) return;
        GameObject* canvas = w.CreateGameObject("HUD");
        hud = canvas->AddComponent<InGameUIManager>();
        GameObject* notice = w.CreateGameObject("Notice", canvas->transform());
        hud->ScreenShotNotify_ = notice->AddComponent<engine::ui::CanvasGroup>();
        hud->ScreenShotNotify_->alpha = 0;
        GameObject* deletePanel = w.CreateGameObject("DeletePicture", canvas->transform());
        deletePanel->AddComponent<engine::ui::CanvasGroup>();
        hud->DeletePicture = deletePanel;
    }

    ScreenShotInfoList& pictures() { return instance->ScreenShotInfoList; }

    // Runs frames until the capture in flight is recorded.
    void Finish() {
        for (int i = 0; i < 5 && sns->bIsProcess; ++i) world.Frame(kDt);
        ASSERT_FALSE(sns->bIsProcess);
    }
    void TakeManual() {
        sns->StartScreenShot();
        Finish();
    }
    void TakeAuto() {
        sns->StartScreenShotAuto();
        Finish();
    }

    World world{engine::WorldOptions{.seed = 1, .randomSeed = false}};
    std::chrono::system_clock::time_point wallClock = std::chrono::system_clock::now();
    GameInstance* instance = nullptr;
    SNSManager* sns = nullptr;
    InGameUIManager* hud = nullptr;
};

// The pixels of a picture are those of the framebuffer block it was cut from, upright.
void ExpectPictureOfScreen(const ScreenShotInfo& info, const engine::RenderTexture& screen,
                           CropBlock block) {
    ASSERT_TRUE(info.texture);
    ASSERT_EQ(info.texture->width(), block.width);
    ASSERT_EQ(info.texture->height(), block.height);
    EXPECT_EQ(info.ScreenRect.width, block.width);
    EXPECT_EQ(info.ScreenRect.height, block.height);
    EXPECT_EQ(info.ScreenRect.x, 0);
    EXPECT_EQ(info.ScreenRect.y, 0);
    int mismatches = 0;
    for (int j = 0; j < block.height; ++j)
        for (int i = 0; i < block.width; ++i) {
            Color32 a = info.texture->GetPixel32(i, j),
                    b = screen.GetPixel32(block.x + i, block.y + j);
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CaptureTest, PictureHoldsTheFramebufferItCameFrom) {
    auto& screen = engine::RenderSystem::Of(world)->Screen();
    // The scene is static, so the framebuffer after the capture frame is the one grabbed.
    TakeManual();
    ASSERT_EQ(pictures().size(), 1u);
    ExpectPictureOfScreen(*pictures()[0], screen, {0, 0, 540, 960});
    // The picture is not one colour: the comparison above would catch a flip or a shift.
    EXPECT_NE(pictures()[0]->texture->GetPixel32(270, 10).g,
              pictures()[0]->texture->GetPixel32(270, 950).g);
    EXPECT_FALSE(pictures()[0]->bIsAuto);
    EXPECT_TRUE(pictures()[0]->bytes.empty());
    EXPECT_TRUE(pictures()[0]->path.empty());

    sns->Screenshot_Width = 0.5f;
    sns->Screenshot_Height = 0.75f;
    TakeManual();
    ASSERT_EQ(pictures().size(), 2u);
    ExpectPictureOfScreen(*pictures()[1], screen, {135, 240, 270, 720});
    EXPECT_NE(pictures()[0]->fileName, pictures()[1]->fileName);
}

// The top three quarters, centred, of a 1080x1920 frame, read straight into the picture: the
// picture holds its own pixels, so later frames drawn differently leave it as it was.
TEST_F(CaptureTest, CroppedPictureOfALargeScreenKeepsItsOwnPixels) {
    auto* system = engine::RenderSystem::Of(world);
    system->SetScreenSize(1080, 1920);
    world.Frame(kDt);
    sns->Screenshot_Width = 0.5f;
    sns->Screenshot_Height = 0.75f;
    TakeAuto();
    ASSERT_EQ(pictures().size(), 1u);
    ExpectPictureOfScreen(*pictures()[0], system->Screen(), {270, 480, 540, 1440});
    EXPECT_FALSE(system->Screen().Pixels().IsShared());

    std::vector<Color32> kept = pictures()[0]->texture->GetPixels32();
    world.FindObjectOfType<engine::SpriteRenderer>()->gameObject()->SetActive(false);
    world.Frame(kDt);
    EXPECT_NE(system->Screen().GetPixel32(270 + 539, 1919), kept.back());
    EXPECT_EQ(pictures()[0]->texture->GetPixels32(), kept);
}

TEST_F(CaptureTest, ManualRequestDuringAutomaticCaptureIsDropped) {
    sns->StartScreenShotAuto();
    sns->StartScreenShot();
    EXPECT_FALSE(sns->bIsSelfCapture);
    Finish();
    ASSERT_EQ(pictures().size(), 1u);
    EXPECT_TRUE(pictures()[0]->bIsAuto);
    EXPECT_FALSE(sns->bIsSelfCapture);
    // The one capture in flight ends and unregisters its handler.
    EXPECT_EQ(engine::RenderSystem::Of(world)->OnEndFrameRendering.HandlerCount(), 0);
}

TEST_F(CaptureTest, ManualCaptureReplacesTheAutomaticPictures) {
    for (int i = 0; i < 3; ++i) TakeAuto();
    ASSERT_EQ(pictures().size(), 3u);
    EXPECT_EQ(hud->ScreenShotNotify_->alpha, 0);  // automatic pictures show no notice
    TakeManual();
    ASSERT_EQ(pictures().size(), 1u);
    EXPECT_FALSE(pictures()[0]->bIsAuto);
    EXPECT_TRUE(sns->bIsSelfCapture);
    world.Frame(kDt);  // the notice fades in from the next tween update
    EXPECT_GT(hud->ScreenShotNotify_->alpha, 0);
}

TEST_F(CaptureTest, EighthManualPictureOpensTheDeletePanel) {
    for (int i = 0; i < 7; ++i) TakeManual();
    EXPECT_FALSE(hud->DeletePicture->activeSelf());
    TakeManual();
    EXPECT_EQ(pictures().size(), 8u);
    EXPECT_TRUE(hud->DeletePicture->activeSelf());
}

TEST_F(CaptureTest, EighthAutomaticPictureOpensNothing) {
    for (int i = 0; i < 8; ++i) TakeAuto();
    EXPECT_EQ(pictures().size(), 8u);
    EXPECT_FALSE(hud->DeletePicture->activeSelf());
    EXPECT_EQ(hud->ScreenShotNotify_->alpha, 0);
}

TEST_F(CaptureTest, CaptureInFlightEndsWithItsComponent) {
    sns->StartScreenShotAuto();
    world.Destroy(sns->gameObject());
    world.Frame(kDt);
    world.Frame(kDt);
    EXPECT_TRUE(pictures().empty());
    EXPECT_EQ(engine::RenderSystem::Of(world)->OnEndFrameRendering.HandlerCount(), 0);
}

class CaptureWithoutHudTest : public CaptureTest {
    bool WithHud() const override { return false; }
};

TEST_F(CaptureWithoutHudTest, ManualPictureWithoutHudIsStillRecorded) {
    TakeManual();
    ASSERT_EQ(pictures().size(), 1u);
    EXPECT_FALSE(pictures()[0]->bIsAuto);
}

}  // namespace
}  // namespace game
