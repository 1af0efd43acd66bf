// The shipped word lists: what the title screen and the identity string rely on.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/text_asset.h"
#include "engine/platform/paths.h"
#include "game/services/word_list.h"

namespace game {
namespace {

std::vector<std::string> Shipped(const std::string& list, const char* code) {
    auto file = engine::TextAsset::Load(
        (engine::Paths::FindAssetsFolder() / "words" / (list + "_" + code + ".txt")).string());
    return file ? ParseWordList(file->text) : std::vector<std::string>{};
}

TEST(ShippedWords, NameTagAndCityListsAreFullAndClean) {
    for (const char* code : {"ja", "en"}) {
        for (const char* list : {"name_tag_first", "name_tag_second", "city_names"}) {
            SCOPED_TRACE(std::string(list) + "_" + code);
            const auto words = Shipped(list, code);
            // Enough words for varied tags; the tag screen labels its buttons with the first ones.
            if (std::string(list) != "city_names") {
                EXPECT_GE(words.size(), 24u);
            }
            std::set<std::string> seen;
            for (const auto& w : words) {
                if (w.empty()) {
                    ADD_FAILURE() << "an empty word";
                    continue;
                }
                EXPECT_TRUE(seen.insert(w).second) << "twice: " << w;
                // A "#" or "/" in a tag word would split the identity string in the wrong place.
                EXPECT_EQ(w.find_first_of("#/"), std::string::npos) << w;
                EXPECT_NE(w.front(), ' ');
                EXPECT_NE(w.back(), ' ');
            }
        }
    }
}

// A tag word shows in another language by its place in the list: every language has each place.
TEST(ShippedWords, EachTagSlotIsOneWordInEveryLanguage) {
    for (const char* list : {"name_tag_first", "name_tag_second"})
        EXPECT_EQ(Shipped(list, "ja").size(), Shipped(list, "en").size()) << list;
}

// A city keeps its slot across languages: both names of a slot have the same weather number.
TEST(ShippedWords, EachCitySlotIsOneCityInEveryLanguage) {
    auto table = engine::TextAsset::Load(
        (engine::Paths::FindAssetsFolder() / "tables" / "city_ids.csv").string());
    ASSERT_NE(table, nullptr);
    std::map<std::string, std::string> ids;
    for (auto line : SplitLines(table->text)) {
        auto cells = SplitCells(line);
        if (cells.size() == 2) ids.emplace(cells[0], cells[1]);
    }
    const auto ja = Shipped("city_names", "ja");
    const auto en = Shipped("city_names", "en");
    ASSERT_EQ(ja.size(), en.size());
    ASSERT_FALSE(ja.empty());
    for (size_t i = 0; i < ja.size(); ++i) {
        ASSERT_TRUE(ids.count(ja[i]) && ids.count(en[i])) << ja[i] << " / " << en[i];
        EXPECT_EQ(ids[ja[i]], ids[en[i]]) << ja[i] << " / " << en[i];
    }
}

}  // namespace
}  // namespace game
