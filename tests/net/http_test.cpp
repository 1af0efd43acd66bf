// Plain HTTP GET on the room service's port: files from a folder and the version sheet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "game/routes/site_routes.h"
#include "http_client.h"
#include "net/server/http_range.h"
#include "net_test_util.h"

namespace net::test {
namespace {
namespace fs = std::filesystem;

const std::string kDigits = "0123456789abcdef";

// Each test gets a temporary data folder with "files" as the served root. The secret and
// server.json lie beside that root, so a path that climbs out of it has something real to find.
class HttpTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        dir_ = fs::temp_directory_path() / ("yomibi-http-" + std::to_string(::getpid()));
        // A process id can come round again, so leftovers of an earlier run are cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "files/Resources/Video");
        fs::create_directories(dir_ / "files/AssetBundleResources");
        // The length is given because the bytes start with zeros, which would end a plain C
        // string. The literal is split after \x18 because the "f" that follows would be read as
        // another hex digit.
        Write(dir_ / "files/Resources/Video/rain.mp4", std::string("\0\0\0\x18"
                                                                   "ftypmp42",
                                                                   12));
        Write(dir_ / "files/AssetBundleResources/bundle", "bundle bytes");
        Write(dir_ / "files/Resources/digits.txt", kDigits);
        Write(dir_ / "secret.txt", "outside the root");
        // Two links in the served folder: this one points out of the root and must be refused, the
        // next one stays inside and must work.
        fs::create_symlink(dir_ / "secret.txt", dir_ / "files/Resources/escape");
        fs::create_symlink(dir_ / "files/AssetBundleResources/bundle",
                           dir_ / "files/Resources/inside");
        Write(
            dir_ / "server.json",
            R"({"version_sheet_id": "sheet-1", "version_sheet": [["Name","Version"],["App","1.4"]]})");
        // As yomibi-server does: the game's page from the shipped assets.
        server_ = std::make_unique<Server>(ServerConfig::Load(dir_));
        server_->AddHttpRoute(
            game::MakeSiteHandler(fs::path(YOMIBI_SOURCE_DIR) / "assets" / "site"));
        // Port 0 lets the system pick a free one, and Start returns it. The config was loaded
        // above, so server.json had to be written before that.
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        // The base class goes first and the folder last, the reverse of SetUp.
        LoopbackTest::TearDown();
        fs::remove_all(dir_);
    }
    // The stream is a temporary, so the file is closed by the end of the statement and can be read
    // on the next line. The parent folder must exist already.
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(HttpTest, ServesFilesBelowTheRoot) {
    const Reply video = Get(port_, "/Resources/Video/rain.mp4");
    EXPECT_EQ(video.Status, 200);
    EXPECT_EQ(video.Body, std::string("\0\0\0\x18"
                                      "ftypmp42",
                                      12));
    EXPECT_NE(video.Headers.find("Content-Type: video/mp4"), std::string::npos);
    // No extension to tell a type from, yet it is served.
    EXPECT_EQ(Get(port_, "/AssetBundleResources/bundle").Body, "bundle bytes");
    EXPECT_EQ(Get(port_, "/Resources/inside").Body, "bundle bytes")
        << "a link that stays inside is fine";
    // %2F is decoded to a slash before the file is looked up.
    EXPECT_EQ(Get(port_, "/Resources/Video%2Frain.mp4").Status, 200);
    // HEAD gives the length that GET would send, the 12 bytes of "bundle bytes", but no body.
    const Reply head = Get(port_, "/AssetBundleResources/bundle", "HEAD");
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_NE(head.Headers.find("Content-Length: 12"), std::string::npos);
}

TEST_F(HttpTest, PathsThatLeaveTheRootOrDoNotExistAreRefused) {
    // Get writes the target into the request as it stands, so dots, backslashes and escapes reach
    // the server untouched.
    struct Case {
        const char* target;
        int status;
    };
    // The codes tell the reasons apart: 404 for nothing to serve, 403 for a path that leaves the
    // root, 400 for an escape that is broken or decodes to a zero byte. "%2e%2e" counts as ".."
    // because paths are judged after decoding.
    const Case cases[] = {
        {"/Resources/missing.mp4", 404},
        {"/Resources/Video", 404},  // a folder is not a file
        {"/Resources/../../secret.txt", 403},
        {"/Resources/%2e%2e/%2e%2e/secret.txt", 403},
        {"/..%2fsecret.txt", 403},
        {"//etc/passwd", 403},
        {"/Resources/escape", 403},  // a link out of the root
        {"/Resources/a%00b", 400},
        {"/Resources/%zz", 400},
        {"/Resources\\..\\secret.txt", 403},
    };
    for (const auto& c : cases) {
        const Reply r = Get(port_, c.target);
        EXPECT_EQ(r.Status, c.status) << c.target;
        // The status alone would not show a leak, so the body is searched for the secret file's
        // text too.
        EXPECT_EQ(r.Body.find("outside the root"), std::string::npos) << c.target;
    }
    EXPECT_EQ(Get(port_, "/Resources/x", "POST").Status, 405);
}

TEST_F(HttpTest, TheGamesPageIsServedInBothLanguages) {
    for (const char* target :
         {"/site/", "/site/index.html", "/site/howto.html", "/site/en/", "/site/en/howto.html"}) {
        // Names the page in the message of any check that fails in this pass.
        SCOPED_TRACE(target);
        const Reply page = Get(port_, target);
        EXPECT_EQ(page.Status, 200);
        EXPECT_NE(page.Headers.find("text/html"), std::string::npos);
        EXPECT_NE(page.Body.find("<html lang="), std::string::npos);
    }
    EXPECT_NE(Get(port_, "/site/").Body.find("よみび"), std::string::npos);
    EXPECT_NE(Get(port_, "/site/en/").Body.find("What Yomibi is"), std::string::npos);
    EXPECT_NE(Get(port_, "/site/style.css").Headers.find("text/css"), std::string::npos);
    // The site has a folder of its own, apart from the files root, so climbing out of it is
    // checked separately.
    EXPECT_EQ(Get(port_, "/site/../server.json").Status, 403);
    EXPECT_EQ(Get(port_, "/site/nothing.html").Status, 404);
    EXPECT_EQ(Get(port_, "/sitemap").Status, 404) << "only the folder is the site";
}

TEST_F(HttpTest, VersionSheetIsQuotedCsvWithAHeader) {
    // "sheet-1" is the id set in server.json; any other id gets 404, as checked below.
    const Reply sheet = Get(port_, "/spreadsheets/d/sheet-1/gviz/tq?tqx=out:csv&sheet=Sheet1");
    EXPECT_EQ(sheet.Status, 200);
    EXPECT_EQ(sheet.Body, "\"Name\",\"Version\"\n\"App\",\"1.4\"\n");
    EXPECT_EQ(Get(port_, "/spreadsheets/d/other/gviz/tq").Status, 404);
    // A quote inside a cell is doubled and the cell is quoted as a whole, so a "b" becomes "a
    // ""b""". An empty cell still gets its pair of quotes.
    EXPECT_EQ(ToCsv({{"a \"b\"", ""}}), "\"a \"\"b\"\"\",\"\"\n");
}

TEST_F(HttpTest, AccessLogShowsThePathButNotTheQuery) {
    // Must exist before the request, since it has to catch the line that request writes.
    engine::LogCapture log;
    Get(port_, "/Resources/Video/rain.mp4?appid=secret-in-query");
    EXPECT_TRUE(log.Contains("/Resources/Video/rain.mp4"));
    EXPECT_FALSE(log.Contains("secret-in-query"));
}

TEST_F(HttpTest, PluggedHandlerComesFirstAndWebSocketsShareThePort) {
    // A second server on its own port, so the handler doesn't affect the fixture's server.
    Server server(ServerConfig::Load(dir_));
    server.SetHttpHandler([](const HttpRequest& r) -> std::optional<HttpResponse> {
        // nullopt means "not mine" and passes the request on, which is why the bundle below still
        // comes from the files. The handler wins for rain.mp4 although that file exists.
        if (r.Path != "/Resources/Video/rain.mp4") return std::nullopt;
        return HttpResponse{200, "text/plain", "plugged " + r.Query, std::nullopt};
    });
    const auto port = server.Start("127.0.0.1", 0);
    EXPECT_EQ(Get(port, "/Resources/Video/rain.mp4?x=1").Body, "plugged x=1");
    EXPECT_EQ(Get(port, "/AssetBundleResources/bundle").Body, "bundle bytes");
    // Declared before the client, which holds a pointer to it, so it is destroyed after the
    // client.
    Recorder seen;
    Client client(&seen);
    client.Connect("127.0.0.1", port);
    // This client isn't one of the fixture's players, so it is polled by hand, for five seconds at
    // most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen.Connected && std::chrono::steady_clock::now() < end) client.Poll();
    EXPECT_TRUE(seen.Connected);
}

TEST_F(HttpTest, TooLongRequestsAndBodyMethodsAreAnsweredAtOnce) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // One pad is over 8 KiB (8192) but under 16 KiB (16384); two make 24,000 and pass both. That
    // lets the cases hit either limit on purpose.
    const std::string pad(12000, 'a');
    const Case cases[] = {
        {"a URL past 8 KiB", "GET /Resources/" + pad + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"a URL past the header limit", "GET /" + pad + pad + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"a header past 16 KiB",
         "GET /Resources/digits.txt HTTP/1.1\r\nHost: x\r\nCookie: " + pad + pad + "\r\n\r\n", 431},
        // A length and no body: answered without waiting for the body.
        {"POST with a length",
         "POST /Resources/digits.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n", 405},
        {"PUT with a length",
         "PUT /Resources/digits.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", 405},
        {"a chunked DELETE", "DELETE / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         405},
        {"a GET with a body past 16 KiB",
         "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 20000\r\n\r\n" + pad + pad, 413},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Reply r = RawHttp(port_, c.request);
        EXPECT_EQ(r.Status, c.status) << c.name;
        // The bound is below the 5 seconds after which the test's own socket stops reading, so a
        // server that waited for the missing body would be noticed here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
            << c.name << " waited";
        EXPECT_TRUE(HasHeader(r, "Connection: close")) << c.name;
    }
    // The connection after a refusal is gone, the server is not: the next request is served.
    EXPECT_EQ(Get(port_, "/Resources/digits.txt").Body, kDigits);
}

TEST_F(HttpTest, ByteRangesLetADownloadResume) {
    // body is not compared for a 416, and an empty contentRange means that header is not checked.
    struct Case {
        const char* range;
        int status;
        std::string body, contentRange;
    };
    // Positions count from 0 and include both ends, over 16 bytes. "-4" means the last four: 16 -
    // 4 = 12, so 12 to 15. An end past the file is cut to 15, but a start at 16 has no byte to
    // give and yields 416.
    const Case cases[] = {
        {"bytes=0-3", 206, "0123", "bytes 0-3/16"},
        {"bytes=10-", 206, "abcdef", "bytes 10-15/16"},
        {"bytes=-4", 206, "cdef", "bytes 12-15/16"},
        {"bytes=-400", 206, kDigits, "bytes 0-15/16"},
        {"bytes=14-99", 206, "ef", "bytes 14-15/16"},
        {"bytes= 2-2", 206, "2", "bytes 2-2/16"},
        {"bytes = 2-2", 200, kDigits, ""},  // no space before "="
        {"bytes=16-", 416, "", "bytes */16"},
        {"bytes=-0", 416, "", "bytes */16"},
        {"bytes=3-1", 200, kDigits, ""},      // invalid: ignored
        {"bytes=0-1,4-5", 200, kDigits, ""},  // several ranges: the whole file
        {"pages=1-2", 200, kDigits, ""},
        {"bytes=x-3", 200, kDigits, ""},
        {"bytes=99999999999999999999-", 200, kDigits, ""},
    };
    for (const auto& c : cases) {
        const Reply r =
            Get(port_, "/Resources/digits.txt", "GET", std::string("Range: ") + c.range + "\r\n");
        EXPECT_EQ(r.Status, c.status) << c.range;
        if (c.status != 416) {
            EXPECT_EQ(r.Body, c.body) << c.range;
        }
        if (!c.contentRange.empty()) {
            EXPECT_TRUE(HasHeader(r, "Content-Range: " + c.contentRange)) << c.range << r.Headers;
        }
        // Sent with every answer, even the 416 and the whole file, so a client learns that it may
        // ask for ranges.
        EXPECT_TRUE(HasHeader(r, "Accept-Ranges: bytes")) << c.range;
    }
    // A validator we never sent cannot match: the whole file.
    EXPECT_EQ(
        Get(port_, "/Resources/digits.txt", "GET", "Range: bytes=0-3\r\nIf-Range: \"abc\"\r\n")
            .Status,
        200);
    // HEAD honours the range as well: bytes 4 to 7 are 7 - 4 + 1 = 4 bytes, announced but not
    // sent.
    const Reply head = Get(port_, "/Resources/digits.txt", "HEAD", "Range: bytes=4-7\r\n");
    EXPECT_EQ(head.Status, 206);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_TRUE(HasHeader(head, "Content-Length: 4"));
    // A download broken off after 7 bytes picks up where it stopped; the access log says 206.
    engine::LogCapture log;
    // "0123456" is already there, and the range from 7 brings "789abcdef", which together make the
    // 16 bytes with no gap or overlap.
    EXPECT_EQ(kDigits.substr(0, 7) +
                  Get(port_, "/Resources/digits.txt", "GET", "Range: bytes=7-\r\n").Body,
              kDigits);
    EXPECT_TRUE(log.Contains("/Resources/digits.txt -> 206"));
}

TEST(HttpSendTimeoutTest, AReaderThatStopsReadingIsClosed) {
    engine::Log::SetEcho(false);
    const fs::path dir =
        fs::temp_directory_path() / ("yomibi-http-slow-" + std::to_string(::getpid()));
    fs::create_directories(dir / "files");
    // 16 MiB, meant to be far more than the socket buffers on both sides take in, so the server
    // can't finish while nobody reads.
    std::ofstream(dir / "files/big.bin", std::ios::binary) << std::string(16 << 20, 'x');
    ServerConfig config = ServerConfig::Load(dir);
    // Half a second instead of the default, so the stalled download is given up well within the
    // wait below.
    config.HttpTimeoutSeconds = 0.5;
    Server server(config);
    const auto port = server.Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);

    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    const std::string request = "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // Reads nothing: the server's writes stall once the socket buffers are full. The gauge of
    // open HTTP connections (refreshed on the server's tick) shows the download held, then gone.
    const auto waitFor = [&](std::int64_t open) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server.Metrics().HttpConnections.Value() != open &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return server.Metrics().HttpConnections.Value() == open;
    };
    // The order matters: 0 is also the value before the connection is counted, so 1 must be seen
    // first for the later 0 to mean "closed".
    ASSERT_TRUE(waitFor(1));
    EXPECT_TRUE(waitFor(0));
    // What arrives is less than the file, then the end.
    std::string got;
    char buf[65536];
    // Takes what was still buffered when the server gave up. The socket's receive timeout keeps
    // this from blocking for ever.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, n);
    EXPECT_LT(got.size(), std::size_t{16 << 20});
    ::close(fd);
    // Stopped before its folder is deleted.
    server.Stop();
    fs::remove_all(dir);
}

TEST(ByteRangeTest, EmptyFilesAndHugeNumbers) {
    // An empty file has no byte 0 and no last five bytes, so neither form can be met.
    EXPECT_EQ(ParseByteRange("bytes=0-", 0).Kind, ByteRangeAnswer::Unsatisfiable);
    EXPECT_EQ(ParseByteRange("bytes=-5", 0).Kind, ByteRangeAnswer::Unsatisfiable);
    // The size is 2^64 - 1, the largest a 64-bit number holds, and the range starts at the last
    // byte, 2^64 - 2. The length must come out as 1 without wrapping.
    const auto last = ParseByteRange("bytes=18446744073709551614-", 18446744073709551615ull);
    EXPECT_EQ(last.Kind, ByteRangeAnswer::Partial);
    EXPECT_EQ(last.Length, 1u);
    // Nothing after "=" is not a range, so it is ignored like a missing header and the whole file
    // is sent.
    EXPECT_EQ(ParseByteRange("bytes=", 10).Kind, ByteRangeAnswer::Whole);
    EXPECT_EQ(ParseByteRange("", 10).Kind, ByteRangeAnswer::Whole);
}

TEST(ServerConfigTest, AConfigFileElsewhereReplacesTheDataFoldersOwn) {
    engine::Log::SetEcho(false);
    const fs::path dir =
        fs::temp_directory_path() / ("yomibi-config-file-" + std::to_string(::getpid()));
    fs::create_directories(dir / "etc");
    std::ofstream(dir / "server.json") << R"({"server_name": "from-data"})";
    std::ofstream(dir / "etc/server.json") << R"({"server_name": "from-etc", "node_name": "n7"})";
    const ServerConfig config = ServerConfig::Load(dir, dir / "etc/server.json");
    EXPECT_EQ(config.ServerName, "from-etc");
    EXPECT_EQ(config.NodeName, "n7");
    EXPECT_EQ(config.FilesRoot, dir / "files") << "files still come from the data folder";
    engine::LogCapture log;
    // A named file that is missing does not fall back to the data folder's own: the name is the
    // built-in default and not "from-data".
    EXPECT_EQ(ServerConfig::Load(dir, dir / "etc/missing.json").ServerName,
              ServerConfig{}.ServerName);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "does not exist"));
    fs::remove_all(dir);
}

TEST(ServerConfigTest, BrokenConfigKeepsTheDefaults) {
    engine::Log::SetEcho(false);
    const fs::path dir =
        fs::temp_directory_path() / ("yomibi-config-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "server.json") << "{ not json";
    engine::LogCapture log;
    const ServerConfig config = ServerConfig::Load(dir);
    EXPECT_TRUE(log.Contains("using the defaults"));
    EXPECT_EQ(config.MaxFrameBytes, ServerConfig{}.MaxFrameBytes);
    // The files root comes from the folder passed in, so it is right even when the JSON can't be
    // read.
    EXPECT_EQ(config.FilesRoot, dir / "files");
    // Replaces the broken file. A value of the wrong type costs only its own setting: "big" is
    // ignored and the 7 beside it is taken.
    std::ofstream(dir / "server.json")
        << R"({"max_frame_bytes": "big", "max_kept_calls_per_room": 7})";
    const ServerConfig partly = ServerConfig::Load(dir);
    EXPECT_EQ(partly.MaxKeptCallsPerRoom, 7u);
    EXPECT_EQ(partly.MaxFrameBytes, ServerConfig{}.MaxFrameBytes);
    fs::remove_all(dir);
}

// A count that is negative, fractional or past its type would wrap into a huge or unrelated
// number: it is refused and the default kept. Holds past a second are lowered to one.
TEST(ServerConfigTest, NumbersOutsideTheirRangeAreRefusedAndHoldsKeptToASecond) {
    engine::Log::SetEcho(false);
    const fs::path dir =
        fs::temp_directory_path() / ("yomibi-config-range-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const ServerConfig defaults;
    // The three holds expected after loading the JSON, with a piece of the warning it should
    // cause.
    struct Case {
        const char* json;
        std::uint32_t interval, quiet, window;
        const char* logged;  // nullptr: nothing logged
    };
    // 4294967296 is 2^32, one past the largest 32-bit count, and would wrap to 0. 4000000000 still
    // fits, so it is lowered to a second and not refused. 5000.0 counts as whole despite its
    // decimal point, while 2.5 does not.
    const Case cases[] = {
        {R"({"flush_interval_micros": 2000, "flush_quiet_micros": 0})", 2000, 0,
         defaults.FlushMaxWindowMicros, nullptr},
        {R"({"flush_interval_micros": -1})", defaults.FlushIntervalMicros,
         defaults.FlushQuietMicros, defaults.FlushMaxWindowMicros,
         "\"flush_interval_micros\" of -1 ignored: it must be a whole number from 0 to 4294967295"},
        {R"({"flush_quiet_micros": -150})", defaults.FlushIntervalMicros, defaults.FlushQuietMicros,
         defaults.FlushMaxWindowMicros, "keeping 150"},
        {R"({"flush_quiet_micros": 4294967296})", defaults.FlushIntervalMicros,
         defaults.FlushQuietMicros, defaults.FlushMaxWindowMicros, "\"flush_quiet_micros\" of"},
        {R"({"flush_interval_micros": 2.5})", defaults.FlushIntervalMicros,
         defaults.FlushQuietMicros, defaults.FlushMaxWindowMicros, "whole number"},
        {R"({"flush_max_window_micros": -1})", defaults.FlushIntervalMicros,
         defaults.FlushQuietMicros, defaults.FlushMaxWindowMicros, "ignored"},
        {R"({"flush_interval_micros": 3000000, "flush_quiet_micros": 4000000000,
             "flush_max_window_micros": 5000000})",
         1'000'000, 1'000'000, 1'000'000, "lowered to 1000000"},
        {R"({"flush_max_window_micros": 5000.0})", defaults.FlushIntervalMicros,
         defaults.FlushQuietMicros, 5000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::ofstream(dir / "server.json") << c.json;
        // A new capture for each case, so a warning from the case before can't satisfy this one.
        engine::LogCapture log;
        const ServerConfig config = ServerConfig::Load(dir);
        EXPECT_EQ(config.FlushIntervalMicros, c.interval);
        EXPECT_EQ(config.FlushQuietMicros, c.quiet);
        EXPECT_EQ(config.FlushMaxWindowMicros, c.window);
        if (c.logged)
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.logged));
        else
            EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "server config"));
    }
    // The same rule for every count: a negative frame limit would otherwise lift it.
    std::ofstream(dir / "server.json") << R"({"max_frame_bytes": -1, "max_player_ttl_ms": 1e12})";
    // 1e12 is a whole number but too large for its setting, so it is refused like the negative one
    // and both defaults stay.
    const ServerConfig counts = ServerConfig::Load(dir);
    EXPECT_EQ(counts.MaxFrameBytes, defaults.MaxFrameBytes);
    EXPECT_EQ(counts.MaxPlayerTtlMillis, defaults.MaxPlayerTtlMillis);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace net::test
