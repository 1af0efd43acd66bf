#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "game/services/game_instance.h"
#include "game/services/word_list.h"

namespace game {
namespace {

// The compatibility mapping of half-width katakana, limited to letters: the prolonged sound
// mark, the punctuation and lone voicing marks stay as typed.
const std::pair<const char*, const char*> kVoiced[] = {
    {"ｳﾞ", "ヴ"}, {"ｶﾞ", "ガ"}, {"ｷﾞ", "ギ"}, {"ｸﾞ", "グ"}, {"ｹﾞ", "ゲ"}, {"ｺﾞ", "ゴ"},
    {"ｻﾞ", "ザ"}, {"ｼﾞ", "ジ"}, {"ｽﾞ", "ズ"}, {"ｾﾞ", "ゼ"}, {"ｿﾞ", "ゾ"}, {"ﾀﾞ", "ダ"},
    {"ﾁﾞ", "ヂ"}, {"ﾂﾞ", "ヅ"}, {"ﾃﾞ", "デ"}, {"ﾄﾞ", "ド"}, {"ﾊﾞ", "バ"}, {"ﾋﾞ", "ビ"},
    {"ﾌﾞ", "ブ"}, {"ﾍﾞ", "ベ"}, {"ﾎﾞ", "ボ"}, {"ﾊﾟ", "パ"}, {"ﾋﾟ", "ピ"}, {"ﾌﾟ", "プ"},
    {"ﾍﾟ", "ペ"}, {"ﾎﾟ", "ポ"},
};
const std::pair<const char*, const char*> kSingle[] = {
    {"ｦ", "ヲ"}, {"ｧ", "ァ"}, {"ｨ", "ィ"}, {"ｩ", "ゥ"}, {"ｪ", "ェ"}, {"ｫ", "ォ"}, {"ｬ", "ャ"},
    {"ｭ", "ュ"}, {"ｮ", "ョ"}, {"ｯ", "ッ"}, {"ｱ", "ア"}, {"ｲ", "イ"}, {"ｳ", "ウ"}, {"ｴ", "エ"},
    {"ｵ", "オ"}, {"ｶ", "カ"}, {"ｷ", "キ"}, {"ｸ", "ク"}, {"ｹ", "ケ"}, {"ｺ", "コ"}, {"ｻ", "サ"},
    {"ｼ", "シ"}, {"ｽ", "ス"}, {"ｾ", "セ"}, {"ｿ", "ソ"}, {"ﾀ", "タ"}, {"ﾁ", "チ"}, {"ﾂ", "ツ"},
    {"ﾃ", "テ"}, {"ﾄ", "ト"}, {"ﾅ", "ナ"}, {"ﾆ", "ニ"}, {"ﾇ", "ヌ"}, {"ﾈ", "ネ"}, {"ﾉ", "ノ"},
    {"ﾊ", "ハ"}, {"ﾋ", "ヒ"}, {"ﾌ", "フ"}, {"ﾍ", "ヘ"}, {"ﾎ", "ホ"}, {"ﾏ", "マ"}, {"ﾐ", "ミ"},
    {"ﾑ", "ム"}, {"ﾒ", "メ"}, {"ﾓ", "モ"}, {"ﾔ", "ヤ"}, {"ﾕ", "ユ"}, {"ﾖ", "ヨ"}, {"ﾗ", "ラ"},
    {"ﾘ", "リ"}, {"ﾙ", "ル"}, {"ﾚ", "レ"}, {"ﾛ", "ロ"}, {"ﾜ", "ワ"}, {"ﾝ", "ン"},
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

constexpr size_t kHalfWidthBytes = 3;  // every half-width katakana is 3 bytes in UTF-8

// The form a checked text and the list's entries are compared in: Latin letters in lower case
// (full-width ones made ASCII, as are full-width digits), and the half-width prolonged mark
// made full-width, so a typed variant of a listed word still matches.
char32_t FoldForCheck(char32_t c) {
    if (c >= U'Ａ' && c <= U'Ｚ') return U'a' + (c - U'Ａ');
    if (c >= U'ａ' && c <= U'ｚ') return U'a' + (c - U'ａ');
    if (c >= U'０' && c <= U'９') return U'0' + (c - U'０');
    if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
    if (c == U'ｰ') return U'ー';
    return c;
}

std::u32string FoldForCheck(std::string_view text) {
    std::u32string folded = engine::DecodeUtf8(text);
    for (char32_t& c : folded) c = FoldForCheck(c);
    return folded;
}

bool IsWordLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// An entry written "<word>" matches only a whole word: no Latin letter or digit right before
// or after it ("<shit>" bans "shit!" but not "ashita"). Any other entry matches inside words.
struct BannedEntry {
    std::u32string word;
    bool wholeWord = false;
};

BannedEntry ParseEntry(std::string_view entry) {
    const bool whole = entry.size() > 2 && entry.front() == '<' && entry.back() == '>';
    if (whole) entry = entry.substr(1, entry.size() - 2);
    return {FoldForCheck(entry), whole};
}

bool Contains(const std::u32string& text, const BannedEntry& entry) {
    for (size_t at = text.find(entry.word); at != std::u32string::npos;
         at = text.find(entry.word, at + 1)) {
        if (!entry.wholeWord) return true;
        const size_t end = at + entry.word.size();
        const bool startsWord = at == 0 || !IsWordLetter(text[at - 1]);
        const bool endsWord = end == text.size() || !IsWordLetter(text[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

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
    const std::u32string text = FoldForCheck(HalftoFullWidthNum(word));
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
            const BannedEntry banned = ParseEntry(entry);
            if (!banned.word.empty() && Contains(text, banned)) return true;
        }
    }
    return false;
}

}  // namespace game
