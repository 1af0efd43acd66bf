// The result scene: layout for any number of pictures, scrolling, the date, saving the
// composed image to the gallery, the notice, the link table.

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "game/capture/result/result_ui_manager.h"
#include "game/capture/share/confirmation_url.h"
#include "game/weather/data/weather_entity.h"
#include "scenes/result/result_scene.h"
#include "tests/game/pictures/pictures_fixture.h"

namespace pictures_test {
namespace {

using engine::Color32;
namespace ui = engine::ui;

// The tests build the result scene over the fixture's game instance, drive its ResultUIManager and
// check widgets, gallery files and the notice. Build puts the name, weather, pictures and clock in
// place before it makes the scene and runs one frame. The sub-camera composes the image that a
// save writes, so a change of picture or frame needs a frame before DownloadScreenShot. Saved
// files are decoded again and compared by pixel, with rows counted from the bottom. W and H are
// the size of the pictures and of the composed image.
constexpr int W = 360, H = 640;
// Clearly different colours, so that one decoded pixel tells which picture was saved.
const Color32 COLOURS[] = {{40, 190, 60, 255},
                           {210, 60, 40, 255},
                           {50, 70, 220, 255},
                           {200, 200, 40, 255},
                           {150, 40, 200, 255}};

// A tm counts years from 1900 and months from 0, so 2025, 11, 11 is stored as 125, 10, 11. The -1
// leaves it to mktime to work out whether summer time applies, and noon keeps an hour's difference
// from changing the date.
std::chrono::system_clock::time_point LocalNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class ResultFixture : public PicturesFixture {
protected:
    void Build(int pictures) {
        // The part after the slash is shown as the player's name, the part before it as the tag
        // with the # taken out.
        instance->PlayerNameTag = "騒がしい#祭人/はなこ";
        instance->Temperature = "26℃";
        instance->Humidity = "60%";
        auto icon = std::make_shared<engine::Texture2D>(8, 8);
        icon->MutablePixels().Fill(Color32(250, 250, 250, 255));
        instance->WeatherIcon = engine::Sprite::FromTexture(icon);
        // The index at the end of the name keeps the file names apart, so a gallery file can be
        // matched to its picture.
        for (int i = 0; i < pictures; ++i)
            Pictures().push_back(MakePicture(
                W, H, COLOURS[i % 5], "Sparkler_2025-11-11-12000000" + std::to_string(i) + ".png"));
        // A fixed clock makes the date on the frame the same on whatever day the tests run.
        world.time().SetWallClock([] { return LocalNoon(2025, 11, 11); });
        manager = scenes::BuildResultScene(world);
        Frames(1);
    }
    bool Arrow(int i) const { return manager->ScrollArrows_[i]->activeSelf(); }
    void ChooseThumbnail(int i) {
        manager->Thumbnails()[i]->GetComponent<ui::Button>()->Press();
        Frames(1);  // the sub-camera composes it
    }
    // 0 is hidden and 1 fully shown; values between belong to a fade.
    float NoticeAlpha() const {
        return manager->DownloadNotify_->GetComponent<ui::CanvasGroup>()->alpha;
    }
    // Asks the platform for its folder at each call, so it follows a gallery that a test has
    // swapped in. The file itself need not exist.
    fs::path GalleryFile(int picture) const {
        return platform->gallery.Folder() / "Yomibi" / Pictures()[picture]->fileName;
    }
    fs::path DataFile(int picture) const {
        return root.Path() / "data" / Pictures()[picture]->fileName;
    }
    // Lets the const helpers above read the list. On its own it would hide the base class's
    // version, which Build needs to add pictures, so the using line below brings that one back.
    const std::vector<std::shared_ptr<game::ScreenShotInfo>>& Pictures() const {
        return instance->ScreenShotInfoList;
    }
    using PicturesFixture::Pictures;

    game::ResultUIManager* manager = nullptr;
};

// Adds GetParam to the same fixture, so plain and parameterised tests share Build and the helpers.
class ResultLayoutTest : public ResultFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ResultLayoutTest, LaysOutThePicturesTheFrameAndTheArrows) {
    const int n = GetParam();
    Build(n);
    EXPECT_EQ(manager->PlayerName_->text, "はなこ");
    EXPECT_EQ(manager->PlayerNameTag_->text, "騒がしい祭人");
    EXPECT_EQ(manager->WeahterTemperature_->text, "26℃");
    EXPECT_EQ(manager->WeahterHumidity_->text, "60%");
    EXPECT_EQ(manager->WeahterIcon_->sprite, instance->WeatherIcon);
    EXPECT_EQ(manager->Date_->text, "2025  .11  .11");
    EXPECT_EQ(static_cast<int>(manager->Thumbnails().size()), n);
    EXPECT_EQ(manager->SparklerRawImage_->gameObject()->activeSelf(), n > 0);
    EXPECT_EQ(manager->NoPictures_->activeSelf(), n == 0) << "an empty visit says so";
    EXPECT_FALSE(Arrow(0));
    // The list starts at its beginning, so only the second arrow can show, and only from three
    // pictures on.
    EXPECT_EQ(Arrow(1), n >= 3);
    EXPECT_FALSE(manager->TwitterShareButton_->gameObject()->activeSelf());
    EXPECT_TRUE(manager->SNSShareButton_->gameObject()->activeSelf());
    EXPECT_TRUE(manager->SNSShareButton_->interactable());
    EXPECT_FLOAT_EQ(manager->MaxHeight, 560);
    EXPECT_FLOAT_EQ(manager->SubCamera_->orthographicSize, 4.9f);
    // Three frames of 0.05 s, enough for the sub-camera's size to go from 4.9 to its final 5.
    RunFor(0.15f);
    EXPECT_FLOAT_EQ(manager->SubCamera_->orthographicSize, 5);
    // The checks below read the first picture, which an empty visit lacks.
    if (n == 0) return;

    EXPECT_EQ(manager->SparklerImage_->sprite->texture, Pictures()[0]->texture);
    EXPECT_EQ(manager->RenderTexture_->width(), W);
    EXPECT_EQ(manager->RenderTexture_->height(), H);
    EXPECT_EQ(manager->CanvasScaler_->referenceResolution, (engine::Vector2{W, H}));
    engine::Rect box = manager->SparklerRawImage_->rectTransform()->rect();
    EXPECT_FLOAT_EQ(box.height, 560);
    // The box keeps the picture's proportions at the full height: 560 * 360 / 640 = 315.
    EXPECT_FLOAT_EQ(box.width, 560.0f * W / H);
    for (int i = 0; i < n; ++i) {
        auto* image = manager->Thumbnails()[i]->GetComponent<ui::Image>();
        EXPECT_EQ(image->sprite->texture, Pictures()[i]->texture);
        EXPECT_TRUE(image->preserveAspect);
        EXPECT_EQ(manager->Thumbnails()[i]->transform()->parent(),
                  manager->ContentView_->transform());
    }
}

// No pictures, one below the arrow limit, exactly at it, and well above it.
INSTANTIATE_TEST_SUITE_P(PictureCounts, ResultLayoutTest, ::testing::Values(0, 2, 3, 5));

TEST(ResultDate, PointsAndBlanks) {
    struct Case {
        int y, m, d;
        const char* text;
    };
    // Two-digit months and days lose the blanks after the point, while single digits keep them and
    // gain a zero: 10 gives ".10" and 8 gives ".  08".
    for (Case c : {Case{2025, 1, 1, "2025  .  01  .  01"}, Case{2025, 11, 11, "2025  .11  .11"},
                   Case{2024, 10, 15, "2024  .10  .15"}, Case{2024, 8, 5, "2024  .  08  .  05"}})
        EXPECT_EQ(game::FormatResultDate("yyyy  .  MM  .  dd", LocalNoon(c.y, c.m, c.d)), c.text);
}

TEST_F(ResultFixture, ArrowsFollowTheScrollBar) {
    Build(3);
    // Close to an end, the arrow pointing to that end goes: 0.95 leaves the first, 0.05 the
    // second, and the middle shows both.
    manager->OnValueChangedScrollBar(0.95f);
    EXPECT_TRUE(Arrow(0));
    EXPECT_FALSE(Arrow(1));
    manager->OnValueChangedScrollBar(0.05f);
    EXPECT_FALSE(Arrow(0));
    EXPECT_TRUE(Arrow(1));
    manager->OnValueChangedScrollBar(0);  // changes nothing
    EXPECT_FALSE(Arrow(0));
    EXPECT_TRUE(Arrow(1));
    manager->OnValueChangedScrollBar(0.5f);
    EXPECT_TRUE(Arrow(0));
    EXPECT_TRUE(Arrow(1));

    // Places the bar without telling its listeners, so the press starts from a known value.
    manager->Scrollbar_->SetValueWithoutNotify(0.05f);
    manager->OnPressButton(true);
    EXPECT_FLOAT_EQ(manager->Scrollbar_->value(), 0);
    manager->Scrollbar_->SetValueWithoutNotify(0.95f);
    manager->OnPressButton(false);
    EXPECT_FLOAT_EQ(manager->Scrollbar_->value(), 1);
    // One press moves the bar by 0.1, here from 0.5 to 0.6. The two presses before started 0.05
    // from an end and stopped at 0 and 1 instead of passing them.
    manager->Scrollbar_->SetValueWithoutNotify(0.5f);
    manager->OnPressButton(false);
    EXPECT_FLOAT_EQ(manager->Scrollbar_->value(), 0.6f);
}

TEST_F(ResultFixture, TwoThumbnailsNeverShowArrows) {
    Build(2);
    // The middle of the bar shows both arrows with three pictures, so here it is the count that
    // keeps them off.
    manager->OnValueChangedScrollBar(0.5f);
    EXPECT_FALSE(Arrow(0));
    EXPECT_FALSE(Arrow(1));
}

TEST_F(ResultFixture, SavingTheSecondThumbnailSavesTheComposedImageUnderItsName) {
    // The desktop gallery as the environment names it.
    fs::path xdgPictures = root.Path() / "xdg-pictures";
    // Copies the text, because the pointer from getenv may not survive a later setenv. The
    // optional keeps an unset variable apart from an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    auto xdg = saved("XDG_PICTURES_DIR"), own = saved("YOMIBI_PICTURES_DIR");
    ::setenv("XDG_PICTURES_DIR", xdgPictures.c_str(), 1);
    ::unsetenv("YOMIBI_PICTURES_DIR");
    // The variables are read here, so they can be put back at once. That happens before the
    // assertion below, which would leave the test early and let the changes reach other tests.
    platform->gallery = engine::Gallery(engine::Paths::FromEnvironment().PicturesFolder());
    restore("XDG_PICTURES_DIR", xdg);
    restore("YOMIBI_PICTURES_DIR", own);
    ASSERT_EQ(platform->gallery.Folder(), xdgPictures);
    Build(2);
    ChooseThumbnail(1);
    EXPECT_EQ(manager->SparklerImage_->sprite->texture, Pictures()[1]->texture);
    manager->DownloadScreenShot();

    // The record gets a path in the data folder even though the image goes to the gallery alone.
    EXPECT_EQ(Pictures()[1]->path, DataFile(1).string());
    EXPECT_TRUE(Pictures()[0]->path.empty());
    EXPECT_FALSE(fs::exists(DataFile(1))) << "a save writes no file of its own";
    ASSERT_TRUE(fs::exists(GalleryFile(1)));
    EXPECT_FALSE(fs::exists(GalleryFile(0)));

    DecodedPng png = DecodePng(GalleryFile(1), root.Path());
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, W);
    ASSERT_EQ(png.height, H);
    // Column 180, row 384 from the bottom: a point clear of the frame's band.
    EXPECT_EQ(png.At(W / 2, H * 6 / 10), COLOURS[1]) << "the picture fills the image";
    // The frame's band at the bottom is solid: nothing of the picture shows through it, and
    // its texts are lighter than it.
    Color32 band = png.At(W - 8, 110);
    EXPECT_LE(band.r, 12);
    EXPECT_LE(band.g, 12);
    EXPECT_LE(band.b, 22);
    int textPixels = 0;
    // Counts bright green values where the date stands. The band's green is at most 12 and this
    // picture's is 60, so neither can pass for text.
    for (int y = 150; y < 230; ++y)
        for (int x = 22; x < 200; ++x)
            if (png.At(x, y).g > 160) ++textPixels;
    EXPECT_GT(textPixels, 40) << "the date is written on the band";
    Frames(1);
    EXPECT_GT(NoticeAlpha(), 0);

    // Saving again never replaces the first file.
    manager->DownloadScreenShot();
    // The second file takes the same name with " (2)" before the extension.
    EXPECT_TRUE(fs::exists(GalleryFile(1).parent_path() /
                           (fs::path(Pictures()[1]->fileName).stem().string() + " (2).png")));
}

TEST_F(ResultFixture, HidingTheDateBlockTakesTheFrameOutOfTheSavedImage) {
    Build(1);
    manager->SwitchDateInfo();
    EXPECT_FALSE(manager->bIsDataInfo);
    EXPECT_FALSE(manager->DateInfo_->activeSelf());
    // The sub-camera has to compose the image again without the date block before it is saved.
    Frames(1);
    manager->DownloadScreenShot();
    DecodedPng png = DecodePng(GalleryFile(0), root.Path());
    ASSERT_TRUE(png.error.empty()) << png.error;
    // The same spot that is nearly black when the band is shown.
    EXPECT_EQ(png.At(W - 8, 110), COLOURS[0]) << "no band over the picture";
    manager->SwitchDateInfo();
    EXPECT_TRUE(manager->DateInfo_->activeSelf());
}

TEST_F(ResultFixture, TheSceneLoadsByNameWithThePicturesOfTheVisit) {
    // Added to the game instance before the scene loads, as pictures taken during a visit would
    // be.
    Pictures().push_back(MakePicture(W, H, COLOURS[2], "Sparkler_kept.png"));
    scenes::RegisterResultScene(world);
    world.LoadScene("30_Result");
    Frames(2);
    // Build was not called, so the fixture's manager is still null and the loaded one has to be
    // looked up.
    auto* loaded = world.FindObjectOfType<game::ResultUIManager>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Thumbnails().size(), 1u);
    EXPECT_EQ(loaded->SparklerImage_->sprite->texture, Pictures()[0]->texture);
    EXPECT_EQ(loaded->SparklerRawImage_->renderTexture->GetPixel32(W / 2, H * 6 / 10), COLOURS[2]);
}

TEST_F(ResultFixture, WeatherThatArrivesOnTheResultScreenShows) {
    instance->WeatherIcon = nullptr;
    Build(1);
    // Emptied after the scene is built, so the texts checked below can only come from the late
    // report.
    instance->Temperature.clear();
    instance->Humidity.clear();
    game::WeatherEntity late;
    late.weather.push_back({"Rain", "10n"});
    // Shown without decimals: 18.4 becomes "18℃".
    late.main.temp = 18.4f;
    late.main.humidity = 91;
    instance->GetWeatherInfo(late);
    Frames(1);
    EXPECT_EQ(manager->WeahterTemperature_->text, "18℃");
    EXPECT_EQ(manager->WeahterHumidity_->text, "91%");
    EXPECT_TRUE(manager->WeahterIcon_->enabled());
    EXPECT_EQ(manager->WeahterIcon_->sprite, instance->WeatherIcon);
}

TEST_F(ResultFixture, NothingToSaveWithoutPictures) {
    Build(0);
    manager->DownloadScreenShot();
    Frames(2);
    // Not even the album folder is made when there is nothing to save.
    EXPECT_FALSE(fs::exists(root.Path() / "pictures" / "Yomibi"));
    EXPECT_EQ(NoticeAlpha(), 0);
}

// A gallery that cannot take the picture (a file where its folder should be): the notice says
// the save failed, and a later save that works says it saved.
TEST_F(ResultFixture, AFailedSaveShowsTheFailureNotSuccess) {
    Build(1);
    fs::create_directories(platform->gallery.Folder());
    const fs::path album = platform->gallery.Folder() / "Yomibi";
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // save tries to use the name as a folder.
    std::ofstream(album, std::ios::binary) << "not a folder";
    manager->DownloadScreenShot();
    RunFor(0.5f);
    EXPECT_EQ(NoticeAlpha(), 1);
    EXPECT_EQ(manager->DownloadNotifyText_->text, manager->SaveFailedNotice_);
    // With equal texts the check above could not tell failure from success.
    EXPECT_NE(manager->SaveFailedNotice_, manager->SavedNotice_);

    // Clears the way for the album folder, so the same call can now succeed.
    fs::remove(album);
    manager->DownloadScreenShot();
    EXPECT_EQ(manager->DownloadNotifyText_->text, manager->SavedNotice_);
    EXPECT_TRUE(fs::exists(GalleryFile(0)));
}

TEST_F(ResultFixture, TwoSavesWithinFourSecondsKeepTheNoticeUpFourSecondsAfterTheSecond) {
    Build(1);
    manager->DownloadScreenShot();
    RunFor(0.5f);
    EXPECT_EQ(NoticeAlpha(), 1);
    RunFor(1.5f);  // t = 2
    // This save must start the four seconds afresh. The fade-in ends at 2.4 and the hold at 6.4,
    // so the notice is still full at 6.2 and gone by 7.
    manager->DownloadScreenShot();
    RunFor(4.2f);  // t = 6.2: the first save alone would have faded out by 4.8
    EXPECT_EQ(NoticeAlpha(), 1);
    RunFor(0.8f);  // t = 7: held 4 s after the second fade-in (2.4), then faded
    EXPECT_EQ(NoticeAlpha(), 0);
}

TEST_F(ResultFixture, LinkTableRowsOpenTheConfirmation) {
    Build(1);
    auto& dialog = *manager->ConfirmationURL_;
    ASSERT_EQ(manager->ConfirmationURLTable_.GetList().size(), 2u);
    // The table has rows 0 and 1 only; an index outside it still opens the dialog, with both texts
    // empty.
    manager->OpenConfirmationURL(5);
    EXPECT_TRUE(dialog.gameObject()->activeSelf());
    EXPECT_EQ(dialog.SiteNameText_->text, "");
    EXPECT_EQ(dialog.SiteURLText_->text, "");
    dialog.CloseUI();

    manager->OpenConfirmationURL(1);
    EXPECT_EQ(dialog.SiteNameText_->text, "Google Play");
    EXPECT_EQ(dialog.SiteURLText_->text,
              "https://play.google.com/store/apps/details?id=jp.yomibi.sparkler");
    dialog.CloseUI();
    EXPECT_FALSE(dialog.gameObject()->activeSelf());
    // Two dialogs have been opened and closed by now, so showing an address does not launch it;
    // only OpenURL does.
    EXPECT_TRUE(Browser().Opened.empty()) << "cancelling opens nothing";

    manager->OpenConfirmationURL(0);
    // Closes the dialog and hands the address to the recording browser, which keeps it in a list
    // for the checks below.
    dialog.OpenURL();
    EXPECT_FALSE(dialog.gameObject()->activeSelf());
    ASSERT_EQ(Browser().Opened.size(), 1u);
    EXPECT_EQ(Browser().Opened[0], "http://127.0.0.1:7350/site/index.html")
        << "the game's own page on the server it plays on";
}

}  // namespace
}  // namespace pictures_test
