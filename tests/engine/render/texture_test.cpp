// Textures keep rows bottom first; Blit maps texture coordinates; ReadPixels, the pool and
// the screen grab behave as the capture code relies on.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_capture.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

Color32 Code(int x, int y) {
    return Color32(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77, 255);
}

// Every pixel names its own position (r = x, g = y from the bottom).
template <class T>
void FillCoded(T& t) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.SetPixel32(x, y, Code(x, y));
}

TEST(Texture, RowsAreStoredBottomRowFirst) {
    Texture2D t(3, 2);
    FillCoded(t);
    std::vector<Color32> pixels = t.GetPixels32();
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(pixels[0], Code(0, 0));  // bottom-left first
    EXPECT_EQ(pixels[3], Code(0, 1));  // then the row above
    t.FlipVertically();
    EXPECT_EQ(t.GetPixel32(2, 0), Code(2, 1));
}

TEST(Texture, SetPixelsOfTheWrongSizeIsRefused) {
    Log::SetEcho(false);
    LogCapture cap;
    Texture2D t(2, 2);
    std::vector<Color32> three(3, Color32(1, 2, 3, 4));
    EXPECT_FALSE(t.SetPixels32(three));
    EXPECT_EQ(t.GetPixel32(0, 0), Color32());
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "SetPixels"));
    EXPECT_FALSE(t.SetPixels32(1, 1, 2, 2, std::vector<Color32>(4)));  // runs off the edge
}

TEST(Blit, ScaleAndOffsetWorkInTextureCoordinates) {
    Texture2D src(4, 4);
    src.filterMode = FilterMode::Point;
    FillCoded(src);
    RenderTexture dst(4, 4);
    struct Case {
        const char* name;
        Vector2 scale, offset;
        int dx, dy, sx, sy;  // destination pixel shows source pixel
    } cases[] = {
        {"copy", {1, 1}, {0, 0}, 1, 2, 1, 2},
        {"mirror top to bottom", {1, -1}, {0, 1}, 1, 0, 1, 3},
        {"mirror keeps columns", {1, -1}, {0, 1}, 3, 3, 3, 0},
        {"half scale magnifies the lower-left quarter", {0.5f, 0.5f}, {0, 0}, 3, 3, 1, 1},
        {"offset shifts", {1, 1}, {0.5f, 0}, 0, 0, 2, 0},
        {"clamped past the edge", {1, 1}, {0.5f, 0}, 3, 0, 3, 0},
    };
    for (const Case& c : cases) {
        Graphics::Blit(src, &dst, c.scale, c.offset);
        EXPECT_EQ(dst.GetPixel32(c.dx, c.dy), Code(c.sx, c.sy)) << c.name;
    }
    // Through a material: its main texture scale and offset.
    Material m;
    m.SetMainTextureScale({1, -1});
    m.SetMainTextureOffset({0, 1});
    Graphics::Blit(src, &dst, m);
    EXPECT_EQ(dst.GetPixel32(2, 0), Code(2, 3));
}

TEST(ReadPixels, ReadsTheActiveTargetIntoTheTextureAtAnOffset) {
    Log::SetEcho(false);
    RenderTexture rt(4, 3);
    FillCoded(rt);
    RenderTexture::active = &rt;
    Texture2D t(3, 3);
    t.ReadPixels({1, 1, 2, 2}, 1, 0);
    EXPECT_EQ(t.GetPixel32(1, 0), Code(1, 1));
    EXPECT_EQ(t.GetPixel32(2, 1), Code(2, 2));
    EXPECT_EQ(t.GetPixel32(0, 0), Color32());  // outside the block: untouched
    // A block that runs off both pictures is clipped, not an overrun.
    LogCapture cap;
    t.ReadPixels({2, 1, 10, 10}, 0, 1);
    EXPECT_EQ(t.GetPixel32(0, 1), Code(2, 1));
    EXPECT_EQ(t.GetPixel32(1, 2), Code(3, 2));
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "ReadPixels"));
    RenderTexture::active = nullptr;
}

TEST(ReadPixels, DestroyedActiveTargetIsNoLongerRead) {
    auto rt = std::make_unique<RenderTexture>(2, 2);
    RenderTexture::active = rt.get();
    rt.reset();
    EXPECT_EQ(RenderTexture::active, nullptr);
}

TEST(TemporaryPool, ReusesReleasedTargetsOfTheSameSizeAndFreesIdleOnes) {
    Log::SetEcho(false);
    RenderTexturePool pool;
    RenderContextScope scope({&pool, nullptr});
    RenderTexture* a = RenderTexture::GetTemporary(8, 4);
    RenderTexture* b = RenderTexture::GetTemporary(8, 4);
    EXPECT_NE(a, b);  // both in use
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(8, 4), a);
    EXPECT_NE(RenderTexture::GetTemporary(4, 8), a);  // another size is another target
    EXPECT_EQ(pool.Count(), 3);
    {
        LogCapture cap;
        RenderTexture::ReleaseTemporary(b);
        EXPECT_FALSE(pool.Release(b));
        RenderTexture stranger(2, 2);
        EXPECT_FALSE(pool.Release(&stranger));
        EXPECT_EQ(cap.Count("ReleaseTemporary"), 2);
    }
    for (int i = 0; i <= RenderTexturePool::IDLE_FRAMES_BEFORE_FREE; ++i) pool.EndFrame();
    EXPECT_EQ(pool.Count(), 2);  // b went; a and the 4x8 are still taken
    EXPECT_EQ(pool.InUseCount(), 2);
}

// The capture sequence: grab the screen into A, mirror A into B, read B. The picture must
// equal the screen, upright.
TEST(ScreenGrab, MirroredGrabThenFlippingBlitGivesTheScreenUpright) {
    auto screen = RenderTexture::CreateScreen(5, 4);
    FillCoded(*screen);
    RenderTexturePool pool;
    RenderContextScope scope({&pool, screen.get()});
    RenderTexture* a = RenderTexture::GetTemporary(5, 4);
    ScreenCapture::CaptureScreenshotIntoRenderTexture(a);
    EXPECT_EQ(a->GetPixel32(1, 0), Code(1, 3));  // arrives top row first
    RenderTexture* b = RenderTexture::GetTemporary(5, 4);
    Graphics::Blit(*a, b, {1, -1}, {0, 1});
    RenderTexture::active = b;
    Texture2D picture(5, 4);
    picture.ReadPixels({0, 0, 5, 4}, 0, 0);
    RenderTexture::active = nullptr;
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.GetPixel32(x, y), screen->GetPixel32(x, y));
    // The shared grab is copied when the screen is drawn on again, never changed under it.
    screen->SetPixel32(0, 0, Color32(1, 1, 1, 1));
    EXPECT_EQ(picture.GetPixel32(0, 0), Code(0, 0));
    // With no active target ReadPixels reads the screen itself, upright.
    Texture2D direct(5, 4);
    direct.ReadPixels({0, 0, 5, 4}, 0, 0);
    EXPECT_EQ(direct.GetPixel32(4, 3), Code(4, 3));
}

}  // namespace
}  // namespace engine
