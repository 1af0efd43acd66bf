// The glitch post-process on small pictures: each family of settings does what its name says.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "game/ui/glitch/glitch_effect.h"

namespace {

using engine::Color32;
using engine::RenderTexture;

// Tests here set fields of a GlitchEffect, run it from a 16 × 16 source texture into a destination
// of the same size and compare the pixels; one reads the material values instead. The source gives
// its pixels colours that tell their column and row, so an output pixel shows where it was read
// from. Settings stay on the effect between runs in one test, so a field is put back before the
// next family is tried. The last test works without the fixture and sends a camera's picture
// through the effect by way of the render system.
constexpr int N = 16;

class GlitchTest : public ::testing::Test {
protected:
    // With N = 16 the largest channel values are 15 * 16 = 240 and 30 * 8 = 240, so nothing wraps
    // in a uint8_t. Pixel (5, 9), for example, is (80, 144, 112).
    GlitchTest() : scope(world), source(N, N), destination(N, N) {
        effect = world.CreateGameObject("Camera")->AddComponent<game::GlitchEffect>();
        // The default of 1 darkens the corners, which would upset the exact comparisons with the
        // source.
        effect->Vignette = 0;
        // Every pixel different: red follows the column, green the row, blue both.
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                source.SetPixel32(
                    x, y,
                    Color32(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                            static_cast<uint8_t>((x + y) * 8), 255));
    }
    // The three channels start equal and depend on the column alone, so a difference between them
    // after a run comes from the effect.
    void FillGrey() {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                auto v = static_cast<uint8_t>(x * 16);
                source.SetPixel32(x, y, Color32(v, v, v, 255));
            }
    }
    void Run() { effect->OnRenderImage(source, destination); }
    Color32 Out(int x, int y) const { return destination.GetPixel32(x, y); }
    Color32 In(int x, int y) const { return source.GetPixel32(x, y); }

    // Declared before the scope so that it is built first and destroyed last.
    engine::World world;
    engine::World::Scope scope;
    RenderTexture source, destination;
    game::GlitchEffect* effect = nullptr;
};

TEST_F(GlitchTest, DefaultsKeepThePictureApartFromTheVignette) {
    // A fresh component, because the fixture's own has already had its vignette changed.
    game::GlitchEffect defaults;
    EXPECT_EQ(defaults.Vignette, 1);
    EXPECT_EQ(defaults.PixelateLevel, 1000);
    EXPECT_EQ(defaults.UVGlitchXRate, 30);

    Run();  // vignette 0: an exact copy
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) ASSERT_EQ(Out(x, y), In(x, y)) << x << "," << y;

    effect->Vignette = 1;
    FillGrey();
    // The ramp is black at column 0, so a dark corner would prove nothing; at 200 the drop below
    // 120 must come from the vignette.
    for (int x = 0; x < N; ++x) source.SetPixel32(x, 0, Color32(200, 200, 200, 255));
    source.SetPixel32(N / 2, N / 2, Color32(200, 200, 200, 255));
    Run();
    EXPECT_EQ(Out(N / 2, N / 2), In(N / 2, N / 2)) << "the centre is untouched";
    EXPECT_LT(Out(0, 0).r, 120) << "the corners darken";
    EXPECT_EQ(Out(0, 0).a, 255);
}

TEST_F(GlitchTest, SettingsReachTheirShaderValues) {
    effect->GrayScale = true;
    effect->UVGlitchXScale = 0.3f;
    effect->PixelateRate = 50;
    effect->tiling = {2, 3};
    effect->color = {0.5f, 1, 1, 1};
    // Called directly, so the values can be checked without drawing. Switches arrive as floats: 1
    // for the grey scale set above, 0 for the pixelation left off.
    effect->UpdateMaterial();
    const engine::Material& m = *effect->Material();
    EXPECT_EQ(m.shader->name(), "GlitchShader/GlitchEffect");
    EXPECT_EQ(m.GetFloat("_GrayScale"), 1);
    EXPECT_EQ(m.GetFloat("_UVPixelate"), 0);
    EXPECT_FLOAT_EQ(m.GetFloat("_GlitchXScale"), 0.3f);
    EXPECT_EQ(m.GetFloat("_PixelateRate"), 50);
    EXPECT_EQ(m.GetFloat("_Vignette"), 0);
    EXPECT_EQ(m.GetTextureScale("_NoiseTex").x, 2);
    EXPECT_EQ(m.GetColor("_Color").r, 0.5f);
}

TEST_F(GlitchTest, TintAndGreyScale) {
    effect->color = {1, 0, 0, 1};
    Run();
    // The tint multiplies: (80, 144, 112) by pure red leaves (80, 0, 0).
    EXPECT_EQ(Out(5, 9), Color32(In(5, 9).r, 0, 0, 255));

    effect->color = engine::Color::White();
    effect->GrayScale = true;
    Run();
    std::set<uint8_t> levels;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            Color32 c = Out(x, y);
            ASSERT_EQ(c.r, c.g);
            ASSERT_EQ(c.g, c.b);
            levels.insert(c.r);
        }
    // A flat grey picture would pass the equality checks above as well; the number of levels rules
    // it out.
    EXPECT_GT(levels.size(), 10u) << "grey levels follow the picture";
}

TEST_F(GlitchTest, PixelationGivesBlocks) {
    effect->UVPixelate = true;
    effect->PixelateLevel = 4;  // four blocks across: 4 × 4 pixels each
    Run();
    std::set<uint32_t> blocks;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Integer division finds the first pixel of the block: (7, 5) is compared with (4, 4).
            ASSERT_EQ(Out(x, y), Out(x / 4 * 4, y / 4 * 4)) << x << "," << y;
            Color32 c = Out(x, y);
            // Packs the colour into one number, so the set counts different colours: 16 means no
            // two blocks are alike.
            blocks.insert(c.r << 16 | c.g << 8 | c.b);
        }
    EXPECT_EQ(blocks.size(), 16u);

    effect->PixelateRate = 0;  // never in a pixelated moment
    Run();
    EXPECT_EQ(Out(1, 1), In(1, 1));
}

TEST_F(GlitchTest, LineShiftMovesWholeRows) {
    effect->UVGlitchXScale = 0.25f;
    Run();
    int moved = 0;
    for (int y = 0; y < N; ++y) {
        // Each row is its source row turned round by some number of pixels.
        int shift = -1;
        // Red differs in each column of a row, so at most one source column matches; -1 after the
        // loop means none did.
        for (int s = 0; s < N && shift < 0; ++s)
            if (Out(0, y) == In(s, y)) shift = s;
        ASSERT_GE(shift, 0) << "row " << y << " holds pixels of its own row";
        for (int x = 0; x < N; ++x) ASSERT_EQ(Out(x, y), In((x + shift) % N, y)) << x << "," << y;
        if (shift) ++moved;
    }
    // A row may happen to get a shift of 0, so only more than half must move.
    EXPECT_GT(moved, N / 2);

    // The vertical family moves columns the same way.
    effect->UVGlitchXScale = 0;
    effect->UVGlitchYScale = 0.25f;
    Run();
    int movedColumns = 0;
    for (int x = 0; x < N; ++x)
        if (Out(x, 0) != In(x, 0)) {
            ++movedColumns;
            // Red holds the column and green the row, so an unchanged red with another colour
            // means a pixel from elsewhere in the same column.
            EXPECT_EQ(Out(x, 0).r, In(x, 0).r) << "stays in its column";
        }
    EXPECT_GT(movedColumns, N / 2);
}

TEST_F(GlitchTest, NoiseTextureDrivesTheShift) {
    effect->UVGlitchXScale = 0.25f;
    effect->UseNoiseTexture = true;
    effect->NoiseTexture = std::make_shared<engine::Texture2D>(4, 4);
    effect->NoiseTexture->MutablePixels().Fill(Color32(128, 0, 0, 255));  // noise 0.5: no slide
    Run();
    for (int y = 0; y < N; ++y) ASSERT_EQ(Out(3, y), In(3, y));

    // A quarter of 16 columns is 4, so column 0 shows source column 4. The even fill gives all
    // rows the same shift, and no search is needed.
    effect->NoiseTexture->MutablePixels().Fill(Color32(255, 0, 0, 255));  // noise 1: a full quarter
    Run();
    for (int y = 0; y < N; ++y) ASSERT_EQ(Out(0, y), In(N / 4, y)) << y;
}

TEST_F(GlitchTest, ScanLinesGrainAndColourChannelNoise) {
    FillGrey();
    effect->ScanPower = 1;
    Run();
    EXPECT_LT(Out(8, 0).r + 20, Out(8, 1).r) << "every other row is dark";
    EXPECT_EQ(Out(8, 1), In(8, 1));

    effect->ScanPower = 0;
    effect->Grain = 0.5f;
    Run();
    int changed = 0;
    for (int x = 0; x < N; ++x) {
        Color32 c = Out(x, 5);
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << "grain is grey";
        if (c != In(x, 5)) ++changed;
    }
    EXPECT_GT(changed, N / 2);

    effect->Grain = 0;
    effect->RGBNoise = true;
    effect->RGBNoiseXScale = 0.25f;
    Run();
    int split = 0;
    for (int x = 0; x < N; ++x) {
        Color32 c = Out(x, 5);
        EXPECT_EQ(c.g, In(x, 5).g) << "green stays in place";
        // Counts a pixel only when both red and blue have left the green value; on the grey ramp
        // all three began equal.
        if (c.r != c.g && c.b != c.g) ++split;
    }
    EXPECT_GT(split, N / 2) << "red and blue come from elsewhere";
}

TEST(GlitchOnCamera, TheCameraPictureGoesThroughTheEffect) {
    engine::World world;
    engine::World::Scope scope(world);
    auto& system = engine::RenderSystem::Install(world);
    RenderTexture target(8, 8);
    engine::GameObject* go = world.CreateGameObject("Camera");
    auto* camera = go->AddComponent<engine::Camera>();
    camera->targetTexture = &target;
    camera->backgroundColor = {0.8f, 0.2f, 0.1f, 1};
    auto* effect = go->AddComponent<game::GlitchEffect>();
    effect->Vignette = 0;
    effect->GrayScale = true;
    system.RenderCamera(*camera);
    Color32 c = target.GetPixel32(4, 4);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    // Nothing but the background is in view: 0.8, 0.2 and 0.1 are 204, 51 and 25.5 in bytes, which
    // the weights turn into about 93.8. The margin of 2 leaves room for rounding.
    EXPECT_NEAR(c.r, 0.299 * 204 + 0.587 * 51 + 0.114 * 25.5, 2);
    // The target is destroyed before the world, so the camera must let go of it first.
    camera->targetTexture = nullptr;
}

}  // namespace
