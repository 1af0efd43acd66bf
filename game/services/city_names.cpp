/*
 * Translates city and room names between Japanese, the form in which they are kept, and the
 * selected language. The two word lists are parallel: the same index means the same city, so a
 * lookup finds the index in one list and reads the other. Names that cannot be matched come back
 * unchanged, which also covers Japanese itself, where CityLists gives empty lists.
 */
#include "game/services/city_names.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/services/csv_data_manager.h"
#include "game/services/word_list.h"

namespace game {
namespace {

const std::string VIRTUAL_JA = "バーチャル";

// Position of `name` in `list`, or -1.
long IndexOf(const std::string& name, const std::vector<std::string>& list) {
    // Blank cells may stand in a list, and an empty name must not match one of them. Of duplicate
    // entries the first wins.
    if (name.empty()) return -1;
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : it - list.begin();
}

bool IsNumber(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

struct Lists {
    std::vector<std::string> japanese, shown;
};

// The Japanese list (the first language's) and the selected language's; both empty when
// Japanese is selected or the lists are missing.
Lists CityLists() {
    // Looked up quietly: a scene started without the game's services shows names as they stand.
    engine::World* world = engine::World::Current();
    auto* csv = world ? world->FindObjectOfType<CsvDataManager>(true) : nullptr;
    if (!csv || csv->CityNameFiles.empty()) return {};
    auto shown = csv->GetShownCityNameData();
    if (!shown || shown == csv->CityNameFiles.front()) return {};
    return {ReadWordList(csv->CityNameFiles.front()), ReadWordList(shown)};
}

}  // namespace

std::string TranslateCityName(const std::string& japanese,
                              const std::vector<std::string>& japaneseList,
                              const std::vector<std::string>& shownList) {
    const long i = IndexOf(japanese, japaneseList);
    // With 東京 and 大阪 against a shown list that holds only Tokyo, 大阪 has index 1, past the end, and
    // stays Japanese.
    if (i < 0 || static_cast<size_t>(i) >= shownList.size() || shownList[i].empty())
        return japanese;
    return shownList[i];
}

std::string JapaneseCityName(const std::string& shown, const std::vector<std::string>& japaneseList,
                             const std::vector<std::string>& shownList) {
    const long i = IndexOf(shown, shownList);
    if (i < 0 || static_cast<size_t>(i) >= japaneseList.size()) return shown;
    return japaneseList[i];
}

std::string TranslateRoomName(const std::string& name, const std::vector<std::string>& japaneseList,
                              const std::vector<std::string>& shownList,
                              const std::string& virtualWord) {
    // The name is split at its first space. "東京 42" becomes "Tokyo 42" and "バーチャル 東京" becomes
    // "Virtual Tokyo", while "東京 abc" stays as typed, because after a city only a rest made of
    // digits marks a generated name.
    const auto space = name.find(' ');
    if (space == std::string::npos) return name;
    const std::string first = name.substr(0, space), rest = name.substr(space + 1);
    if (first == VIRTUAL_JA && IndexOf(rest, japaneseList) >= 0)
        return virtualWord + " " + TranslateCityName(rest, japaneseList, shownList);
    if (IsNumber(rest) && IndexOf(first, japaneseList) >= 0)
        return TranslateCityName(first, japaneseList, shownList) + " " + rest;
    return name;
}

std::string CityNameForDisplay(const std::string& japanese) {
    const Lists lists = CityLists();
    return TranslateCityName(japanese, lists.japanese, lists.shown);
}

std::string RoomNameForDisplay(const std::string& name) {
    const Lists lists = CityLists();
    if (lists.japanese.empty()) return name;
    return TranslateRoomName(name, lists.japanese, lists.shown, "Virtual");
}

std::string CityNameFromDisplay(const std::string& shown) {
    // SelectCityManager::SelectTag relies on this to get from a slot's label back to the Japanese
    // name.
    const Lists lists = CityLists();
    return JapaneseCityName(shown, lists.japanese, lists.shown);
}

}  // namespace game
