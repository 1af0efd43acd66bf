// /metrics on a real server over loopback: what a load sends shows up in the counters, the
// exposition keeps the Prometheus text format's rules, and a bad scrape gets a clear error.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string_view>

#include "http_client.h"
#include "net_test_util.h"

namespace net::test {
namespace {

// Series (name with its labels, as written) -> value.
std::map<std::string, double> ParseSamples(const std::string& text) {
    // Keyed by the whole series text, so a series written twice keeps only its last value and the
    // map's size counts distinct series.
    std::map<std::string, double> samples;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The split is at the last space because a label value may hold spaces itself: `m{node="a
        // b"} 3` gives the key `m{node="a b"}` and the value 3.
        const auto space = line.rfind(' ');
        // +Inf becomes 1e308, which keeps differences between two samples finite: infinity minus
        // infinity would be NaN.
        samples[line.substr(0, space)] =
            line.substr(space + 1) == "+Inf" ? 1e308 : std::stod(line.substr(space + 1));
    }
    return samples;
}

// Metric names may hold a colon and label names may not, hence the flag. An empty name or one
// starting with a digit fails. The casts matter because the ctype functions are undefined for
// negative char values.
bool IsName(std::string_view s, bool colon) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (colon && c == ':')))
            return false;
    return true;
}

// `name{label="value",...} value`: checks the labels' syntax and escapes, returns the name.
std::string SampleName(const std::string& line) {
    // An empty result means the line is malformed. A sample without braces is refused too, so at
    // least one label is required here.
    const auto brace = line.find('{');
    if (brace == std::string::npos || !IsName(std::string_view(line).substr(0, brace), true))
        return {};
    // At the top of the loop, i stands on the first character of a label name.
    std::size_t i = brace + 1;
    for (;;) {
        const auto eq = line.find('=', i);
        if (eq == std::string::npos || !IsName(std::string_view(line).substr(i, eq - i), false))
            return {};
        if (eq + 1 >= line.size() || line[eq + 1] != '"') return {};
        i = eq + 2;
        // Stops on the closing quote, or at the end of the line when the value is not terminated.
        for (; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\n') return {};
            // A backslash may only come before a backslash, a quote or an n. Stepping over the
            // second character keeps an escaped quote from ending the value early.
            if (line[i] == '\\') {
                if (i + 1 >= line.size() ||
                    std::string_view("\\\"n").find(line[i + 1]) == std::string_view::npos)
                    return {};
                ++i;
            }
        }
        // Covers both an unterminated value, where i equals the size, and a line that ends right
        // after the closing quote.
        if (i + 1 >= line.size()) return {};
        if (line[i + 1] == '}') break;
        if (line[i + 1] != ',') return {};
        // In `m{a="1",b="2"} 3` the first closing quote is at 6 and the comma at 7, so i moves to
        // 8, the b of the next label.
        i += 2;
    }
    // i is still on the last closing quote with the brace after it, so the value part begins two
    // further on, at its space.
    const std::string value = line.substr(i + 2);
    if (value.empty() || value[0] != ' ') return {};
    // Only the characters are checked here; the caller's stod does the parsing. NaN and -Inf do
    // not pass.
    if (value != " +Inf" && value.find_first_not_of(" -0123456789.e+") != std::string::npos)
        return {};
    return line.substr(0, brace);
}

// The text format's rules: HELP then TYPE before a family's samples, which stay together; metric
// and label names of the allowed characters; label values quoted and escaped; counters named
// _total; histogram buckets rising to le="+Inf", which equals _count.
void ExpectWellFormed(const std::string& text) {
    // Asserted first because back() on an empty string is undefined. A failed ASSERT ends this
    // function only, and the calling test goes on.
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    std::istringstream in(text);
    std::string family, familyType, helped;
    std::map<std::string, bool> seen;
    // Below any count, so the first bucket of a family passes the rising check.
    double lastBucket = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, keyword, name, rest;
        words >> hash >> keyword >> name;
        // What is left of the line still starts with the space after the name. A size above 1
        // therefore means there is some help text, and substr(1) gives the bare type.
        std::getline(words, rest);
        if (hash == "#" && keyword == "HELP") {
            EXPECT_TRUE(IsName(name, true) && rest.size() > 1) << line;
            helped = name;
            // Looking the name up inserts it as false, so the first HELP passes and a second one
            // for the same family fails, which is how a family split in two shows up.
            EXPECT_FALSE(seen[helped]) << "family " << helped << " twice";
            seen[helped] = true;
        } else if (hash == "#" && keyword == "TYPE") {
            EXPECT_EQ(name, helped) << "TYPE without its HELP: " << line;
            family = name;
            familyType = rest.substr(1);
            EXPECT_TRUE(familyType == "counter" || familyType == "gauge" ||
                        familyType == "histogram")
                << line;
            // The buckets are followed as one rising run per family, starting afresh at its TYPE
            // line.
            lastBucket = -1;
            if (familyType == "counter") {
                EXPECT_TRUE(family.ends_with("_total")) << family;
            }
        } else {
            const std::string sampleName = SampleName(line);
            ASSERT_FALSE(sampleName.empty()) << "not a sample line: " << line;
            const double v =
                line.ends_with("+Inf") ? 1e308 : std::stod(line.substr(line.rfind(' ') + 1));
            if (familyType == "histogram") {
                EXPECT_TRUE(sampleName == family + "_bucket" || sampleName == family + "_sum" ||
                            sampleName == family + "_count")
                    << line;
                if (sampleName == family + "_bucket") {
                    EXPECT_GE(v, lastBucket) << "buckets must be cumulative: " << line;
                    lastBucket = v;
                }
                // Compared with the last bucket read, so _count has to come after the buckets. The
                // samples' order in the text matters to this check.
                if (sampleName == family + "_count") {
                    EXPECT_EQ(v, lastBucket) << "le=\"+Inf\" must equal _count";
                }
            } else {
                EXPECT_EQ(sampleName, family) << "sample outside its family: " << line;
            }
            // The node label has to be the first one on every sample; the keys that S() builds
            // rely on the same order.
            EXPECT_NE(line.find("{node=\""), std::string::npos) << line;
        }
    }
}

// Each test starts its own server with its own config. S() writes node-a into the key, so a test
// that looks series up must give its server that name.
class MetricsTest : public LoopbackTest {
protected:
    // Uses EXPECT, so a failed scrape is reported and still returns whatever could be parsed.
    // Every call is itself an HTTP request that the server can count.
    std::map<std::string, double> Scrape() {
        const Reply r = Get(port_, "/metrics");
        EXPECT_EQ(r.Status, 200);
        EXPECT_TRUE(HasHeader(r, "Content-Type: text/plain; version=0.0.4; charset=utf-8"))
            << r.Headers;
        return ParseSamples(r.Body);
    }
    // Must match the exposition character for character: S("yomibi_players", "state=\"active\"")
    // gives `yomibi_players{node="node-a",state="active"}`.
    static std::string S(const std::string& name, const std::string& labels = "") {
        return name + "{node=\"node-a\"" + (labels.empty() ? "" : "," + labels) + "}";
    }
    // Gauges refresh on the service's quarter-second tick.
    bool WaitForGauge(const std::string& series, double value) {
        // A missing series reads as 0 through operator[], so waiting for 0 would also succeed on a
        // misspelt name.
        return WaitFor([&] { return Scrape()[series] == value; });
    }
};

TEST_F(MetricsTest, CountersMatchWhatALoopbackLoadSent) {
    ServerConfig config;
    config.NodeName = "node-a";
    StartServer(config);
    RoomOptions full;
    full.MaxPlayers = 1;
    Player& a = Join("load", "a");
    Player& b = Join("load", "b");
    Player& c = Join("load", "c");
    Join("solo", "d", full);
    Player& lobby = Connect("e");
    lobby.Net.JoinLobby();
    ASSERT_TRUE(WaitFor([&] { return lobby.Seen.RoomLists.size() > 0; }));

    // The players in rooms are a, b, c and d; the one in the lobby is not counted here but is the
    // fifth connection below.
    ASSERT_TRUE(WaitForGauge(S("yomibi_players", "state=\"active\""), 4));
    // The baseline for delta(), which keeps the traffic of connecting and joining out of the ping
    // figures.
    auto before = Scrape();
    EXPECT_EQ(before[S("yomibi_rooms")], 2);
    EXPECT_EQ(before[S("yomibi_lobby_members")], 1);
    EXPECT_EQ(before[S("yomibi_connections", "kind=\"websocket\"")], 5);

    // 3 × 50 pings: each is [30, n] in (3 bytes for n < 128) and [130, n] out (4 bytes).
    constexpr int kPings = 50;
    // The numbers run from 0 to 49. With kPings above 128 some would need more than one byte, and
    // the exact byte counts below would no longer hold.
    for (int i = 0; i < kPings; ++i)
        for (Player* p : {&a, &b, &c}) p->Net.Ping(i);
    ASSERT_TRUE(WaitFor([&] {
        return a.Seen.Pongs.size() == kPings && b.Seen.Pongs.size() == kPings &&
               c.Seen.Pongs.size() == kPings;
    }));
    auto after = Scrape();
    // Captures both maps by reference, so once `after` is scraped again the same lambda measures
    // the newer state against the old baseline.
    const auto delta = [&](const std::string& series) { return after[series] - before[series]; };
    // 3 players times 50 pings is 150 messages each way, thus 450 bytes in and 600 bytes out.
    EXPECT_EQ(delta(S("yomibi_messages_total", "direction=\"in\"")), 3 * kPings);
    EXPECT_EQ(delta(S("yomibi_messages_total", "direction=\"out\"")), 3 * kPings);
    EXPECT_EQ(delta(S("yomibi_bytes_total", "direction=\"in\"")), 3 * kPings * 3);
    EXPECT_EQ(delta(S("yomibi_bytes_total", "direction=\"out\"")), 3 * kPings * 4);
    // Messages may share a frame, so the frame count depends on timing and only its bounds are
    // known: from 1 to 150.
    const double framesIn = delta(S("yomibi_frames_total", "direction=\"in\""));
    EXPECT_GE(framesIn, 1);
    EXPECT_LE(framesIn, 3 * kPings);
    // The histogram takes one observation per incoming frame, its size in messages, so its count
    // follows the frames and its sum the messages.
    EXPECT_EQ(delta(S("yomibi_messages_per_frame_count")), framesIn);
    EXPECT_EQ(delta(S("yomibi_messages_per_frame_sum")), 3 * kPings);
    // Every frame written is one relay-latency observation.
    EXPECT_EQ(after[S("yomibi_relay_latency_seconds_count")],
              after[S("yomibi_frames_total", "direction=\"out\"")]);
    EXPECT_GT(delta(S("yomibi_relay_latency_seconds_count")), 0);

    // A join of the full room is refused with code 1, a destroy of an unknown object with 11.
    Player& late = Connect("f");
    late.Net.JoinOrCreateRoom("solo", {});
    ASSERT_TRUE(WaitFor([&] { return !late.Seen.JoinFailures.empty(); }));
    a.Net.Destroy(4242);
    ASSERT_TRUE(WaitFor([&] { return !a.Seen.Errors.empty(); }));
    after = Scrape();
    EXPECT_EQ(delta(S("yomibi_refusals_total", "code=\"1\"")), 1);
    EXPECT_EQ(delta(S("yomibi_refusals_total", "code=\"11\"")), 1);
    EXPECT_EQ(after[S("yomibi_refusals_total", "code=\"13\"")], 0) << "known codes are listed at 0";
    EXPECT_EQ(after[S("yomibi_drops_total", "cause=\"flood\"")], 0);
    EXPECT_GE(delta(S("yomibi_http_requests_total")), 1);

    c.Net.Disconnect();
    EXPECT_TRUE(WaitForGauge(S("yomibi_players", "state=\"active\""), 3));
}

TEST_F(MetricsTest, AFloodDropIsCountedByItsCause) {
    ServerConfig config;
    config.NodeName = "node-a";
    config.FloodMessagesPerSecond = 5;
    config.FloodBurstMessages = 20;
    StartServer(config);
    Player& flooder = Connect("x");
    // Sent without a pause: at 5 a second on top of a burst of 20, allowing 200 messages would
    // take (200 - 20) / 5 = 36 seconds.
    for (int i = 0; i < 200; ++i) flooder.Net.Ping(i);
    ASSERT_TRUE(WaitFor([&] { return flooder.Seen.Disconnected; }));
    EXPECT_TRUE(WaitFor([&] { return Scrape()[S("yomibi_drops_total", "cause=\"flood\"")] == 1; }));
}

TEST_F(MetricsTest, TheExpositionKeepsTheTextFormatsRules) {
    ServerConfig config;
    // Holds the three characters that need an escape in a label value: the quote, the backslash
    // and a real line break.
    config.NodeName = "rack \"7\"\\b\nsecond line";
    StartServer(config);
    Join("r", "a");
    const Reply r = Get(port_, "/metrics");
    ASSERT_EQ(r.Status, 200);
    ExpectWellFormed(r.Body);
    // In the raw string, \n is a backslash and an n, so this looks for the escaped form, not for a
    // line break.
    EXPECT_NE(r.Body.find(R"(node="rack \"7\"\\b\nsecond line")"), std::string::npos)
        << "label values are escaped";
    EXPECT_EQ(Get(port_, "/metrics", "HEAD").Body, "");
    // A scraper on another thread reads without the IO thread's help.
    EXPECT_EQ(ParseSamples(server_->MetricsText()).size(), ParseSamples(r.Body).size());
}

TEST_F(MetricsTest, AMalformedScrapeGetsAClearError) {
    ServerConfig config;
    config.NodeName = "node-a";
    StartServer(config);
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // The POST entry has to stay first: the Allow check after the loop picks it by index.
    const Case cases[] = {
        {"a body method", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\n", 405},
        {"not HTTP", "SCRAPE ME PLEASE\r\n\r\n", 400},
        {"a header without a colon", "GET /metrics HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"a bad version", "GET /metrics HTTP/7.1\r\nHost: x\r\n\r\n", 400},
        {"a target too long",
         "GET /metrics?" + std::string(20000, 'q') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"headers too large",
         "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n", 431},
    };
    for (const auto& c : cases) {
        const Reply r = RawHttp(port_, c.request);
        // A server that closes with unread input can cause a TCP reset, which may lose the reply
        // on its way; the oversized requests would show that.
        EXPECT_FALSE(r.Reset) << c.name;
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_FALSE(r.Body.empty()) << c.name << ": the error says what was wrong";
        EXPECT_TRUE(HasHeader(r, "Connection: close")) << c.name;
    }
    EXPECT_TRUE(HasHeader(RawHttp(port_, cases[0].request), "Allow: GET, HEAD"));
}

}  // namespace
}  // namespace net::test
