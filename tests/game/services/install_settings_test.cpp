// The install config as the game reads it: a real yomibi.toml in a temporary config folder,
// the built-in services where it says nothing, and the weather key kept out of the log.

#include "game/services/install/install_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/secrets.h"
#include "tests/engine/platform/temp_folder.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::InstallConfig;
using engine::TempFolder;

// Thirty-two lowercase hexadecimal digits, the shape the loader takes without a warning.
constexpr const char* KEY = "0123456789abcdef0123456789abcdef";

// Environment variables and the registered secrets belong to the whole process, so they are
// cleared on both sides of a test. Otherwise a variable from the developer's shell or a key from
// an earlier test would change the results.
class InstallSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("YOMIBI_CONFIG");
        ::unsetenv("YOMIBI_WEATHER_KEY");
        engine::Secrets::Clear();
    }
    void TearDown() override {
        ::unsetenv("YOMIBI_WEATHER_KEY");
        engine::Secrets::Clear();
    }
    // Writes the text as the config file, narrows its permissions to the owner and loads it. The
    // permissions must be set before the load, which warns about a key that other users can read.
    // A second call in the same test replaces the file.
    InstallConfig LoadText(const std::string& text) {
        engine::WriteAll(folder.Path() / InstallConfig::FILE_NAME, text);
        fs::permissions(folder.Path() / InstallConfig::FILE_NAME,
                        fs::perms::owner_read | fs::perms::owner_write);
        return InstallSettings::Load(folder.Path());
    }
    // GoogleTest builds a new fixture for each test, so a config file written by one is not left
    // for the next.
    TempFolder folder;
};

TEST_F(InstallSettingsTest, WithoutAFileEveryServiceIsTheBuiltInOne) {
    engine::LogCapture log;
    InstallConfig config = InstallSettings::Load(folder.Path());
    InstallSettings settings(config);
    EXPECT_TRUE(log.Contains("No install config at"));
    EXPECT_TRUE(log.Contains("No weather key configured"));
    EXPECT_EQ(settings.WeatherKey(), "");
    EXPECT_EQ(settings.WeatherBaseUrl(), "https://api.openweathermap.org/data/2.5/weather/");
    EXPECT_EQ(settings.SheetHost(), "http://127.0.0.1:7350");
    EXPECT_EQ(settings.SheetDocumentId(), "yomibi-local-version-sheet-00000000000000000");
    EXPECT_EQ(settings.DownloadServer(), "http://127.0.0.1:7350/");
    EXPECT_EQ(settings.TweetHost(), "https://twitter.com");
    EXPECT_EQ(settings.StorePageUrl(),
              "https://play.google.com/store/apps/details?id=jp.yomibi.sparkler");
    // Without a download link in the file, the store page takes its place.
    EXPECT_EQ(settings.DownloadLink(), settings.StorePageUrl());
    // The room server is the one service here with no built-in address; it stays unset until the
    // file names one or the embedded backend starts.
    EXPECT_FALSE(settings.HasRoomServer());
    EXPECT_EQ(settings.SitePageUrl("en/index.html"), "http://127.0.0.1:7350/site/en/index.html");

    // The port given here replaces the built-in one in the sheet and download addresses, and the
    // room server gets a ws address on the same port.
    settings.UseEmbeddedBackend(41234);
    EXPECT_EQ(settings.SheetHost(), "http://127.0.0.1:41234");
    EXPECT_EQ(settings.DownloadServer(), "http://127.0.0.1:41234/");
    EXPECT_EQ(settings.RoomServer(), "ws://127.0.0.1:41234");
}

TEST_F(InstallSettingsTest, TheFileNamesTheServicesAndTheEmbeddedBackendLeavesThemAlone) {
    engine::LogCapture log;
    InstallConfig config = LoadText(R"(# services
[weather]
host = "http://weather.test/"
[sheet]
host = "http://sheet.test"
document = "doc-1"
[download]
server = "http://files.test/base"
[tweet]
host = "https://post.test"
download_link = "https://get.test/app"
[store]
host = "https://store.test/"
package = "jp.test.app"
[room]
server = "wss://rooms.test:9000/ws"
volume = 3
colour = "blue"
)");
    InstallSettings settings(config);
    EXPECT_TRUE(log.Contains("Install config read from"));
    // The two odd entries draw different warnings: volume is a number where a string is wanted,
    // colour is a string under an unknown name. Neither keeps the server entry of the same table
    // from being read.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "room.volume must be a \"string\""));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "unknown entry room.colour ignored"));

    // Called before the addresses are read, so every value below has to outlast it.
    settings.UseEmbeddedBackend(41234);
    // The host ends in "/" in the file, yet the joined address has a single slash there.
    EXPECT_EQ(settings.WeatherBaseUrl(), "http://weather.test/data/2.5/weather/");
    EXPECT_EQ(settings.SheetHost(), "http://sheet.test");
    EXPECT_EQ(settings.SheetDocumentId(), "doc-1");
    EXPECT_EQ(settings.DownloadServer(), "http://files.test/base/") << "a base paths go below";
    EXPECT_EQ(settings.TweetHost(), "https://post.test");
    EXPECT_EQ(settings.DownloadLink(), "https://get.test/app");
    EXPECT_EQ(settings.StorePageUrl(), "https://store.test/store/apps/details?id=jp.test.app");
    EXPECT_TRUE(settings.HasRoomServer());
    EXPECT_EQ(settings.RoomServer(), "wss://rooms.test:9000/ws");
    // Derived from the room server: wss becomes https, host and port stay, the path "/ws" is
    // dropped, and the page's own leading slash is not doubled.
    EXPECT_EQ(settings.SitePageUrl("/howto.html"), "https://rooms.test:9000/site/howto.html");
}

TEST_F(InstallSettingsTest, TheWeatherKeyFromFileOrEnvironmentIsMaskedInTheLog) {
    {
        InstallConfig config = LoadText(std::string("[weather]\nkey = \"") + KEY + "\"\n");
        EXPECT_EQ(InstallSettings(config).WeatherKey(), KEY);
        engine::LogCapture log;
        // The test never registers the key itself, so the masking must come from loading the
        // config or building the settings.
        engine::Log::Info(std::string("key ") + KEY);
        EXPECT_TRUE(log.Contains("key ***"));
    }
    // Forgets the first key, so the second half depends only on what its own load registers.
    engine::Secrets::Clear();
    // Differs from the key in the file, so the result tells which source was used.
    const std::string other = "fedcba9876543210fedcba9876543210";
    ::setenv("YOMIBI_WEATHER_KEY", other.c_str(), 1);
    InstallConfig config = LoadText(std::string("[weather]\nkey = \"") + KEY + "\"\n");
    EXPECT_EQ(InstallSettings(config).WeatherKey(), other) << "the environment wins";
    engine::LogCapture log;
    engine::Log::Info("key " + other);
    EXPECT_TRUE(log.Contains("key ***"));
}

TEST_F(InstallSettingsTest, AKeyOthersCanReadOrOfTheWrongShapeIsWarnedOf) {
    // Written directly because LoadText would take away the permission this test needs.
    engine::WriteAll(folder.Path() / InstallConfig::FILE_NAME, "[weather]\nkey = \"short\"\n");
    fs::permissions(folder.Path() / InstallConfig::FILE_NAME, fs::perms::others_read,
                    fs::perm_options::add);
    engine::LogCapture log;
    InstallConfig config = InstallSettings::Load(folder.Path());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "is readable by other users"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not 32 lowercase hexadecimal"));
    // The warning may describe the bad key but must not quote it, so no captured line may hold its
    // text.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("short"), std::string::npos);
}

}  // namespace
}  // namespace game
