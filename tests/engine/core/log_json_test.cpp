// Log lines as JSON objects for log collectors: one object a line whatever the text holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log_json.h"

namespace engine {
namespace {

TEST(LogJsonTest, OneObjectWithTimeLevelNodeMessageAndFields) {
    // Built from milliseconds since the epoch; the last three digits become the ".125" of the
    // formatted UTC time.
    const auto time =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1798200000125));
    const std::string line = FormatJsonLogLine(
        {LogLevel::Warning, "net: client 3 connected from 127.0.0.1:5000"}, "node-a", time);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["time"], "2026-12-25T12:00:00.125Z");
    EXPECT_EQ(j["level"], "warning");
    EXPECT_EQ(j["node"], "node-a");
    // The leading "net: " is cut from the message and becomes the module field. Later colons, such
    // as the one before the port, stay in the text.
    EXPECT_EQ(j["message"], "client 3 connected from 127.0.0.1:5000");
    EXPECT_EQ(j["fields"], nlohmann::json({{"module", "net"}}));
}

TEST(LogJsonTest, AnyTextStaysOneValidObject) {
    struct Case {
        std::string text, message;
        bool module;
    };
    // A colon alone does not make a module: the capitalised phrase keeps its whole text. The
    // length 12 is passed because a plain C string would stop at the embedded nul; it includes the
    // literal's closing nul. Each malformed UTF-8 byte becomes one U+FFFD, so the six bad bytes
    // give six of them.
    const Case cases[] = {
        {"no module here", "no module here", false},
        {"Not a module: capital", "Not a module: capital", false},
        {"quote \" backslash \\ tab \t", "quote \" backslash \\ tab \t", false},
        {"two\nlines\r", "two\nlines\r", false},
        {std::string("nul \0 and \x01", 12), std::string("nul \0 and \x01", 12), false},
        {"bad utf-8 \xC0\x80 \xFF \xED\xA0\x80 end",
         "bad utf-8 \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end",
         false},
        {"yomibi: 東京", "東京", true},
    };
    for (const auto& c : cases) {
        const std::string line =
            FormatJsonLogLine({LogLevel::Info, c.text}, "n", std::chrono::system_clock::now());
        // Line breaks in the text have to be escaped, or a collector reading by lines would see
        // two records.
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.text;
        nlohmann::json j;
        // Fatal on failure, because the checks after it need a parsed object.
        ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
        EXPECT_EQ(j["message"], c.message) << line;
        EXPECT_EQ(j["fields"].contains("module"), c.module) << line;
    }
}

}  // namespace
}  // namespace engine
