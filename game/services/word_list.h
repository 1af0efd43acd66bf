#pragma once
// The word-list file: UTF-8 text, lines ending in LF, CRLF or CR, words separated by ",".
// No header, no quoting; spaces belong to the words. The choices are every piece of every
// line in file order, empty pieces included (an empty line or ",," adds an empty choice).
// A file ending in one line break has no extra empty line at its end.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/localization.h"
#include "engine/core/text_asset.h"

namespace game {

// The lines of a text; a leading UTF-8 byte-order mark is dropped.
std::vector<std::string_view> SplitLines(std::string_view text);
// Every piece between commas, empty ones included.
std::vector<std::string_view> SplitCells(std::string_view line);
// The choices of a word-list text.
std::vector<std::string> ParseWordList(std::string_view text);
// The choices of a word-list asset; a missing or empty list is logged and gives no choices.
std::vector<std::string> ReadWordList(const engine::TextAsset* asset);
inline std::vector<std::string> ReadWordList(const std::shared_ptr<engine::TextAsset>& asset) {
    return ReadWordList(asset.get());
}

// The shipped files "<folder>/<list>_<code>.txt", one per language in `locales` order, as
// the per-language lists of CsvDataManager want them. A missing file is logged and left null.
std::vector<std::shared_ptr<engine::TextAsset>> LoadLocalizedWordLists(
    const std::filesystem::path& folder, std::string_view list,
    const std::vector<engine::Locale>& locales);

}  // namespace game
