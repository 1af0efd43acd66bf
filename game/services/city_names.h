#pragma once
// City names for display. A room's city, the room names the server knows and the weather lookup
// use the Japanese names: they are identities shared with other players and stored data. Only
// what a label shows follows the selected language, by position in the parallel city lists.

#include <string>
#include <vector>

namespace game {

// `japanese` at position i of `japaneseList` becomes position i of `shownList`; any other
// name (a typed or unknown one) stays as it stands.
std::string TranslateCityName(const std::string& japanese,
                              const std::vector<std::string>& japaneseList,
                              const std::vector<std::string>& shownList);
// The display form of a room name: the game's own forms "バーチャル <city>" and
// "<city> <number>" have their parts translated ("バーチャル" becomes `virtualWord`); names a
// player typed stay as typed.
std::string TranslateRoomName(const std::string& name, const std::vector<std::string>& japaneseList,
                              const std::vector<std::string>& shownList,
                              const std::string& virtualWord);
// The Japanese name of `shown` when it is a city of `shownList`; otherwise `shown` itself.
std::string JapaneseCityName(const std::string& shown, const std::vector<std::string>& japaneseList,
                             const std::vector<std::string>& shownList);

// The same in the selected language, with the lists CsvDataManager holds (as they stand when
// it is missing or Japanese is selected).
std::string CityNameForDisplay(const std::string& japanese);
std::string RoomNameForDisplay(const std::string& name);
std::string CityNameFromDisplay(const std::string& shown);

}  // namespace game
