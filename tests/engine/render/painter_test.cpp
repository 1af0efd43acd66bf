// The rasteriser's blending arithmetic, coverage, clipping, orientation and trails.

#include <gtest/gtest.h>

#include "engine/render/painter.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"
#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

using test::Near;

// The painter's target points straight into the pixel buffer, so pixels is declared first: it is
// built before SetTarget needs its data and outlives the painter.
struct Board {
    PixelBuffer pixels;
    Painter painter;
    Board(int w, int h, Color32 fill) : pixels(w, h, fill) {
        painter.SetTarget(Surface::TopDown(pixels.MutableData(), w, h));
    }
    Color32 At(int x, int y) const { return pixels.Data()[y * pixels.Width() + x]; }
};

TEST(Painter, BlendModesGiveTheirValues) {
    struct Case {
        const char* name;
        BlendMode mode;
        Color32 dst;
        Color src;
        Color32 expected;
    } cases[] = {
        {"additive clamps each channel at full",
         BlendMode::Additive,
         {100, 100, 100, 255},
         {200 / 255.f, 50 / 255.f, 0, 1},
         {255, 150, 100, 255}},
        {"additive is weighted by alpha",
         BlendMode::Additive,
         {100, 100, 100, 255},
         {1, 1, 1, 0.5f},
         {228, 228, 228, 255}},
        {"alpha mixes by alpha",
         BlendMode::Alpha,
         {0, 0, 0, 255},
         {1, 1, 1, 0.5f},
         {128, 128, 128, 255}},
        {"alpha at full replaces",
         BlendMode::Alpha,
         {10, 20, 30, 255},
         {1, 0, 0, 1},
         {255, 0, 0, 255}},
        {"opaque ignores the alpha",
         BlendMode::Opaque,
         {10, 20, 30, 255},
         {0, 1, 0, 0.1f},
         {0, 255, 0, 255}},
        {"multiply darkens",
         BlendMode::Multiply,
         {200, 100, 50, 255},
         {0.5f, 1, 0, 1},
         {100, 100, 0, 255}},
        {"screen brightens without clipping",
         BlendMode::Screen,
         {128, 0, 255, 255},
         {0.5f, 0.5f, 0.5f, 1},
         {191, 128, 255, 255}},
    };
    for (const Case& c : cases) {
        Board b(4, 4, c.dst);
        // The rectangle covers the whole board, so pixel (2, 2) has full coverage and shows the
        // blend arithmetic alone. Additive at alpha 0.5 gives 100 + 127.5, about 228; screen gives
        // 255 - (255 - 128) * 0.5, about 191.
        b.painter.FillRect({0, 0, 4, 4}, c.src, c.mode);
        EXPECT_TRUE(Near(b.At(2, 2), c.expected)) << c.name;
    }
}

TEST(Painter, OpacityAndClipLimitWhatIsDrawn) {
    Board b(8, 8, {0, 0, 0, 255});
    b.painter.PushClipRect(RectInt{2, 2, 3, 3});
    // Opaque mode ignores the colour's own alpha but not the pushed opacity: white over black at
    // 0.5 comes out as 128.
    b.painter.PushOpacity(0.5f);
    b.painter.FillRect({0, 0, 8, 8}, Color::White(), BlendMode::Opaque);
    b.painter.PopOpacity();
    b.painter.PopClipRect();
    EXPECT_EQ(b.At(1, 1), Color32(0, 0, 0, 255));
    EXPECT_EQ(b.At(5, 5), Color32(0, 0, 0, 255));
    EXPECT_TRUE(Near(b.At(3, 3), {128, 128, 128, 255}));
}

TEST(Painter, EdgesAreWeightedByCoverage) {
    Board b(8, 8, {0, 0, 0, 255});
    // The rectangle spans x 1.5 to 4.5 and y 1 to 3, so columns 1 and 4 blend to 128, columns 2
    // and 3 are full and column 5 stays black.
    b.painter.FillRect({1.5f, 1, 3, 2}, Color::White());  // half a pixel at the left and right edge
    EXPECT_TRUE(Near(b.At(1, 1), {128, 128, 128, 255}));
    EXPECT_EQ(b.At(2, 1), Color32(255, 255, 255, 255));
    EXPECT_TRUE(Near(b.At(4, 2), {128, 128, 128, 255}));
    EXPECT_EQ(b.At(5, 1), Color32(0, 0, 0, 255));

    Board c(21, 21, {0, 0, 0, 255});
    // Pixel centres sit at whole numbers plus 0.5, so (10, 10) is centred on the circle. Going up
    // the column, (10, 4) is exactly 6 away and gets about half; (10, 3) gets none.
    c.painter.FillCircle({10.5f, 10.5f}, 6, Color::White());
    EXPECT_EQ(c.At(10, 10), Color32(255, 255, 255, 255));
    EXPECT_EQ(c.At(10, 3), Color32(0, 0, 0, 255));  // a pixel centre 7 from the middle
    Color32 rim = c.At(10, 4);                      // centre exactly on the rim: half covered
    EXPECT_TRUE(Near(rim, {128, 128, 128, 255}, 3)) << ToString(rim);
}

TEST(Painter, TrianglesOfOneQuadShareTheirDiagonalWithoutASeam) {
    // Additive at half strength: a pixel drawn twice would stand out at twice the value.
    Board b(16, 16, {0, 0, 0, 255});
    Vertex2D quad[4] = {{{2, 2}, {}, Color32(255, 255, 255, 128)},
                        {{14, 3}, {}, Color32(255, 255, 255, 128)},
                        {{13, 14}, {}, Color32(255, 255, 255, 128)},
                        {{3, 13}, {}, Color32(255, 255, 255, 128)}};
    // With a null texture only the vertex colours count. White at alpha 128 adds 128 to black; a
    // pixel hit by both triangles would reach 255, and one missed by both would stay 0.
    b.painter.DrawQuad(quad, nullptr, BlendMode::Additive);
    // These pixels follow the diagonal from corner 0 to corner 2 closely, while (8, 6) lies away
    // from it. The next check pins that reference to 128.
    for (int i = 4; i < 12; ++i) EXPECT_TRUE(Near(b.At(i, i), b.At(8, 6))) << i;
    EXPECT_TRUE(Near(b.At(8, 6), {128, 128, 128, 255}));
}

TEST(Painter, ConvexFillMatchesTheSameQuadAsTrianglesInEitherWinding) {
    const Vector2 corners[4] = {{2, 2}, {14, 3}, {13, 14}, {3, 13}};
    const Color32 half(255, 255, 255, 128);
    Board tri(16, 16, {0, 0, 0, 255});
    Vertex2D quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i], {}, half};
    tri.painter.DrawQuad(quad, nullptr, BlendMode::Additive);
    const Vector2 reversed[4] = {corners[3], corners[2], corners[1], corners[0]};
    // Arrays decay to pointers in this list, so the corner count 4 has to be passed along. A fill
    // that took "inside" from one fixed side of each edge would leave one of the two boards black.
    for (auto* points : {corners, reversed}) {
        Board b(16, 16, {0, 0, 0, 255});
        b.painter.FillConvex({points, 4}, half, BlendMode::Additive);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_TRUE(Near(b.At(x, y), tri.At(x, y), 1)) << x << "," << y;
    }

    // A pentagon's pixels add up to its area; a degenerate or oversized polygon draws nothing.
    Board p(32, 32, {0, 0, 0, 255});
    const Vector2 pentagon[5] = {
        {16, 4.3f}, {27.2f, 12.5f}, {22.9f, 25.7f}, {9.1f, 25.7f}, {4.8f, 12.5f}};
    p.painter.FillConvex(pentagon, Color32(255, 255, 255, 255));
    double area = 0, covered = 0;
    for (int i = 0; i < 5; ++i) {
        const Vector2 a = pentagon[i], c = pentagon[(i + 1) % 5];
        // Shoelace formula: half the cross product of each corner with the next, with % 5 closing
        // the loop. The listed order gives a positive sum, about 330.8; the reverse order would
        // give a negative one.
        area += 0.5 * (a.x * c.y - c.x * a.y);
    }
    // White over black leaves each red value at 255 times the pixel's coverage, so the sum is the
    // covered area. The 1 percent allowance is about 3.3 pixels.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) covered += p.At(x, y).r / 255.0;
    EXPECT_NEAR(covered, area, area * 0.01);
    Board n(8, 8, {0, 0, 0, 255});
    const Vector2 line[3] = {{1, 1}, {4, 4}, {7, 7}};
    n.painter.FillConvex(line, Color32(255, 255, 255, 255));
    // Nine corners are over the limit. They enclose most of the board, so an all-black result
    // shows the polygon is dropped whole.
    const Vector2 many[9] = {{1, 1}, {6, 1}, {7, 2}, {7, 6}, {6, 7},
                             {2, 7}, {1, 6}, {1, 3}, {1, 2}};
    n.painter.FillConvex(many, Color32(255, 255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(n.At(x, y), Color32(0, 0, 0, 255));
}

TEST(Painter, PicturesStayUprightInPixelAndWorldSpace) {
    Texture2D t(1, 2);
    t.filterMode = FilterMode::Point;
    t.SetPixel32(0, 1, Color32(255, 0, 0, 255));  // top texel red
    t.SetPixel32(0, 0, Color32(0, 0, 255, 255));  // bottom texel blue
    Board ui(4, 4, {0, 0, 0, 255});
    ui.painter.DrawImage(t, {0, 0, 4, 4});
    EXPECT_EQ(ui.At(1, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(ui.At(1, 3), Color32(0, 0, 255, 255));
    Board world(4, 4, {0, 0, 0, 255});
    // World x and y from -2 to 2 map onto the 4 by 4 board with y = 2 at its top edge, so the
    // image fills the board and its red texel belongs on row 0.
    world.painter.PushSpace(Painter::OrthographicToPixels({0, 0}, 2, {0, 0, 4, 4}), true);
    world.painter.DrawImage(t, {-2, -2, 4, 4});
    EXPECT_EQ(world.At(1, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(world.At(1, 3), Color32(0, 0, 255, 255));
    // A quarter turn puts the picture's top at the left (counter-clockwise in y-up space).
    Board turned(4, 4, {0, 0, 0, 255});
    turned.painter.PushSpace(Painter::OrthographicToPixels({0, 0}, 2, {0, 0, 4, 4}), true);
    // The angle is in radians. A turn of pi / 2 takes the middle of the top edge from (0, 2) to
    // (-2, 0), which is column 0.
    turned.painter.DrawImageRotated(t, {0, 0}, {4, 4}, 3.14159265f / 2);
    EXPECT_EQ(turned.At(0, 2), Color32(255, 0, 0, 255));
    EXPECT_EQ(turned.At(3, 2), Color32(0, 0, 255, 255));
}

TEST(Painter, TrailColourFollowsItsPointsAndThinTrailsFade) {
    Board b(40, 9, {0, 0, 0, 255});
    TrailPoint trail[3] = {{{2, 4.5f}, 3, Color32(255, 0, 0, 255)},
                           {{20, 4.5f}, 3, Color32(128, 0, 128, 255)},
                           {{38, 4.5f}, 3, Color32(0, 0, 255, 255)}};
    // Width 3 around y 4.5 covers rows 3 to 5. Pixel (4, 4) is centred about 14 percent of the way
    // from the first point to the second, so linear mixing gives red near 237 and blue near 18.
    b.painter.DrawLineStrip(trail, BlendMode::Additive);
    EXPECT_GT(b.At(4, 4).r, 200);
    EXPECT_LT(b.At(4, 4).b, 60);
    EXPECT_GT(b.At(36, 4).b, 200);
    EXPECT_LT(b.At(36, 4).r, 60);
    EXPECT_EQ(b.At(20, 0), Color32(0, 0, 0, 255));  // outside the width
    // A quarter-pixel line is drawn one pixel wide at a quarter strength.
    Board thin(10, 5, {0, 0, 0, 255});
    thin.painter.DrawLine({0, 2.5f}, {10, 2.5f}, 0.25f, Color::White(), BlendMode::Additive);
    EXPECT_TRUE(Near(thin.At(5, 2), {64, 64, 64, 255}, 3));
    EXPECT_EQ(thin.At(5, 1), Color32(0, 0, 0, 255));
}

TEST(Painter, GlowIsBrightestInTheMiddleAndFadesToNothing) {
    Board b(41, 41, {0, 0, 0, 255});
    b.painter.DrawGlow({20.5f, 20.5f}, 16, Color::White(), 0.3f);
    int centre = b.At(20, 20).r, mid = b.At(28, 20).r, edge = b.At(35, 20).r;
    EXPECT_GT(centre, 200);
    EXPECT_GT(centre, mid);
    EXPECT_GT(mid, edge);
    EXPECT_LT(edge, 12);
    EXPECT_EQ(b.At(20, 2).r, 0);  // beyond the radius
}

TEST(Painter, NonsenseInputDrawsNothingAndDoesNotCrash) {
    Board b(8, 8, {0, 0, 0, 255});
    float nan = std::nanf("");
    // Ordered comparisons with NaN are false, so a check such as x < 0 doesn't reject it, and
    // converting it to an integer is undefined.
    b.painter.FillRect({nan, 0, 4, 4}, Color::White());
    b.painter.FillCircle({nan, nan}, 3, Color::White());
    b.painter.DrawGlow({4, 4}, -2, Color::White());
    Vertex2D v[3] = {{{nan, 1}, {}}, {{3, 3}, {}}, {{1, 5}, {}}};
    // Index 99 lies past the three vertices; following it would read outside v.
    uint32_t idx[] = {0, 1, 2, 0, 1, 99};
    b.painter.DrawTriangles(v, idx, nullptr);
    b.painter.DrawImage(Texture2D(), {0, 0, 8, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(b.At(x, y), Color32(0, 0, 0, 255)) << x << "," << y;
    // Far beyond every int: still the whole board.
    b.painter.FillRect({-1e20f, -1e20f, 1e30f, 1e30f}, Color::White());
    // The far edge, -1e20 + 1e30, is beyond int as well, so the rectangle has to be limited to the
    // board before its edges become pixel indices.
    EXPECT_EQ(b.At(0, 0), Color32(255, 255, 255, 255));
    EXPECT_EQ(b.At(7, 7), Color32(255, 255, 255, 255));
    Painter none;
    none.FillRect({0, 0, 4, 4}, Color::White());
}

// A pop without its push is a programmer error: a debug build stops there with the message; a
// release build goes on with the painter's state as it was.
TEST(PainterDeathTest, APopWithoutItsPushStopsADebugBuildAndLeavesTheStateAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Board b(8, 8, {0, 0, 0, 255});
    // Without NDEBUG the statement runs in a child process, so b here is untouched by it. With
    // NDEBUG it runs in this process, and the three stray pops act on b before the fill below.
    EXPECT_DEBUG_DEATH(b.painter.PopTransform(), "PopTransform without a PushTransform");
    EXPECT_DEBUG_DEATH(b.painter.PopClipRect(), "PopClipRect without a PushClipRect");
    EXPECT_DEBUG_DEATH(b.painter.PopOpacity(), "PopOpacity without a PushOpacity");
    // Whole board, no clip, full opacity: a fill still covers every pixel, untinted.
    b.painter.FillRect({0, 0, 8, 8}, Color::White());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(b.At(x, y), Color32(255, 255, 255, 255)) << x << "," << y;
}

}  // namespace
}  // namespace engine
