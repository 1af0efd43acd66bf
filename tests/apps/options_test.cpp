// The yomibi command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/yomibi/app_options.h"

namespace yomibi {
namespace {

// Checks how command-line arguments become AppOptions and how a server address splits into host
// and port. Parse puts a program name in front of the given arguments, as a real argv has, and
// works on its own copy of the list, so a caller's table stays unchanged. The option tests go
// through Parse, while the address test calls ParseServerUrl directly. Refusals are tested from
// tables, where each row is one bad input.
bool Parse(std::vector<const char*> args, AppOptions& out, std::string& error) {
    args.insert(args.begin(), "yomibi");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(AppOptions, ReadsEveryOption) {
    AppOptions o;
    std::string error;
    // Stops the test on failure, printing the parser's message, since the field checks below would
    // mean nothing after a failed parse.
    ASSERT_TRUE(Parse({"--headless",
                       "--autoplay",
                       "--bots",
                       "3",
                       "--server",
                       "ws://127.0.0.1:7351",
                       "--data",
                       "/tmp/d",
                       "--width",
                       "720",
                       "--height",
                       "1280",
                       "--screenshots",
                       "shots",
                       "--fast",
                       "--room",
                       "R",
                       "--light-from-other",
                       "--timeout",
                       "90",
                       "--name",
                       "Hana",
                       "--presenter",
                       "surface",
                       "--language",
                       "en",
                       "--share",
                       "--summary",
                       "visit.txt"},
                      o, error))
        << error;
    EXPECT_TRUE(o.Headless && o.Autoplay && o.Fast && o.LightFromOther);
    EXPECT_EQ(o.Bots, 3);
    EXPECT_EQ(o.Server, "ws://127.0.0.1:7351");
    EXPECT_EQ(o.DataDir, "/tmp/d");
    EXPECT_EQ(o.Width, 720);
    EXPECT_EQ(o.Height, 1280);
    EXPECT_EQ(o.ScreenshotsDir, "shots");
    EXPECT_EQ(o.Room, "R");
    EXPECT_EQ(o.Name, "Hana");
    EXPECT_EQ(o.Timeout, 90);
    EXPECT_EQ(o.Presenter, "surface");
    EXPECT_EQ(o.SummaryFile, "visit.txt");
    EXPECT_EQ(o.Language, "en");
    EXPECT_TRUE(o.Share);
    AppOptions defaults;
    // An empty list still passes the program name, so this is a run with no options: it must
    // succeed and leave a 540x960 picture and no server.
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_FALSE(defaults.Headless);
    EXPECT_EQ(defaults.Width, 540);
    EXPECT_EQ(defaults.Height, 960);
    EXPECT_TRUE(defaults.Server.empty());
}

TEST(AppOptions, RefusesBadValuesWithAMessage) {
    // The message is only a fragment to look for in the full error. The number rows cover range as
    // well as form: 51 bots and a width of 10 are whole numbers yet refused, and port 99999 lies
    // above 65535, the highest there is.
    struct Case {
        std::vector<const char*> args;
        std::string message;
    } cases[] = {
        {{"--bots"}, "--bots needs a value"},
        {{"--bots", "x"}, "not a whole number"},
        {{"--bots", "-1"}, "not a whole number"},
        {{"--bots", "51"}, "not a whole number"},
        {{"--width", "10"}, "not a whole number"},
        {{"--server", "http://host"}, "is not ws://HOST:PORT"},
        {{"--server", "ws://host:99999"}, "is not ws://HOST:PORT"},
        {{"--wat"}, "unknown option --wat"},
        {{"--language", "fr"}, "is not en or ja"},
        {{"--language"}, "--language needs a value"},
    };
    for (const Case& c : cases) {
        // Fresh options and error text for each row, so a message left by an earlier row cannot
        // satisfy a later one.
        AppOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(AppOptions, ServerAddresses) {
    struct Case {
        std::string url;
        bool ok;
        std::string host;
        int port;
    } cases[] = {
        {"ws://127.0.0.1:7350", true, "127.0.0.1", 7350},
        {"ws://game.local:80/", true, "game.local", 80},
        {"localhost:9000", true, "localhost", 9000},
        {"ws://[::1]:7350", true, "::1", 7350},
        {"ws://host", false, "", 0},
        {"ws://:7350", false, "", 0},
        {"ws://host:0", false, "", 0},
        {"ws://a/b:1", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(ParseServerUrl(c.url, host, port), c.ok) << c.url;
        // Host and port are compared only after success; the values in the refused rows are mere
        // fillers, and what the parser leaves in its outputs then is not checked.
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

}  // namespace
}  // namespace yomibi
