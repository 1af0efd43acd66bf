#pragma once
// Name tags for display. A player's tag travels in its nickname as the words its own screen
// showed ("first#second/name"), in that screen's language. Each screen shows every tag in its
// selected language, word by word: a word at position i of any language's list of its part
// becomes position i of the selected language's list. A word of no list stays as it stands.

#include <string>
#include <vector>

namespace game {

// `word` in the language of `shown`, looked up in `lists` (one per language, `shown` among
// them or not); empty when no list holds it.
std::string TranslateTagWord(const std::string& word,
                             const std::vector<std::vector<std::string>>& lists,
                             const std::vector<std::string>& shown);

// A tag word of `part` (0 the first word, 1 the second) in the selected language, with the lists
// CsvDataManager holds; as it stands when they are missing or no list holds it.
std::string TagWordForDisplay(int part, const std::string& word);
// The tag "first#second" (or a bare word) as a label in the selected language shows it.
std::string NameTagForDisplay(const std::string& tag);

}  // namespace game
