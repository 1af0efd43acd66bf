#include "game/services/csv_data_manager.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/city_names.h"
#include "game/services/table_base.h"
#include "game/services/word_list.h"

namespace game {
namespace {

using engine::TextAsset;
using engine::World;
using Words = std::vector<std::string>;

TEST(WordList, LineEndingsAndEmptyPieces) {
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"武士,町人,,忍者", {"武士", "町人", "", "忍者"}},
        {"a,b\nc", {"a", "b", "c"}},
        {"a,b\r\nc\r\n", {"a", "b", "c"}},  // one final break adds no empty line
        {"a,b\rc\r", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},  // an empty line is an empty choice
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},  // LF then CRLF: two breaks
        {"a\n\n", {"a", ""}},
        {"a,", {"a", ""}},            // a trailing comma is an empty choice
        {" a , b ", {" a ", " b "}},  // spaces belong to the words
        {"\xEF\xBB\xBF"
         "東京,大阪",
         {"東京", "大阪"}},  // an editor's byte-order mark
        {"", {}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(ParseWordList(c.text), c.words);
    }
}

TEST(WordList, MissingOrEmptyAssetIsLoggedAndGivesNoChoices) {
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    EXPECT_TRUE(ReadWordList(nullptr).empty());
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Word list missing"));
    EXPECT_TRUE(ReadWordList(TextAsset::FromString("cities", "")).empty());
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "'cities' is empty"));
}

// Two languages and their files; the manager wakes with the scene.
class CsvDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        world.localization().SetAvailableLocales({{"ja", "日本語"}, {"en", "English"}});
        world.RegisterScene("Title", [this](World& w) {
            manager = w.CreateGameObject("CsvDataManager")->AddComponent<CsvDataManager>();
            manager->NameTagFirstFiles = {File("plain first")};  // another build's lists
            manager->NameTagFirstFilesApp = {File("first ja"), File("first en")};
            manager->NameTagSecondFilesApp = {File("second ja"), File("second en")};
            manager->CityNameFiles = {File("city ja"), File("city en")};
        });
    }
    static std::shared_ptr<TextAsset> File(const std::string& name) {
        return TextAsset::FromString(name, name);
    }
    static std::string NameOf(const std::shared_ptr<TextAsset>& file) {
        return file ? file->name : "(none)";
    }

    World world;
    CsvDataManager* manager = nullptr;
};

TEST_F(CsvDataManagerTest, BeforeTheLanguagesAreReadyTheFirstFileIsHandedOutWithAWarning) {
    engine::LogCapture cap;
    world.localization().SetSelectedLocale("en");
    // Awake (building the scene) already swapped in this build's lists, before any reader.
    world.LoadScene("Title");
    EXPECT_EQ(NameOf(manager->NameTagFirstFiles[0]), "first ja");
    EXPECT_FALSE(manager->IsFinishLocalizationInit);
    EXPECT_EQ(NameOf(manager->GetCityNameData()), "city ja");
    EXPECT_EQ(cap.Count("Not Finish IsFinishLocalizationInit"), 1);

    world.Frame(0.01f);  // the localization finishes starting on the first frame
    EXPECT_TRUE(manager->IsFinishLocalizationInit);
    EXPECT_EQ(NameOf(manager->GetCityNameData()), "city en");
    EXPECT_EQ(cap.Count("Not Finish IsFinishLocalizationInit"), 1);
}

TEST_F(CsvDataManagerTest, FilesFollowTheSelectedLanguage) {
    world.LoadScene("Title");
    world.Frame(0.01f);
    struct Case {
        const char* locale;
        int selectId;
        const char* file;
    };
    const Case cases[] = {
        {"ja", 0, "first ja"}, {"ja", 1, "second ja"}, {"ja", 7, "second ja"},
        {"en", 0, "first en"}, {"en", 1, "second en"}, {"en", -3, "second en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.selectId));
        world.localization().SetSelectedLocale(c.locale);
        EXPECT_EQ(NameOf(manager->GetNameTagData(c.selectId)), c.file);
    }
}

TEST_F(CsvDataManagerTest, SelectedLanguageNotAvailableCountsAsTheFirst) {
    world.LoadScene("Title");
    world.Frame(0.01f);
    world.localization().SetSelectedLocale("en");
    // The available list changes under the selection: "en" is no longer among them.
    world.localization().SetAvailableLocales({{"ja", "日本語"}, {"fr", "Français"}});
    EXPECT_EQ(NameOf(manager->GetCityNameData()), "city ja");
}

TEST_F(CsvDataManagerTest, LanguagePastTheListIsAnErrorNotACrash) {
    engine::LogCapture cap;
    world.localization().SetAvailableLocales(
        {{"ja", "日本語"}, {"en", "English"}, {"ko", "한국어"}});
    world.localization().SetSelectedLocale("ko");
    world.LoadScene("Title");
    world.Frame(0.01f);
    EXPECT_EQ(manager->GetCityNameData(), nullptr);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "language position 2"));
    manager->CityNameFiles.clear();
    world.localization().SetSelectedLocale("ja");
    EXPECT_EQ(manager->GetCityNameData(), nullptr);
}

TEST_F(CsvDataManagerTest, OneManagerAcrossScenes) {
    world.LoadScene("Title");
    World::Scope scope(world);
    CsvDataManager* first = CsvDataManager::Instance();
    ASSERT_EQ(first, manager);
    world.LoadScene("Title");  // the title again brings a second manager
    world.Frame(0.01f);
    EXPECT_EQ(world.FindObjectsOfType<CsvDataManager>().size(), 1u);
    EXPECT_EQ(CsvDataManager::Instance(), first);
}

// Cities and room names are shown in the selected language, mapped by position; what is no
// city of the list (a typed name, an unknown city) stays as it stands, and a display name maps
// back to the Japanese identity.
TEST_F(CsvDataManagerTest, CityAndRoomNamesAreShownInTheSelectedLanguage) {
    World::Scope scope(world);
    world.LoadScene("Title");
    manager->CityNameFiles = {TextAsset::FromString("ja", "東京,大阪\nニューヨーク,那覇"),
                              TextAsset::FromString("en", "Tokyo,Osaka\nNew York")};
    world.Frame(0.01f);
    struct Case {
        const char* locale;
        const char* name;
        const char* city;  // the name shown as a city
        const char* room;  // the name shown as a room name
    };
    const Case cases[] = {
        {"ja", "東京", "東京", "東京"},
        {"ja", "バーチャル 東京", "バーチャル 東京", "バーチャル 東京"},
        {"en", "東京", "Tokyo", "東京"},
        {"en", "ニューヨーク", "New York", "ニューヨーク"},  // the second line
        {"en", "那覇", "那覇", "那覇"},                      // no English entry: as it stands
        {"en", "札幌", "札幌", "札幌"},                      // not in the list
        {"en", "", "", ""},
        {"en", "バーチャル 東京", "バーチャル 東京", "Virtual Tokyo"},
        {"en", "バーチャル ニューヨーク", "バーチャル ニューヨーク", "Virtual New York"},
        {"en", "大阪 42", "大阪 42", "Osaka 42"},  // a generated name
        {"en", "大阪 4a", "大阪 4a", "大阪 4a"},   // typed ones stay as typed
        {"en", "大阪 ", "大阪 ", "大阪 "},
        {"en", "バーチャル 札幌", "バーチャル 札幌", "バーチャル 札幌"},
        {"en", "東京 大好き", "東京 大好き", "東京 大好き"},
        {"en", "Tokyo 42", "Tokyo 42", "Tokyo 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " '" + c.name + "'");
        world.localization().SetSelectedLocale(c.locale);
        EXPECT_EQ(CityNameForDisplay(c.name), c.city);
        EXPECT_EQ(RoomNameForDisplay(c.name), c.room);
    }
    world.localization().SetSelectedLocale("en");
    EXPECT_EQ(CityNameFromDisplay("New York"), "ニューヨーク");
    EXPECT_EQ(CityNameFromDisplay("東京"), "東京");  // already the identity
    EXPECT_EQ(CityNameFromDisplay("Atlantis"), "Atlantis");
    world.localization().SetSelectedLocale("ja");
    EXPECT_EQ(CityNameFromDisplay("Tokyo"), "Tokyo");
}

TEST(Tables, BuiltOnceAndCached) {
    StringIntTable cities;
    cities.list = {{"東京", 1850147}, {"大阪", 1853909}};
    const auto& table = cities.GetTable();
    EXPECT_EQ(table.at("東京"), 1850147);
    cities.list.emplace_back("札幌", 2128295);
    EXPECT_EQ(&cities.GetTable(), &table);
    EXPECT_EQ(cities.GetTable().count("札幌"), 0u);
    EXPECT_EQ(cities.GetList().size(), 3u);

    StringStringTable sites;
    sites.list.emplace_back("Store", "https://store.example/yomibi");
    EXPECT_EQ(sites.GetTable().at("Store"), "https://store.example/yomibi");
}

TEST(Tables, DuplicateKeyIsLoggedLeavesNoTableAndIsRetried) {
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    StringIntTable cities;
    cities.list = {{"東京", 1}, {"大阪", 2}, {"東京", 3}};
    EXPECT_TRUE(cities.GetTable().empty());
    EXPECT_FALSE(cities.table.has_value());
    EXPECT_TRUE(cities.GetTable().empty());
    EXPECT_EQ(cap.Count("'東京' more than once"), 2);

    cities.list.pop_back();  // mended: the next call builds it
    EXPECT_EQ(cities.GetTable().size(), 2u);
    EXPECT_TRUE(cities.table.has_value());
}

}  // namespace
}  // namespace game
