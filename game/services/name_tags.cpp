/*
 * Shows a player's name tag in the viewer's language, word by word. NameTagForDisplay splits the
 * tag at '#', TagWordForDisplay gathers the word lists for each half, and TranslateTagWord does
 * the lookup. Nothing is cached here: TagLists calls ReadWordList for the files again for each
 * word.
 */
#include "game/services/name_tags.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/services/csv_data_manager.h"
#include "game/services/game_instance.h"
#include "game/services/word_list.h"

namespace game {
namespace {

struct Lists {
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> shown;
};

// Every language's list of the part and the selected language's; empty without the game's
// services (a scene started on its own shows tags as they stand).
Lists TagLists(int part) {
    engine::World* world = engine::World::Current();
    auto* csv = world ? world->FindObjectOfType<CsvDataManager>(true) : nullptr;
    if (!csv) return {};
    const auto& files = part == 0 ? csv->NameTagFirstFiles : csv->NameTagSecondFiles;
    const auto& localization = world->localization();
    const auto& locales = localization.AvailableLocales();
    Lists lists;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A missing file is skipped without shifting the rest, because `i` counts files, not
        // loaded lists, and so stays in step with the locales.
        if (!files[i]) continue;
        lists.all.push_back(ReadWordList(files[i]));
        if (i < locales.size() && locales[i] == localization.SelectedLocale())
            lists.shown = lists.all.back();
    }
    return lists;
}

}  // namespace

std::string TranslateTagWord(const std::string& word,
                             const std::vector<std::vector<std::string>>& lists,
                             const std::vector<std::string>& shown) {
    if (word.empty()) return {};
    // Checked first, so a word already in the selected language is not changed by the same
    // spelling at another index of a different list.
    if (std::find(shown.begin(), shown.end(), word) != shown.end()) return word;
    for (const auto& list : lists) {
        const auto at = std::find(list.begin(), list.end(), word);
        if (at == list.end()) continue;
        const auto index = static_cast<std::size_t>(at - list.begin());
        // When the selected list is too short or blank at this index, the search goes on with the
        // next language.
        if (index < shown.size() && !shown[index].empty()) return shown[index];
    }
    return {};
}

std::string TagWordForDisplay(int part, const std::string& word) {
    const Lists lists = TagLists(part);
    const std::string shown = TranslateTagWord(word, lists.all, lists.shown);
    return shown.empty() ? word : shown;
}

std::string NameTagForDisplay(const std::string& tag) {
    const auto hash = tag.find('#');
    if (hash == std::string::npos) return tag;
    std::string second = tag.substr(hash + 1);
    // Only the first '#' separates the words: "a#b#c" gives "a" and "bc".
    std::erase(second, '#');
    return GameInstance::JoinTagWords(TagWordForDisplay(0, tag.substr(0, hash)),
                                      TagWordForDisplay(1, second));
}

}  // namespace game
