// Gallery, share sheet, browser: real files in a temporary folder and a real child process
// standing in for xdg-open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/browser.h"
#include "engine/platform/gallery.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/share_sheet.h"
#include "temp_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The iterator pair fills the vector byte for byte, so an empty text gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// An opener that writes its argument count and arguments, one a line, to `record`.
fs::path FakeOpener(const TempFolder& temp, const fs::path& record, int exitCode = 0) {
    // The exit code picks the file name so that a working and a failing opener can exist side by
    // side in one folder. Every non-zero code shares a name, so a second failing opener in the
    // same folder replaces the first.
    fs::path script = temp.Path() / (exitCode == 0 ? "fake-open" : "fake-open-failing");
    // Printing the count first tells one argument from several: a single path gives "1", then the
    // path, even if it holds spaces. The redirection truncates, so the record shows the latest run
    // only. The record path sits in single quotes and so must not contain one.
    WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() + "'\nexit " +
                         std::to_string(exitCode) + "\n");
    ::chmod(script.c_str(), 0755);
    // WriteAll's stream is a temporary and is closed by now; Linux refuses to execute a file that
    // is still open for writing.
    return script;
}

// Works with anything that has Poll(): a share sheet, a browser or the whole platform. The
// condition is tested before the first Poll, so one that already holds returns true without
// polling.
template <class Pollable>
bool PollUntil(Pollable& p, const std::function<bool()>& condition) {
    // A steady clock keeps the five-second limit independent of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        p.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// All three saves must land in one album under free names, whatever folders come with the album or
// file name.
TEST(GalleryTest, SavesIntoTheAlbumWithoutOverwriting) {
    Log::SetEcho(false);
    TempFolder temp;
    Gallery gallery(temp.Path() / "Pictures");
    // Only the last part of the suggested name counts: the long path ends up as plain "shot.png".
    auto first = gallery.SaveImage(Bytes("one"), "Yomibi", "/home/p/.local/share/yomibi/shot.png");
    auto second = gallery.SaveImage(Bytes("two"), "Yomibi", "shot.png");
    // The album name loses its leading "../../", so this is the same album as before and the taken
    // names push the number to 3.
    auto third = gallery.SaveImage(Bytes("three"), "../../Yomibi", "shot.png");
    ASSERT_TRUE(first && second && third);
    fs::path album = temp.Path() / "Pictures" / "Yomibi";
    EXPECT_EQ(*first, album / "shot.png");
    EXPECT_EQ(*second, album / "shot (2).png");
    EXPECT_EQ(*third, album / "shot (3).png");
    EXPECT_EQ(ReadAll(album / "shot.png"), "one");
    EXPECT_EQ(ReadAll(album / "shot (2).png"), "two");
    // FileNames lists hidden entries too, so an exact match also proves that no temporary file
    // stays behind. The numbered names come first because a space sorts before a dot.
    EXPECT_EQ(FileNames(album),
              (std::vector<std::string>{"shot (2).png", "shot (3).png", "shot.png"}));
    // Odd names fall back rather than escape the album.
    auto odd = gallery.SaveImage(Bytes("x"), "Yomibi", "..");
    // ".." has no usable file name, so the result is the fallback "picture.png", still inside the
    // album.
    ASSERT_TRUE(odd);
    EXPECT_EQ(*odd, album / "picture.png");
}

// A plain file where the folder belongs makes the save fail for any user, while permission bits
// would not stop root.
TEST(GalleryTest, UnwritableFolderIsLoggedNotThrown) {
    TempFolder temp;
    WriteAll(temp.Path() / "Pictures", "a file where the folder should be");
    LogCapture cap;
    Gallery gallery(temp.Path() / "Pictures");
    EXPECT_FALSE(gallery.SaveImage(Bytes("x"), "Yomibi", "a.png"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "a.png was not saved"));
}

// The recording sheet has two modes: by default Poll answers a request as shared, and with
// AutoComplete off the request waits for Complete.
TEST(ShareSheetTest, RecordingKeepsRequestsAndReportsAtPoll) {
    RecordingShareSheet sheet;
    std::vector<std::string> results;
    auto callback = [&](ShareOutcome o, const std::string& app) {
        results.push_back(std::string(ToString(o)) + "/" + app);
    };
    sheet.Share({"/data/screenshot.png", "", "#Yomibi", ""}, callback);
    // Share must return before any callback runs; the outcome comes with the next Poll.
    EXPECT_TRUE(results.empty());
    sheet.Poll();
    EXPECT_EQ(results, (std::vector<std::string>{"Shared/test.share.target"}));
    ASSERT_EQ(sheet.Requests.size(), 1u);
    EXPECT_EQ(sheet.Requests[0].FilePath, "/data/screenshot.png");
    EXPECT_EQ(sheet.Requests[0].Text, "#Yomibi");

    // From here Poll leaves the request pending, which lets a test choose the outcome and the app
    // name itself.
    sheet.AutoComplete = false;
    sheet.Share({}, callback);
    sheet.Poll();
    EXPECT_EQ(sheet.PendingCount(), 1u);
    EXPECT_TRUE(sheet.Complete(ShareOutcome::NotShared, "com.example"));
    EXPECT_EQ(results.back(), "NotShared/com.example");
    // The one pending request was finished above, so there is nothing left to complete and the
    // call returns false.
    EXPECT_FALSE(sheet.Complete(ShareOutcome::Shared, ""));
}

TEST(ShareSheetTest, DesktopOpensTheFileWithoutAShellAndCopiesTheText) {
    Log::SetEcho(false);
    TempFolder temp;
    fs::path record = temp.Path() / "argv.txt";
    // A name a shell would act on: it must reach the opener as one plain argument.
    fs::path picture = temp.Path() / "shot; touch pwned $(touch pwned2).png";
    // The picture has to exist, because a missing file ends as NotShared, as the next test shows.
    WriteAll(picture, "png");
    auto clipboard = std::make_shared<MemoryClipboard>();
    DesktopShareSheet sheet(clipboard, FakeOpener(temp, record).string());
    std::string outcome;
    // The text already holds a line break, so the clipboard check below also shows that it is kept
    // as written.
    sheet.Share({picture.string(), "", "line one\nline two", "https://example.com/x"},
                [&](ShareOutcome o, const std::string& app) {
                    outcome = std::string(ToString(o)) + "/" + fs::path(app).filename().string();
                });
    // The opener is a separate process, so its outcome is collected by polling rather than read
    // straight after Share.
    ASSERT_TRUE(PollUntil(sheet, [&] { return !outcome.empty(); }));
    EXPECT_EQ(outcome, "Shared/fake-open");
    // A count of 1 followed by the untouched name proves that nothing split or expanded it on the
    // way.
    EXPECT_EQ(ReadAll(record), "1\n" + picture.string() + "\n");
    EXPECT_FALSE(fs::exists(temp.Path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    // Text and link are joined by a line break, and the empty second field adds no blank line.
    EXPECT_EQ(clipboard->GetText(), "line one\nline two\nhttps://example.com/x");
}

// Each case gets its own sheet, so no outcome carries over; the clipboard is shared because only
// the outcome is compared.
TEST(ShareSheetTest, DesktopReportsFailures) {
    Log::SetEcho(false);
    TempFolder temp;
    fs::path picture = temp.Path() / "a.png";
    WriteAll(picture, "png");
    auto clipboard = std::make_shared<MemoryClipboard>();
    struct Case {
        std::string opener;
        std::string file;
        std::string expected;
    };
    // All openers are written while this array is built, before the first Share. The last two rows
    // write the same script twice with the same content, which is harmless; the failing one has
    // its own file name.
    const Case cases[] = {
        // No helper, or one that fails: nothing on this desktop can take the picture.
        {FakeOpener(temp, temp.Path() / "r.txt", 3).string(), picture.string(), "Unavailable"},
        {(temp.Path() / "no-such-opener").string(), picture.string(), "Unavailable"},
        {FakeOpener(temp, temp.Path() / "r.txt").string(), (temp.Path() / "gone.png").string(),
         "NotShared"},
        {FakeOpener(temp, temp.Path() / "r.txt").string(), "", "Shared"},  // text only: clipboard
    };
    for (const auto& c : cases) {
        DesktopShareSheet sheet(clipboard, c.opener);
        std::string outcome;
        sheet.Share({c.file, "", "hello", ""},
                    [&](ShareOutcome o, const std::string&) { outcome = ToString(o); });
        // The callback sets the text once the outcome is known, so an empty string means still
        // waiting.
        ASSERT_TRUE(PollUntil(sheet, [&] { return !outcome.empty(); })) << c.opener;
        EXPECT_EQ(outcome, c.expected) << c.opener << " " << c.file;
    }
}

// The window hands over the desktop's clipboard after the platform (and its share sheet) was
// made; the sheet then writes to the new one, and nothing points at the one that went.
TEST(ShareSheetTest, DesktopSheetFollowsTheClipboardThePlatformSwapsIn) {
    Log::SetEcho(false);
    TempFolder temp;
    // Everything is rooted in the temporary folder, and the recording browser keeps the test from
    // starting a real one.
    PlatformServices platform(Paths::UnderRoot(temp.Path()), InstallConfig(), nullptr,
                              std::make_unique<RecordingBrowser>());
    // A weak pointer watches the first clipboard without keeping it alive. It expires only when
    // the last owner lets go, so the check below fails if either the platform or its sheet still
    // holds on.
    std::weak_ptr<IClipboard> first = platform.clipboard;
    auto desktop = std::make_shared<MemoryClipboard>();
    platform.UseClipboard(desktop);
    EXPECT_TRUE(first.expired());
    // Each round shares a different text, "#Yomibi 0" to "#Yomibi 2", so a leftover from the round
    // before cannot pass for a new write.
    for (int press = 0; press < 3; ++press) {
        std::string outcome;
        platform.shareSheet->Share(
            {"", "", "#Yomibi " + std::to_string(press), ""},
            [&](ShareOutcome o, const std::string&) { outcome = ToString(o); });
        // The platform is polled here, not the sheet, so an outcome that waits for a poll has to
        // arrive through the platform's own Poll.
        ASSERT_TRUE(PollUntil(platform, [&] { return !outcome.empty(); }));
        EXPECT_EQ(outcome, "Shared");
        EXPECT_EQ(desktop->GetText(), "#Yomibi " + std::to_string(press));
    }
}

// An address opens when its scheme is http or https in any letter case and it names a host. Other
// schemes, option-like text, a missing host, spaces and line breaks are refused.
TEST(BrowserTest, OnlyWebAddressesOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://twitter.com/intent/tweet?text=%0A%23Yomibi", true},
        {"HTTP://Example.com", true},
        {"http://user@host:8080/path#frag", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"http://:80/", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nsecond", false},
        {"", false},
        {"ftp://example.com", false},
    };
    LogCapture cap;
    RecordingBrowser browser;
    std::vector<std::string> expected;
    for (const auto& [url, opens] : cases) {
        EXPECT_EQ(browser.OpenURL(url), opens) << url;
        if (opens) expected.push_back(url);
    }
    EXPECT_EQ(browser.Opened, expected);
    // Three of the twelve rows open and nine are refused, each with one log line. A new refused
    // row needs this number raised.
    EXPECT_EQ(cap.Count("only http and https addresses open"), 9);
}

// The address holds a semicolon, an ampersand and a command substitution, which a shell would act
// on; the opener must see them as plain text.
TEST(BrowserTest, SystemBrowserHandsTheAddressOverAsOneArgument) {
    Log::SetEcho(false);
    TempFolder temp;
    fs::path record = temp.Path() / "argv.txt";
    SystemBrowser browser(FakeOpener(temp, record).string());
    std::string url = "https://example.com/?q=a;b&c=$(id)";
    ASSERT_TRUE(browser.OpenURL(url));
    // The script's redirection creates the record before printf fills it, so the file can exist
    // and still be empty. Waiting for content avoids reading it too early.
    ASSERT_TRUE(PollUntil(browser, [&] { return fs::exists(record) && !ReadAll(record).empty(); }));
    EXPECT_EQ(ReadAll(record), "1\n" + url + "\n");
}

}  // namespace
}  // namespace engine
