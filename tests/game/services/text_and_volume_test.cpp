// The master volume in decibels, the katakana width conversion and the banned-word check.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/game_instance.h"

namespace game {
namespace {

// A world with one tagged GameInstance. The aliases Volume, Katakana and BannedWords reuse it so
// that each group of tests reports under its own suite name.
class GameInstanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GameObject* go = world.CreateGameObject("GameInstance");
        go->tag = GameInstance::TAG;
        gi = go->AddComponent<GameInstance>();
        // One frame runs before the test body, so start-up work done in it cannot overwrite what a
        // test sets.
        world.Frame(0.02f);
    }
    float MixerLevel() {
        // Starts at a level that no test expects, so a failed read cannot pass for a right answer.
        float level = 1;
        EXPECT_TRUE(world.audio().Master().GetFloat("Volume", level));
        return level;
    }

    engine::World world;
    // Borrowed from the world, which owns the object and its components.
    GameInstance* gi = nullptr;
};

using Volume = GameInstanceFixture;

TEST_F(Volume, SliderSetsTheLevelThroughTheOutCubicCurve) {
    // The curve is 1 - (1 - v)^3, spread over -80 to 0 dB. For 0.5 it gives 1 - 0.125 = 0.875, and
    // -80 + 80 * 0.875 = -10.
    gi->SetActiveSound(0.5f);
    EXPECT_NEAR(MixerLevel(), -10.0f, 1e-4);
    EXPECT_FLOAT_EQ(gi->CurrentVolume.Value(), 0.5f);
    EXPECT_NEAR(gi->GetMasterVolume(), 0.875f, 1e-6);
    EXPECT_FLOAT_EQ(gi->OldCurrentVolume, 1.0f);  // the slider leaves it alone

    gi->SetActiveSound(1);
    EXPECT_NEAR(MixerLevel(), 0.0f, 1e-4);
    gi->SetActiveSound(0);
    EXPECT_NEAR(MixerLevel(), -80.0f, 1e-4);
}

TEST_F(Volume, SwitchOffKeepsTheSettingAndSwitchOnRestoresIt) {
    // Declared before the subscription because the callback writes to it by reference.
    std::vector<float> seen;
    auto sub = gi->CurrentVolume.Subscribe([&](float v) { seen.push_back(v); });
    gi->SetActiveSound(0.3f);
    // Switching off stores the present 0.3 in OldCurrentVolume before the volume goes to 0; the
    // next switch reads it back from there.
    gi->SwitchActiveSound();
    EXPECT_FLOAT_EQ(gi->OldCurrentVolume, 0.3f);
    EXPECT_FLOAT_EQ(gi->CurrentVolume.Value(), 0.0f);
    EXPECT_NEAR(MixerLevel(), -80.0f, 1e-4);
    EXPECT_LE(gi->GetMasterVolume(), 0.0f);

    gi->SwitchActiveSound();
    EXPECT_FLOAT_EQ(gi->CurrentVolume.Value(), 0.3f);
    // 1 - 0.7^3 = 0.657, and -80 + 80 * 0.657 = -27.44.
    EXPECT_NEAR(MixerLevel(), -27.44f, 0.01);
    // Subscribing delivers the current value at once, hence the leading 1.0. After that each
    // change is reported exactly once.
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.3f, 0.0f, 0.3f}));
}

TEST_F(Volume, SliderAtZeroCountsAsSwitchedOff) {
    // The switch decides by the current volume, not by a flag of its own. At 0 it restores, and
    // since the slider never wrote OldCurrentVolume, that is still 1.
    gi->SetActiveSound(0);
    gi->SwitchActiveSound();  // restores the untouched OldCurrentVolume
    EXPECT_FLOAT_EQ(gi->CurrentVolume.Value(), 1.0f);
    EXPECT_NEAR(MixerLevel(), 0.0f, 1e-4);
}

// Runs Python's NFKC normalisation over one string per line.
std::vector<std::string> Nfkc(const std::vector<std::string>& inputs) {
    // The process id keeps test programs running side by side out of each other's files. Calls
    // within one process share the folder name, so it is removed at the end.
    const auto dir =
        std::filesystem::temp_directory_path() / ("yomibi-nfkc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the file, and so flushes it, before Python opens it.
        std::ofstream in(dir / "in.txt", std::ios::binary);
        for (const auto& s : inputs) in << s << '\n';
    }
    const std::string cmd =
        "python3 -c \"import sys,unicodedata;"
        "[print(unicodedata.normalize('NFKC',l.rstrip('\\n'))) for l in "
        "open(sys.argv[1],encoding='utf-8')]\" " +
        (dir / "in.txt").string() + " > " + (dir / "out.txt").string();
    // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. Callers therefore compare the sizes before they index the result.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out(dir / "out.txt", std::ios::binary);
    std::vector<std::string> result;
    for (std::string line; std::getline(out, line);) result.push_back(line);
    std::filesystem::remove_all(dir);
    return result;
}

// Encodes one code point in three bytes, which is right only for U+0800 to U+FFFF. U+FF66, for
// example, becomes EF BD A6.
std::string Utf8(char32_t c) {
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

using Katakana = GameInstanceFixture;

TEST_F(Katakana, EveryKeyMatchesTheCompatibilityMapping) {
    // The exact count catches a lost entry, which the loop below could not notice because it takes
    // its keys from the table itself.
    ASSERT_EQ(gi->DictHalfFullKana.size(), 81u);
    std::vector<std::string> keys;
    // Copied to a vector so that each key has an index that matches its line in the Python output.
    for (const auto& [half, full] : gi->DictHalfFullKana) keys.push_back(half);
    const auto expected = Nfkc(keys);
    ASSERT_EQ(expected.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(gi->DictHalfFullKana.at(keys[i]), expected[i]) << keys[i];
        // Checks the converter as well as the table: a two-character key must come out as one
        // match and not letter by letter.
        EXPECT_EQ(gi->HalftoFullWidthNum(keys[i]), expected[i]) << keys[i];
    }
}

TEST_F(Katakana, LettersConvertAndEverythingElseStays) {
    // Every half-width letter alone converts as the normalisation does.
    std::vector<std::string> letters;
    letters.push_back(Utf8(0xFF66));
    for (char32_t c = 0xFF67; c <= 0xFF6F; ++c) letters.push_back(Utf8(c));
    // Starts after U+FF70, the prolonged sound mark, and ends before the two voicing marks. The
    // normalisation would change these, but the converter leaves them alone when they stand by
    // themselves.
    for (char32_t c = 0xFF71; c <= 0xFF9D; ++c) letters.push_back(Utf8(c));
    const auto expected = Nfkc(letters);
    ASSERT_EQ(expected.size(), letters.size());
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(gi->HalftoFullWidthNum(letters[i]), expected[i]);

    // A letter and its voicing mark have to be tried as a pair first: taking ｶ alone would leave
    // カﾞ instead of ガ. ﾜﾞ has no pair in the table, so the letter converts and the mark stays.
    const std::pair<const char*, const char*> cases[] = {
        {"ｶﾞｷﾞｸﾞ", "ガギグ"},
        {"ﾊﾟｰﾃｨｰ", "パｰティｰ"},  // the prolonged sound mark stays half-width
        {"｡｢｣､･", "｡｢｣､･"},
        {"ﾞﾟ", "ﾞﾟ"},
        {"ﾜﾞｦﾞ", "ワﾞヲﾞ"},
        {"ABC123アイウ", "ABC123アイウ"},  // digits are not converted despite the name
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(gi->HalftoFullWidthNum(in), out) << in;
}

using BannedWords = GameInstanceFixture;

TEST_F(BannedWords, SubstringsCaseAndWidth) {
    // Mixes the separators on purpose: comma, CR LF, a lone CR and LF each end an entry. Angle
    // brackets mark an entry that counts only as a whole word. In the cases below a digit beside
    // it makes it part of a longer word, so "ng1" passes, while あ does not.
    gi->ngwordFile = engine::TextAsset::FromString("ngwords", "abc,def\r\nバカ\rxyz\n<Ng>\n");
    const std::pair<const char*, bool> cases[] = {
        {"xxdefxx", true},
        {"DEF", true},
        {"ｄｅｆ", true},
        {"abc", true},
        {"ﾊﾞｶ", true},
        {"バカ", true},
        {"xyz", true},
        {"ok", false},
        {"", false},
        // a whole-word entry: alone or between non-letters, never inside a word
        {"ng", true},
        {"NG!", true},
        {"あng", true},
        {"ng1", false},
        {"kong", false},
    };
    for (auto [word, banned] : cases) EXPECT_EQ(gi->CheckNGWord(word), banned) << word;
}

// The list that ships with the game, on names a player types in either language.
TEST_F(BannedWords, TheShippedListBansWordsNotTheWordsAroundThem) {
    gi->ngwordFile = engine::TextAsset::Load(
        (std::filesystem::path(YOMIBI_SOURCE_DIR) / "assets" / "ngwords.txt").string());
    // Fatal, because a missing list bans nothing and all the accepted names would then pass for
    // the wrong reason.
    ASSERT_TRUE(gi->ngwordFile);
    const char* rejected[] = {
        "fuck",     "fUck",     "ＦＵＣＫ", "ｆｕｃｋ", "Shit",   "shit!",
        "bullshit", "kike",     "Cunt",     "ちんこ",   "チンコ", "ﾁﾝｺ",
        "ｵﾅﾆｰ",     "オナニー", "おなにー", "死ね",     "ﾔﾘﾏﾝ",
    };
    // Several of these contain a rejected word, such as "ashita" and "Scunthorpe". As "ashita"
    // must pass, "shit" cannot be a plain substring entry, so "bullshit" has to be caught by
    // another one.
    const char* accepted[] = {
        "ashita", "Shitara", "kiken",  "Scunthorpe", "Yuki",   "hanako", "Hoshito",
        "はなこ", "ゆき",    "ひかり", "花火",       "ｶﾞｷﾞｸﾞ", "スシ",   "しにがみ",
    };
    for (const char* name : rejected) EXPECT_TRUE(gi->CheckNGWord(name)) << name;
    for (const char* name : accepted) EXPECT_FALSE(gi->CheckNGWord(name)) << name;
}

TEST_F(BannedWords, EmptyEntriesAreSkippedNotMatchedEverywhere) {
    engine::LogCapture log;
    // Leaves empty entries between the commas, after the last comma and on the blank line. An
    // empty string is found in every word, so without the skip "hello" would be banned.
    gi->ngwordFile = engine::TextAsset::FromString("ngwords", "abc,,def,\n\n");
    EXPECT_FALSE(gi->CheckNGWord("hello"));
    EXPECT_TRUE(gi->CheckNGWord("def"));
    EXPECT_EQ(log.Count("has an empty entry"), 1);  // said once, not on every check
}

TEST_F(BannedWords, EmptyOrMissingListBansNothing) {
    gi->ngwordFile = engine::TextAsset::FromString("ngwords", "");
    EXPECT_FALSE(gi->CheckNGWord("anything"));
    gi->ngwordFile = nullptr;
    // Begins after the check with the empty list, so the warning can only come from the null one.
    engine::LogCapture log;
    EXPECT_FALSE(gi->CheckNGWord("anything"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No banned-word list"));
}

TEST_F(BannedWords, TheListIsReadAnewOnEveryCheck) {
    auto list = engine::TextAsset::FromString("ngwords", "abc");
    gi->ngwordFile = list;
    EXPECT_FALSE(gi->CheckNGWord("zzz"));
    // The instance shares this asset, so the edit reaches it without a new assignment. A parsed
    // copy kept between checks would still let "zzz" through.
    list->text = "zzz";
    EXPECT_TRUE(gi->CheckNGWord("zzz"));
}

}  // namespace
}  // namespace game
