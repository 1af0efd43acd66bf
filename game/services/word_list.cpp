/*
 * Turns the raw text of a word list into owned strings in two passes, first into lines, then into
 * comma-separated pieces. SplitLines and SplitCells return views into the caller's text, so that
 * text must outlive them; ParseWordList copies each piece, so its result can outlive the asset.
 */
#include "game/services/word_list.h"

#include "engine/core/log.h"

namespace game {

std::vector<std::string_view> SplitLines(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.starts_with(bom)) text.remove_prefix(bom.size());
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CRLF is skipped as one break: in "a\r\nb" end is 1 and start becomes 3. Stepping by 1
        // would add an empty line, and with it an empty choice.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1)
        cells.push_back(line.substr(start, comma - start));
    cells.push_back(line.substr(start));
    return cells;
}

std::vector<std::string> ParseWordList(std::string_view text) {
    std::vector<std::string> words;
    for (std::string_view line : SplitLines(text))
        for (std::string_view cell : SplitCells(line)) words.emplace_back(cell);
    return words;
}

std::vector<std::string> ReadWordList(const engine::TextAsset* asset) {
    if (!asset) {
        engine::Log::Error("Word list missing; no choices offered");
        return {};
    }
    auto words = ParseWordList(asset->text);
    // Each line gives at least one piece, even an empty one, so words is empty just for a text
    // with nothing beyond a byte-order mark.
    if (words.empty()) engine::Log::Warning("Word list '" + asset->name + "' is empty");
    return words;
}

std::vector<std::shared_ptr<engine::TextAsset>> LoadLocalizedWordLists(
    const std::filesystem::path& folder, std::string_view list,
    const std::vector<engine::Locale>& locales) {
    std::vector<std::shared_ptr<engine::TextAsset>> files;
    for (const auto& locale : locales) {
        auto file = folder / (std::string(list) + "_" + locale.code + ".txt");
        // Pushed even when null, so that index i of the result stays the language of locales[i].
        files.push_back(engine::TextAsset::Load(file.string()));
    }
    return files;
}

}  // namespace game
