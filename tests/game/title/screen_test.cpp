// The title screen as drawn: a 540x960 picture with the parts where the layout puts them.

#include <cstdlib>

#include "engine/render/screen_capture.h"
#include "tests/game/title/title_fixture.h"

namespace game::test {
namespace {

// Writes the screen for a look by eye when YOMIBI_TITLE_SNAPSHOTS names a folder.
void Snapshot(const engine::RenderTexture& screen, const char* name) {
    if (const char* dir = std::getenv("YOMIBI_TITLE_SNAPSHOTS"))
        engine::ScreenCapture::WritePng(screen, std::filesystem::path(dir) / name);
}

// Share of pixels in a screen rectangle (y down from the top) that differ from the night sky.
float Ink(const engine::RenderTexture& screen, int x0, int y0, int x1, int y1) {
    int lit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2, ++all) {
            engine::Color32 c = screen.GetPixel32(x, 959 - y);
            if (c.r > 60 || c.g > 60 || c.b > 80) ++lit;
        }
    return all ? static_cast<float>(lit) / all : 0;
}

class TitleScreenTest : public TitleFixture {
protected:
    // Draws one frame (the others skip drawing) and keeps it for a look by eye.
    void Shot(const char* name) {
        auto* ui = engine::ui::UiSystem::Of(*world);
        ui->drawInRenderHook = true;
        Frame();
        ui->drawInRenderHook = false;
        Snapshot(*screen, name);
    }
};

TEST_F(TitleScreenTest, DrawsTheLogoNameCardRoomListAndStartButton) {
    StartWorld(false);
    Shot("title.png");
    EXPECT_GT(Ink(*screen, 170, 40, 370, 130), 0.05f);  // logo
    EXPECT_GT(Ink(*screen, 40, 180, 500, 280), 0.8f);   // name card
    EXPECT_GT(Ink(*screen, 40, 590, 500, 650), 0.0f);   // room rows
    EXPECT_GT(Ink(*screen, 130, 820, 410, 880), 0.8f);  // start button
    EXPECT_EQ(title()->PlayerNameText_->text, "おなまえ");

    title()->OpenRoomSelectUI(1);
    Shot("title-create.png");
    title()->OpenSelectTagUI();
    Frame(30);
    Shot("title-tags.png");
    title()->CloseSelectTagUI();
    Frame(30);
    title()->OpenTabUI();
    Frame(30);
    Shot("title-howto.png");
    title()->CloseTabUI();
    Frame(30);
    title()->OpenConfirmationURL(0);
    Shot("title-link.png");
    ClickOn(Control("Cancel")->gameObject());

    // In English every fixed label follows, and the city slots and words refill.
    world->localization().SetSelectedLocale("en");
    Shot("title-en.png");
    EXPECT_EQ(
        Control("StartButton")->gameObject()->GetComponentInChildren<engine::ui::Text>(true)->text,
        "Start");
    EXPECT_EQ(cities()->SelectTagText_[0]->text, "Tokyo");
    EXPECT_GT(Ink(*screen, 130, 820, 410, 880), 0.8f);

    // The language list opens inside the screen.
    auto* menu = Control<engine::ui::Dropdown>("Language");
    ClickOn(menu->gameObject());
    ASSERT_TRUE(menu->IsExpanded());
    Shot("title-language.png");
    for (auto* rt : menu->listObject()->GetComponentsInChildren<engine::ui::RectTransform>()) {
        const engine::Rect r = rt->WorldRect();
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.yMax(), 960.5f);
    }
}

}  // namespace
}  // namespace game::test
