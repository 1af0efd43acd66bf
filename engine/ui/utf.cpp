#include "engine/ui/utf.h"

namespace engine::ui {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `i` and advances it; malformed input yields U+FFFD for one byte.
char32_t DecodeOne(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return REPLACEMENT;
    }
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return REPLACEMENT;
    }
    i += extra + 1;
    return cp;
}

int Utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view utf8) {
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out.push_back(DecodeOne(utf8, i));
    return out;
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string EncodeUtf8(const std::vector<char32_t>& codePoints) {
    std::string out;
    for (char32_t cp : codePoints) out += EncodeUtf8(cp);
    return out;
}

int Utf16Length(std::string_view utf8) {
    int units = 0;
    for (size_t i = 0; i < utf8.size();) units += Utf16Units(DecodeOne(utf8, i));
    return units;
}

std::string Utf16Truncate(std::string_view utf8, int units) {
    if (units <= 0) return {};
    int used = 0;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = DecodeOne(utf8, i);
        used += Utf16Units(cp);
        if (used > units) break;
        out += EncodeUtf8(cp);
    }
    return out;
}

int CodePointCount(std::string_view utf8) {
    int n = 0;
    for (size_t i = 0; i < utf8.size(); ++n) DecodeOne(utf8, i);
    return n;
}

std::string DropLastCodePoint(std::string_view utf8) {
    auto cps = DecodeUtf8(utf8);
    if (cps.empty()) return {};
    cps.pop_back();
    return EncodeUtf8(cps);
}

}  // namespace engine::ui
