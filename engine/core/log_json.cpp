/*
 * Builds a JSON object from a log line by appending to one string. The time and level go in
 * directly, as they hold nothing to escape, while the node, message and module pass through
 * AppendJsonString. A leading module word is cut from the message and moved into "fields", which
 * stays an empty object when there is none.
 */
#include "engine/core/log_json.h"

#include <cstdio>
#include <ctime>

#include "engine/core/utf8.h"

namespace engine {
namespace {

std::string IsoTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Splits the count into whole seconds for gmtime_r and a remainder for the fraction: 1250 ms
    // gives second 1 and ".250".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[96];  // room for any int the compiler imagines in each field
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return buf;
}

// "net: client 3 connected" -> "net"; a module name is a short lowercase word.
std::string_view ModuleOf(std::string_view text) {
    const auto colon = text.find(": ");
    // An empty result means no module. The prefix may have 1 to 24 characters, so a long phrase
    // before a colon stays in the message.
    if (colon == std::string_view::npos || colon == 0 || colon > 24) return {};
    for (char c : text.substr(0, colon))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return {};
    return text.substr(0, colon);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up belong to multi-byte characters. DecodeUtf8At advances i itself, so
        // this branch must skip the ++i below.
        if (c >= 0x80) {
            AppendUtf8(out, DecodeUtf8At(text, i));
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

std::string FormatJsonLogLine(const LogLine& line, std::string_view node,
                              std::chrono::system_clock::time_point time) {
    std::string out =
        "{\"time\":\"" + IsoTime(time) + "\",\"level\":\"" + ToString(line.level) + "\",\"node\":";
    AppendJsonString(out, node);
    const std::string_view module = ModuleOf(line.text);
    out += ",\"message\":";
    // The 2 skips the colon and space: "net: client 3 connected" has a module of size 3, so the
    // message starts at index 5.
    AppendJsonString(out, module.empty() ? std::string_view(line.text)
                                         : std::string_view(line.text).substr(module.size() + 2));
    out += ",\"fields\":{";
    if (!module.empty()) {
        out += "\"module\":";
        AppendJsonString(out, module);
    }
    out += "}}";
    return out;
}

}  // namespace engine
