// The create-room panel: the city choice, the room name's repairs and the new room's start.

#include <string>

#include "engine/core/text_asset.h"
#include "game/services/word_list.h"
#include "scenes/title/game_services_prefab.h"
#include "tests/game/title/title_fixture.h"

namespace game::test {
namespace {

using engine::Color;

// Drives the panel where a player picks a city, names a room and starts it, and checks what
// reaches the game instance and the server. Ending an edit repairs the text in the field: it is
// cut, replaced or generated from the chosen city. That changes only the field; JoinRoomName and
// CreateRoomCityName follow later, when SetCreateRoomName or a start runs. The chosen city is kept
// under its Japanese name whatever the display language. Generated names contain a random number,
// so tests check their form through IsGenerated and not their exact text.
class CreateRoomTest : public TitleFixture {
protected:
    engine::ui::InputField* Field() { return cities()->inputField_.get(); }
    // Finds the chosen slots by exact colour and returns their texts in slot order. Comparing with
    // a one-element list therefore also proves that no second slot is highlighted.
    std::vector<std::string> Highlighted() {
        std::vector<std::string> out;
        for (auto& slot : cities()->SelectTagText_)
            if (slot->color == cities()->SelectedCityColor) out.push_back(slot->text);
        return out;
    }
    // "<city> <n>" with 0 <= n <= 9998.
    static bool IsGenerated(const std::string& name, const std::string& city) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that includes the space after the city.
        if (name.rfind(city + " ", 0) != 0) return false;
        const std::string number = name.substr(city.size() + 1);
        // The limit of four digits also keeps the later conversion to int from overflowing.
        const bool digits = !number.empty() && number.size() <= 4 &&
                            number.find_first_not_of("0123456789") == std::string::npos;
        // A lone "0" passes while "07" does not, as a number printed normally has no leading zero.
        if (!digits || (number.size() > 1 && number[0] == '0')) return false;
        return std::stoi(number) <= 9998;
    }
};

TEST_F(CreateRoomTest, NamesAreCutToTenUnitsAndAnEmptyNameIsGenerated) {
    StartWorld(false);
    struct Case {
        std::string typed, kept;
    };
    // The limit is ten UTF-16 units, and an emoji counts two. Six emoji are 12 units and keep
    // five; four kanji and four emoji are also 12 and keep 4 + 3 * 2 = 10. The second case sits
    // exactly on the limit and stays whole.
    const Case cases[] = {
        {"あいうえおかきくけこさし", "あいうえおかきくけこ"},
        {"0123456789", "0123456789"},
        {"😀😀😀😀😀😀", "😀😀😀😀😀"},  // pairs are never split
        {"花火大会😀😀😀😀", "花火大会😀😀😀"},
    };
    title()->OpenRoomSelectUI(1);
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new capture for each case, so a line logged by an earlier case can't satisfy the
        // check.
        engine::LogCapture log;
        Type(Field(), c.typed);  // the field reports the end of the edit
        EXPECT_EQ(Field()->text(), c.kept);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                                 std::to_string(engine::ui::Utf16Length(c.kept)) + " : " + c.kept));
    }
    Type(Field(), "");
    EXPECT_TRUE(IsGenerated(Field()->text(), cities()->SelectedCityName)) << Field()->text();
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 東京");  // the field changes, the choice does not
    cities()->SetCreateRoomName();
    EXPECT_EQ(gi()->JoinRoomName, Field()->text());
}

TEST_F(CreateRoomTest, ABannedNameIsReplacedAndTheNoticeRunsPointFourThreePointFour) {
    StartWorld(false);
    auto* notice = cities()->NGWordNotify.get();
    // The city is chosen first because the replacement name is built from it.
    cities()->SelectTag("東京");
    cities()->CheckRoomNameEdit("shitな部屋");
    EXPECT_TRUE(IsGenerated(Field()->text(), "東京")) << Field()->text();
    // Each call advances further from where the last one stopped, at 0.02 s a frame: the totals
    // are 10, 21, 166, 176 and 196 frames. Changing one step shifts every later check.
    auto at = [&](int frames) {
        Frame(frames);
        return notice->alpha;
    };
    EXPECT_GT(at(10), 0.3f);  // 0.2 s: fading in
    EXPECT_LT(notice->alpha, 1.0f);
    EXPECT_FLOAT_EQ(at(11), 1.0f);   // 0.42 s: shown, the 3 s wait runs
    EXPECT_FLOAT_EQ(at(145), 1.0f);  // 3.32 s
    EXPECT_LT(at(10), 1.0f);         // 3.52 s: fading out
    EXPECT_FLOAT_EQ(at(20), 0.0f);   // 3.92 s: hidden

    // Shown again, then a clean name hides it at once and the fade-out never comes.
    cities()->CheckRoomNameEdit("fuck");
    // 25 frames are 0.5 s, past the 0.4 s fade-in and inside the wait, so the tween still has its
    // fade-out to come.
    Frame(25);
    ASSERT_TRUE(cities()->tweenNotify.IsActive());
    cities()->CheckRoomNameEdit("きれいな名前");
    EXPECT_FLOAT_EQ(notice->alpha, 0);
    EXPECT_FALSE(cities()->tweenNotify.IsActive());
    // A value that no finished fade would leave. The 200 frames that follow are 4 s, longer than
    // the full 3.8 s run, so a tween still alive would have changed it.
    notice->SetAlpha(0.5f);
    Frame(200);
    EXPECT_FLOAT_EQ(notice->alpha, 0.5f);
}

TEST_F(CreateRoomTest, CityButtonsChooseAndTheLanguageSwitchRefillsTheSlots) {
    StartWorld(false);
    title()->OpenRoomSelectUI(1);
    Frame(2);
    ClickOn(Control("City5")->gameObject());
    const std::string city = cities()->SelectTagText_[5]->text;
    EXPECT_EQ(cities()->SelectedCityName, city);
    EXPECT_EQ(Highlighted(), std::vector<std::string>{city});
    for (auto& slot : cities()->SelectTagText_)
        if (slot->text != city) {
            // The exact grey of a slot that isn't chosen; a slot showing the chosen city's text is
            // passed over above.
            EXPECT_EQ(slot->color, Color(138 / 255.0f, 138 / 255.0f, 138 / 255.0f, 1));
        }

    world->localization().SetSelectedLocale("en");
    EXPECT_EQ(cities()->SelectTagText_[0]->text, "Tokyo");
    EXPECT_EQ(cities()->SelectedCityName, city);  // the choice keeps its Japanese name
    ASSERT_EQ(Highlighted().size(), 1u);
    // The slots now hold English texts while the choice is Japanese, so the highlight can't come
    // from comparing the two directly. It has to stay on slot 5.
    EXPECT_EQ(Highlighted()[0], cities()->SelectTagText_[5]->text);
    ClickOn(Control("City0")->gameObject());
    EXPECT_EQ(Highlighted(), std::vector<std::string>{"Tokyo"});
    EXPECT_EQ(cities()->SelectedCityName, "東京");
}

// In English the slots and a generated name are shown in English, while the new room gets
// the Japanese name and city other players and the weather lookup know.
TEST_F(CreateRoomTest, InEnglishTheRoomIsStillCreatedUnderItsJapaneseNames) {
    StartWorld(false);
    ClickOn(Control("CreateRoomTab")->gameObject());
    ClickOn(Control("City1")->gameObject());
    ASSERT_TRUE(IsGenerated(Field()->text(), "大阪")) << Field()->text();
    // Cuts off the city and the space, leaving the digits. The length is taken from the same
    // string because size() counts bytes, not characters.
    const std::string number = Field()->text().substr(std::string("大阪 ").size());

    world->localization().SetSelectedLocale("en");
    EXPECT_EQ(Field()->text(), "Osaka " + number);  // the same name, shown in English
    ClickOn(Control("City2")->gameObject());
    EXPECT_EQ(cities()->SelectedCityName, "京都");
    ASSERT_TRUE(IsGenerated(Field()->text(), "Kyoto")) << Field()->text();
    // The field shows "Kyoto" and a number at this point; the start turns it back into a name that
    // begins with the Japanese city.
    cities()->CreateRoomStart();
    EXPECT_EQ(gi()->CreateRoomCityName, "京都");
    EXPECT_TRUE(IsGenerated(gi()->JoinRoomName, "京都")) << gi()->JoinRoomName;

    Type(Field(), "Sparkle");  // typed names stay as typed
    cities()->CreateRoomStart();
    EXPECT_EQ(gi()->JoinRoomName, "Sparkle");
}

TEST_F(CreateRoomTest, StartingANewRoomCreatesItWithItsCityForTheLobby) {
    StartWorld();
    auto& watcher = Occupant("見物席", std::string("神戸"));
    watcher.Net.LeaveRoom();
    // The watcher first has to be connected and out of its own room; only then is it sent to the
    // lobby, where it receives room lists.
    ASSERT_TRUE(Until([&] { return watcher.Seen.Connected && !watcher.Seen.Joined; }));
    watcher.Net.JoinLobby();
    std::vector<std::string> fetched;
    // Subscribed before the start button is clicked, as the fetch is announced during that click.
    // The exact list below also proves that it's announced once.
    rooms()->onWeatherFetch.Subscribe([&](const std::string& c) { fetched.push_back(c); }, rooms());

    ClickOn(Control("CreateRoomTab")->gameObject());
    ClickOn(Control("City3")->gameObject());
    const std::string city = cities()->SelectedCityName;
    Type(Field(), "ぱちぱち会");
    ClickOn(Control("StartButton")->gameObject());
    EXPECT_EQ(gi()->JoinRoomName, "ぱちぱち会");
    EXPECT_EQ(gi()->CreateRoomCityName, city);
    EXPECT_EQ(fetched, std::vector<std::string>{city});
    EXPECT_EQ(net::CurrentRoomClient()->NickName(), gi()->PlayerNameTag);

    // The click sets the names at once, but joining takes a round trip to the server, so the room
    // is polled for.
    ASSERT_TRUE(Until([&] { return net::CurrentRoomClient()->IsInRoom(); }));
    EXPECT_EQ(net::CurrentRoomClient()->CurrentRoomName(), "ぱちぱち会");
    ASSERT_TRUE(Until([&] {
        for (auto& list : watcher.Seen.RoomLists)
            for (auto& room : list.Rooms)
                if (room.Name == "ぱちぱち会" && CityNameOf(room) == city) return true;
        return false;
    }));
}

// Opening the panel focuses the name; clicking a city ends that edit (a name is generated for
// the city chosen so far) and then chooses: the generated name follows the new city, until
// the player types a name of their own.
TEST_F(CreateRoomTest, TheGeneratedNameFollowsTheChosenCityUntilOneIsTyped) {
    StartWorld(false);
    ClickOn(Control("CreateRoomTab")->gameObject());
    ASSERT_TRUE(Field()->isFocused());
    // The second round is the one that matters: the field already holds a name generated for slot
    // 3, and it must be replaced by one for slot 5.
    for (int slot : {3, 5}) {
        ClickOn(Control("City" + std::to_string(slot))->gameObject());
        const std::string city = cities()->SelectTagText_[slot]->text;
        ASSERT_EQ(cities()->SelectedCityName, city);
        EXPECT_TRUE(IsGenerated(Field()->text(), city)) << Field()->text();
    }
    cities()->SetCreateRoomName();
    EXPECT_TRUE(IsGenerated(gi()->JoinRoomName, cities()->SelectTagText_[5]->text));

    Type(Field(), "ぱちぱち会");
    ClickOn(Control("City1")->gameObject());
    EXPECT_EQ(Field()->text(), "ぱちぱち会");
}

TEST_F(CreateRoomTest, StartingWithAnUntouchedNameGeneratesOne) {
    StartWorld(false);
    ClickOn(Control("CreateRoomTab")->gameObject());
    // The order matters: ending an edit with an empty field generates a name, so the field is
    // closed first and emptied afterwards without a notification. Only the start itself can then
    // supply the name.
    Field()->DeactivateInputField();
    Field()->SetTextWithoutNotify("");
    ClickOn(Control("StartButton")->gameObject());
    EXPECT_TRUE(IsGenerated(gi()->JoinRoomName, cities()->SelectedCityName)) << gi()->JoinRoomName;
    EXPECT_EQ(gi()->CreateRoomCityName, cities()->SelectedCityName);
}

TEST_F(CreateRoomTest, TheShippedBannedListSparesTheShippedWordsAndCatchesHalfWidthForms) {
    StartWorld(false);
    const auto assets = scenes::ShippedAssets(*world);
    // Sample player names come first; the words of six shipped files and the designed room names
    // are added below. None of them may be caught by the banned list.
    std::vector<std::string> words = {"おなまえ", "PLAYERNAME", "ab/cd/efg",
                                      "abcde",    "ゆき",       "はなこ"};
    for (const char* list : {"name_tag_first", "name_tag_second", "city_names"})
        for (const char* code : {"ja", "en"}) {
            auto file = engine::TextAsset::Load(
                (assets / "words" / (std::string(list) + "_" + code + ".txt")).string());
            ASSERT_NE(file, nullptr);
            for (auto& w : ParseWordList(file->text)) words.push_back(w);
        }
    for (auto& row : rooms()->RoomListEntryUI) words.push_back(row->RoomName());
    for (const auto& w : words) EXPECT_FALSE(gi()->CheckNGWord(w)) << w;
    // Several entries carry the banned word after other text, so a check for whole-name equality
    // would not be enough.
    for (const char* bad : {"ﾁﾝｺ", "Fuck", "しねfuck", "ばーかbitch", "死ね"})
        EXPECT_TRUE(gi()->CheckNGWord(bad)) << bad;

    // Every city of every language has its weather-service number.
    const auto& ids = gi()->CityIDMaps.GetTable();
    for (const char* code : {"ja", "en"}) {
        auto file = engine::TextAsset::Load(
            (assets / "words" / (std::string("city_names_") + code + ".txt")).string());
        for (auto& city : ParseWordList(file->text)) EXPECT_EQ(ids.count(city), 1u) << city;
    }
    EXPECT_EQ(ids.at("東京"), 1850147);
    EXPECT_EQ(ids.at("London"), 2643743);
}

}  // namespace
}  // namespace game::test
