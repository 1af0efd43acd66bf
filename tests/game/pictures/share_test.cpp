// Sharing: the result-screen share, the fresh-capture share, the share-sheet log line, and the
// store and tweet addresses.

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "game/autoplay/scene_probe.h"
#include "game/capture/result/result_ui_manager.h"
#include "game/capture/share/share_controller.h"
#include "game/capture/sns_manager.h"
#include "game/services/install/install_settings.h"
#include "scenes/result/result_scene.h"
#include "tests/game/pictures/pictures_fixture.h"

namespace pictures_test {
namespace {

using engine::Color32;

// Records what the attached file held at the moment the share sheet was opened.
class SnapshotShareSheet : public engine::RecordingShareSheet {
public:
    // Gets one entry per Share call, in the same order as Requests, so the same index in both
    // lists means the same share. It holds the bytes rather than the path, because a later share
    // writes to the same path again.
    std::vector<std::string> FilesAtShare;
    // Reads the file before the base class handles the request, so the stored bytes are what a
    // receiving app would have found at that moment, whatever happens to the file afterwards.
    void Share(const engine::ShareRequest& request, engine::ShareCallback onResult) override {
        FilesAtShare.push_back(ReadText(request.FilePath));
        RecordingShareSheet::Share(request, std::move(onResult));
    }
};

// Checks the eight signature bytes only, not whether the rest decodes; DecodePng is there for
// that. Searching backwards from position 0 can match at the very start only, so this is a prefix
// test, and a shorter or empty string gives false.
bool IsPng(const std::string& bytes) {
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

// Turns each %XX back into its byte, so "%0A%23" gives a newline and "#". A '%' with fewer than
// two characters after it is copied as it stands, and so is '+', which means a space encoded as
// '+' would show up as a difference. The two characters must be hex digits, as std::stoi throws
// when it finds no number.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the '%'.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

class ShareTest : public PicturesFixture {
protected:
    // The raw pointer is taken before the move, because afterwards the platform owns the sheet. It
    // serves only while the platform keeps this sheet, so a test that installs another one must
    // leave snapshot alone.
    ShareTest() {
        auto sheet = std::make_unique<SnapshotShareSheet>();
        snapshot = sheet.get();
        platform->shareSheet = std::move(sheet);
    }
    SnapshotShareSheet* snapshot = nullptr;
};

TEST_F(ShareTest, TheResultShareWritesTheComposedImageAtThePicturesPathAndOverwritesIt) {
    Pictures().push_back(MakePicture(180, 320, Color32(40, 190, 60, 255), "Sparkler_a.png"));
    Pictures().push_back(MakePicture(180, 320, Color32(210, 60, 40, 255), "Sparkler_b.png"));
    auto* manager = scenes::BuildResultScene(world);
    Frames(1);
    // Selects the second picture, so the name, path and colour expected below are those of
    // Sparkler_b, not of the first entry.
    manager->Thumbnails()[1]->GetComponent<engine::ui::Button>()->Press();
    Frames(1);

    // Saving first: the record gets its path, but only the share writes the file.
    manager->DownloadScreenShot();
    fs::path file = root.Path() / "data" / "Sparkler_b.png";
    EXPECT_EQ(Pictures()[1]->path, file.string());
    EXPECT_FALSE(fs::exists(file));

    engine::LogCapture log;
    manager->ShareCurrentSparkerImage();
    Frames(2);
    ASSERT_EQ(ShareSheet().Requests.size(), 1u);
    const engine::ShareRequest& request = ShareSheet().Requests[0];
    EXPECT_EQ(request.FilePath, file.string());
    EXPECT_EQ(request.Subject, "");
    EXPECT_EQ(request.Text, manager->ShareMessage_);
    EXPECT_FALSE(request.Text.empty());
    EXPECT_EQ(request.Url, "");
    EXPECT_EQ(Pictures()[1]->path, file.string());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "Share result: Shared, selected app: test.share.target"));

    DecodedPng png = DecodePng(file, root.Path());
    ASSERT_TRUE(png.error.empty()) << png.error;
    EXPECT_EQ(png.width, 180);
    EXPECT_EQ(png.height, 320);
    // The red of the second picture; the first one's green here would mean that the selection was
    // ignored.
    EXPECT_EQ(png.At(90, 250), Color32(210, 60, 40, 255));

    // A second share replaces the file.
    std::ofstream(file, std::ios::binary) << "stale";
    // Set before the call, as the recording sheet answers the next share with these values.
    ShareSheet().NextOutcome = engine::ShareOutcome::NotShared;
    ShareSheet().NextAppId = "";
    manager->ShareCurrentSparkerImage();
    Frames(2);
    ASSERT_EQ(ShareSheet().Requests.size(), 2u);
    // "stale" has no PNG signature, so passing here proves that the file was written anew. The
    // snapshot on the next line adds that this happened before the sheet opened.
    EXPECT_TRUE(IsPng(ReadText(file)));
    EXPECT_TRUE(IsPng(snapshot->FilesAtShare[1]));
    EXPECT_TRUE(log.Contains("Share result: NotShared, selected app: "));
}

// A desktop with no program to open the picture: pressing Share copies the text and the notice
// says that nothing could take the picture. Pressed three times, as a player would.
TEST_F(ShareTest, WithoutAShareHelperTheResultScreenSaysSo) {
    // Replaces the recording sheet with the desktop one and gives it an opener path at which this
    // test creates nothing. The outcome is therefore read from the log, the clipboard and the
    // notice instead of from recorded requests.
    platform->shareSheet = std::make_unique<engine::DesktopShareSheet>(
        platform->clipboard, (root.Path() / "no-opener").string());
    Pictures().push_back(MakePicture(90, 160, Color32(40, 190, 60, 255), "Sparkler_a.png"));
    auto* manager = scenes::BuildResultScene(world);
    Frames(1);
    auto* group = manager->DownloadNotify_->GetComponent<engine::ui::CanvasGroup>();
    ASSERT_TRUE(group && manager->DownloadNotifyText_);
    EXPECT_EQ(group->alpha, 0);
    // The button is found on screen and pressed through pointer input, so the test also covers the
    // way from the pointer to the manager.
    auto share = game::autoplay::FindControl<engine::ui::Button>(world, {"Share"});
    ASSERT_TRUE(share);
    engine::LogCapture log;
    for (int press = 0; press < 3; ++press) {
        world.input().SetPointerPosition(share->screenPoint);
        world.input().SetMouseButton(0, true);
        // A frame between button down and button up lets the interface see both states.
        Frames(1);
        world.input().SetMouseButton(0, false);
        // Leaves time for the notice to reach full alpha before it is checked; later rounds check
        // that pressing again leaves it readable.
        RunFor(0.6f);
        EXPECT_EQ(manager->DownloadNotifyText_->text, manager->ShareUnavailableNotice_);
        EXPECT_FLOAT_EQ(group->alpha, 1) << press;
    }
    EXPECT_TRUE(log.Contains("Share result: Unavailable"));
    EXPECT_EQ(platform->clipboard->GetText(), manager->ShareMessage_);
    // A save afterwards says what it did again.
    manager->DownloadScreenShot();
    // Saving and sharing write to the same text field, so the save has to replace the share's
    // notice.
    EXPECT_EQ(manager->DownloadNotifyText_->text, manager->SavedNotice_);
}

TEST_F(ShareTest, AFileThatCannotBeWrittenEndsTheShareWithAnError) {
    Pictures().push_back(MakePicture(90, 160, Color32(40, 190, 60, 255), "Sparkler_a.png"));
    auto* manager = scenes::BuildResultScene(world);
    Frames(1);
    // A plain file named "data" blocks both creating the folder and writing inside it. Unlike
    // removed permissions, this also stops a user with full rights.
    std::ofstream(root.Path() / "data", std::ios::binary) << "a file where the folder should be";
    engine::LogCapture log;
    manager->ShareCurrentSparkerImage();
    Frames(3);
    // The sheet must stay closed when there is no file to attach.
    EXPECT_TRUE(ShareSheet().Requests.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "could not be written"));
}

// The picture list is empty here, and the share is called directly, so the manager itself has to
// handle having nothing selected.
TEST_F(ShareTest, NoPictureShownMeansNoShare) {
    auto* manager = scenes::BuildResultScene(world);
    Frames(1);
    manager->ShareCurrentSparkerImage();
    Frames(2);
    EXPECT_TRUE(ShareSheet().Requests.empty());
}

TEST_F(ShareTest, TheFreshCaptureShareRemovesTheOldScreenshotFirst) {
    auto* camera = world.CreateGameObject("Main Camera")->AddComponent<engine::Camera>();
    camera->gameObject()->tag = "MainCamera";
    // A plain background with nothing in front makes the captured pixel predictable: 0.5 * 255 =
    // 127.5, which is expected as 128 in the last check.
    camera->backgroundColor = {1, 0.5f, 0, 1};
    auto* controller = world.CreateGameObject("Share")->AddComponent<game::ShareController>();
    controller->tweetText = "Look at my sparkler\n#Yomibi";
    fs::path file = root.Path() / "data" / "screenshot.png";
    // An output stream creates the file but not its folder, so the folder has to exist first.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "an old capture";
    Frames(1);

    engine::LogCapture log;
    controller->ShareCaptureScreenshot();
    Frames(3);
    ASSERT_EQ(ShareSheet().Requests.size(), 1u);
    const engine::ShareRequest& request = ShareSheet().Requests[0];
    EXPECT_EQ(request.FilePath, file.string());
    EXPECT_EQ(request.Subject, "");
    EXPECT_EQ(request.Text, controller->tweetText);
    EXPECT_EQ(request.Url, "") << "an empty address, as the result share gives";
    // The old bytes are no PNG, so this fails if the sheet opens before the new capture has
    // replaced them.
    ASSERT_TRUE(IsPng(snapshot->FilesAtShare[0])) << "the old capture was never shared";
    EXPECT_TRUE(log.Contains("Share result: Shared, selected app: test.share.target"));

    DecodedPng png = DecodePng(file, root.Path());
    ASSERT_TRUE(png.error.empty()) << png.error;
    EXPECT_EQ(png.width, 540);
    EXPECT_EQ(png.height, 960);
    EXPECT_EQ(png.At(10, 10), Color32(255, 128, 0, 255));
}

TEST_F(ShareTest, StoreAndTweetAddresses) {
    // Contains '?', '=' and '&' on purpose: left unencoded in the tweet address, the '&' would end
    // the text parameter and cut the link short.
    game::InstallSettings(platform->config).SetTweetDownloadLink("https://example.org/get?a=1&b=2");
    auto* sns = world.CreateGameObject("SNS")->AddComponent<game::SNSManager>();
    sns->OpenTwitter();
    sns->OpenURLEachStore();
    sns->OpenURL("https://example.org/page");
    ASSERT_EQ(Browser().Opened.size(), 3u);

    const std::string prefix = "https://twitter.com/intent/tweet?text=";
    const std::string& tweet = Browser().Opened[0];
    ASSERT_EQ(tweet.rfind(prefix, 0), 0u) << tweet;
    std::string encoded = tweet.substr(prefix.size());
    // The text starts with an encoded newline and '#', which puts the hashtag on a line of its own
    // below whatever the player types.
    EXPECT_EQ(encoded.rfind("%0A%23", 0), 0u);
    EXPECT_NE(
        encoded.find("Yomibi%0ADownload%3A%20https%3A%2F%2Fexample.org%2Fget%3Fa%3D1%26b%3D2"),
        std::string::npos);
    EXPECT_EQ(PercentDecode(encoded), "\n#Yomibi\nDownload: https://example.org/get?a=1&b=2");

    EXPECT_EQ(Browser().Opened[1],
              "https://play.google.com/store/apps/details?id=jp.yomibi.sparkler");
    EXPECT_EQ(Browser().Opened[2], "https://example.org/page");

    // Without a download link of its own the post links the store page.
    game::InstallSettings(platform->config).SetTweetDownloadLink("");
    sns->OpenTwitter();
    // Index 3, because the three addresses opened above are still in the list.
    EXPECT_EQ(
        PercentDecode(Browser().Opened[3].substr(prefix.size())),
        "\n#Yomibi\nDownload: https://play.google.com/store/apps/details?id=jp.yomibi.sparkler");
}

}  // namespace
}  // namespace pictures_test
