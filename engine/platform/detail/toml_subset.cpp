/*
 * Turns config text into a flat map of "section.key" values, one line at a time. ParseTomlSubset
 * cuts off a line, tells a header from a key, and gives the text after the equals sign to
 * ParseValue, which returns the value with the unread rest of the line, so the caller can check
 * that only a comment follows. A failure adds a numbered message to the errors and the loop goes
 * on, so a bad line costs only itself, except that a bad header also drops the keys below it.
 */
#include "engine/platform/detail/toml_subset.h"

#include <charconv>
#include <optional>

#include "engine/core/utf8.h"

namespace engine::detail {
namespace {

std::string_view Trim(std::string_view s) {
    size_t begin = s.find_first_not_of(" \t");
    // A blank line gives npos here, which would make the substr below throw.
    if (begin == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

bool IsBareKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsBareKey(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsBareKeyChar(c)) return false;
    return true;
}

// `rest` is a view into the parsed line, while a string value is a copy of its own.
struct Parsed {
    TomlValue value;
    std::string_view rest;  // what follows the value on the line
};

// A "basic string" starting at s[0] == '"'. Sets error on failure.
std::optional<Parsed> ParseBasicString(std::string_view s, std::string& error) {
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return Parsed{out, s.substr(i + 1)};
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            error = "control character in a string";
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the loop and is reported as an unterminated
        // string.
        if (++i >= s.size()) break;
        switch (s[i]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'u':
            case 'U': {
                size_t digits = s[i] == 'u' ? 4 : 8;
                uint32_t cp = 0;
                // substr cuts short at the end of the text, so the size check below catches an
                // escape with too few digits.
                auto hex = s.substr(i + 1, digits);
                auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
                if (hex.size() != digits || ec != std::errc() || ptr != hex.data() + hex.size() ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    error = "bad unicode escape";
                    return std::nullopt;
                }
                AppendUtf8(out, cp);
                // This leaves i on the last digit; the loop's own ++i then steps past it.
                i += digits;
                break;
            }
            default:
                error = "unknown escape";
                return std::nullopt;
        }
    }
    error = "unterminated string";
    return std::nullopt;
}

std::optional<Parsed> ParseValue(std::string_view s, std::string& error) {
    if (s.empty()) {
        error = "missing value";
        return std::nullopt;
    }
    if (s[0] == '"') return ParseBasicString(s, error);
    if (s[0] == '\'') {
        // Literal strings have no escapes: 'C:\new' keeps its backslash, and the next single quote
        // always ends the value.
        size_t end = s.find('\'', 1);
        if (end == std::string_view::npos) {
            error = "unterminated string";
            return std::nullopt;
        }
        return Parsed{std::string(s.substr(1, end - 1)), s.substr(end + 1)};
    }
    // A comment may touch the value: `5#x` gives the word "5" and the rest "#x".
    size_t end = s.find_first_of(" \t#");
    std::string_view word = s.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view() : s.substr(end);
    if (word == "true") return Parsed{true, rest};
    if (word == "false") return Parsed{false, rest};
    std::string digits;
    // Underscores may group digits, so 1_000 reads as 1000. A leading plus is dropped next because
    // from_chars does not accept one.
    for (char c : word)
        if (c != '_') digits += c;
    if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
    int64_t number = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The pointer check refuses a number followed by other text: "1.5" stops at the dot. A number
    // beyond 64 bits fails through ec.
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
        error = "unsupported value (use a \"string\", an integer, true or false)";
        return std::nullopt;
    }
    return Parsed{number, rest};
}

}  // namespace

TomlDocument ParseTomlSubset(std::string_view text) {
    TomlDocument doc;
    std::string section;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        // Files with Windows line ends leave a '\r' before each '\n'.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            doc.errors.push_back("line " + std::to_string(lineNumber) + ": " + why);
        };
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string_view name =
                close == std::string_view::npos ? "" : Trim(line.substr(1, close - 1));
            std::string_view after =
                close == std::string_view::npos ? "" : Trim(line.substr(close + 1));
            // A dot is no bare key character, so a nested header such as [a.b] is refused, and so
            // is [[a]], whose name would be "[a".
            if (!IsBareKey(name) || (!after.empty() && after[0] != '#')) {
                fail("bad section header");
                // No real section can have this name, as IsBareKey refuses the character.
                section = "\x01";  // keys below a bad header are skipped
                continue;
            }
            section = std::string(name);
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them.
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? "" : Trim(line.substr(0, eq));
        // A line without '=' has an empty key and stops here, so eq + 1 below is never computed
        // from npos.
        if (!IsBareKey(key)) {
            fail("expected key = value");
            continue;
        }
        // Comes after the key check, so a malformed line below a bad header is still reported,
        // while a well-formed one is dropped quietly.
        if (section == "\x01") continue;
        std::string error;
        auto parsed = ParseValue(Trim(line.substr(eq + 1)), error);
        if (!parsed) {
            fail(error);
            continue;
        }
        std::string_view rest = Trim(parsed->rest);
        if (!rest.empty() && rest[0] != '#') {
            fail("unexpected text after the value");
            continue;
        }
        // Below [sheet], the key host becomes "sheet.host"; before any header it stays "host".
        std::string fullKey = section.empty() ? std::string(key) : section + "." + std::string(key);
        if (!doc.values.emplace(fullKey, std::move(parsed->value)).second)
            fail("duplicate key " + fullKey + " (the first one is kept)");
    }
    return doc;
}

}  // namespace engine::detail
