/*
 * Counts and cuts UTF-8 text one code point at a time. DecodeUtf8At moves the index forward
 * itself, which is why the loops never step `i`.
 */
#include "engine/ui/utf.h"

namespace engine::ui {
namespace {

int Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

}  // namespace

int Utf16Length(std::string_view utf8) {
    int units = 0;
    for (size_t i = 0; i < utf8.size();) units += Utf16Units(DecodeUtf8At(utf8, i));
    return units;
}

std::string Utf16Truncate(std::string_view utf8, int units) {
    if (units <= 0) return {};
    int used = 0;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = DecodeUtf8At(utf8, i);
        used += Utf16Units(cp);
        // Tested before appending: with one unit left, a character that needs two ends the loop,
        // and the result is one unit short of the limit.
        if (used > units) break;
        AppendUtf8(out, cp);
    }
    return out;
}

int CodePointCount(std::string_view utf8) {
    int n = 0;
    for (size_t i = 0; i < utf8.size(); ++n) DecodeUtf8At(utf8, i);
    return n;
}

std::string DropLastCodePoint(std::string_view utf8) {
    auto cps = DecodeUtf8(utf8);
    if (cps.empty()) return {};
    cps.pop_back();
    return EncodeUtf8(cps);
}

}  // namespace engine::ui
