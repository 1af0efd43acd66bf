// A picture of the room holds the room as the cameras drew it in that frame; the overlay over
// the screen is drawn after the grab, so the buttons are on the screen but not in the picture.

#include "room_fixture.h"

namespace game::test {
namespace {

TEST_F(RoomVisit, PictureIsTheFrameWithoutTheOverlay) {
    LightAtCandle();
    Press(false);
    SetRendering(true);
    Frame(10);
    auto* capture = Capture();
    capture->StartScreenShot();
    Frame();
    ASSERT_FALSE(capture->bIsProcess);
    auto& list = Instance()->ScreenShotInfoList;
    ASSERT_EQ(list.size(), 1u);
    const engine::Texture2D& picture = *list[0]->texture;
    auto& screen = engine::RenderSystem::Of(world)->Screen();
    ASSERT_EQ(picture.width(), screen.width());
    ASSERT_EQ(picture.height(), screen.height());

    // The capture button (bottom centre) is on the screen only.
    auto at = [](const auto& image, int x, int y) { return image.GetPixel32(x, y); };
    engine::Color32 button = at(screen, 270, 66), under = at(picture, 270, 66);
    EXPECT_GT(button.r, 150);
    EXPECT_NE(button.r, under.r);
    // Everywhere away from the overlay the two are the same pixels: the middle of the room,
    // the sparkler included.
    int differ = 0, compared = 0;
    for (int y = 160; y < 800; y += 3)
        for (int x = 0; x < 540; x += 3) {
            engine::Color32 a = at(picture, x, y), b = at(screen, x, y);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
            ++compared;
        }
    // The notice and hint panels are transparent; the picture panels are hidden.
    EXPECT_EQ(differ, 0) << "of " << compared;
}

}  // namespace
}  // namespace game::test
