#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "game/services/game_instance.h"
#include "game/services/word_list.h"

namespace game {
namespace {

// The compatibility mapping of half-width katakana, limited to letters: the prolonged sound
// mark, the punctuation and lone voicing marks stay as typed.
const std::pair<const char*, const char*> kVoiced[] = {
    {"ｳﾞ", "ヴ"}, {"ｶﾞ", "ガ"}, {"ｷﾞ", "ギ"}, {"ｸﾞ", "グ"}, {"ｹﾞ", "ゲ"},
    {"ｺﾞ", "ゴ"}, {"ｻﾞ", "ザ"}, {"ｼﾞ", "ジ"}, {"ｽﾞ", "ズ"}, {"ｾﾞ", "ゼ"},
    {"ｿﾞ", "ゾ"}, {"ﾀﾞ", "ダ"}, {"ﾁﾞ", "ヂ"}, {"ﾂﾞ", "ヅ"}, {"ﾃﾞ", "デ"},
    {"ﾄﾞ", "ド"}, {"ﾊﾞ", "バ"}, {"ﾋﾞ", "ビ"}, {"ﾌﾞ", "ブ"}, {"ﾍﾞ", "ベ"},
    {"ﾎﾞ", "ボ"}, {"ﾊﾟ", "パ"}, {"ﾋﾟ", "ピ"}, {"ﾌﾟ", "プ"}, {"ﾍﾟ", "ペ"},
    {"ﾎﾟ", "ポ"},
};
const std::pair<const char*, const char*> kSingle[] = {
    {"ｦ", "ヲ"}, {"ｧ", "ァ"}, {"ｨ", "ィ"}, {"ｩ", "ゥ"}, {"ｪ", "ェ"},
    {"ｫ", "ォ"}, {"ｬ", "ャ"}, {"ｭ", "ュ"}, {"ｮ", "ョ"}, {"ｯ", "ッ"},
    {"ｱ", "ア"}, {"ｲ", "イ"}, {"ｳ", "ウ"}, {"ｴ", "エ"}, {"ｵ", "オ"},
    {"ｶ", "カ"}, {"ｷ", "キ"}, {"ｸ", "ク"}, {"ｹ", "ケ"}, {"ｺ", "コ"},
    {"ｻ", "サ"}, {"ｼ", "シ"}, {"ｽ", "ス"}, {"ｾ", "セ"}, {"ｿ", "ソ"},
    {"ﾀ", "タ"}, {"ﾁ", "チ"}, {"ﾂ", "ツ"}, {"ﾃ", "テ"}, {"ﾄ", "ト"},
    {"ﾅ", "ナ"}, {"ﾆ", "ニ"}, {"ﾇ", "ヌ"}, {"ﾈ", "ネ"}, {"ﾉ", "ノ"},
    {"ﾊ", "ハ"}, {"ﾋ", "ヒ"}, {"ﾌ", "フ"}, {"ﾍ", "ヘ"}, {"ﾎ", "ホ"},
    {"ﾏ", "マ"}, {"ﾐ", "ミ"}, {"ﾑ", "ム"}, {"ﾒ", "メ"}, {"ﾓ", "モ"},
    {"ﾔ", "ヤ"}, {"ﾕ", "ユ"}, {"ﾖ", "ヨ"}, {"ﾗ", "ラ"}, {"ﾘ", "リ"},
    {"ﾙ", "ル"}, {"ﾚ", "レ"}, {"ﾛ", "ロ"}, {"ﾜ", "ワ"}, {"ﾝ", "ン"},
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

constexpr size_t kHalfWidthBytes = 3;  // every half-width katakana is 3 bytes in UTF-8

}  // namespace

std::map<std::string, std::string> BuildHalfFullKanaTable() {
    std::map<std::string, std::string> table;
    for (auto [half, full] : kVoiced) table.emplace(half, full);
    for (auto [half, full] : kSingle) table.emplace(half, full);
    return table;
}

std::string GameInstance::HalftoFullWidthNum(const std::string& sentence) const {
    std::string text = sentence;
    // A letter with its voicing mark first, so ｶﾞ becomes ガ rather than カﾞ.
    for (const auto& [half, full] : DictHalfFullKana)
        if (half.size() > kHalfWidthBytes) ReplaceAll(text, half, full);
    for (const auto& [half, full] : DictHalfFullKana)
        if (half.size() == kHalfWidthBytes) ReplaceAll(text, half, full);
    return text;
}

bool GameInstance::CheckNGWord(const std::string& word) {
    if (!ngwordFile) {
        engine::Log::Warning("No banned-word list is set; the text is not checked");
        return false;
    }
    const std::string text = HalftoFullWidthNum(word);
    // Read anew each time: the list may be swapped while the game runs.
    for (std::string_view line : SplitLines(ngwordFile->text)) {
        for (std::string_view entry : SplitCells(line)) {
            if (entry.empty()) {
                // An empty entry is in every text and would reject everything.
                if (!warnedEmptyNgEntry_)
                    engine::Log::Warning("Banned-word list '" + ngwordFile->name +
                                         "' has an empty entry; it is skipped");
                warnedEmptyNgEntry_ = true;
                continue;
            }
            if (text.find(entry) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace game
