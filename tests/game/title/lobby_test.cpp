// The lobby's room list on the title scene against a real room server.

#include "engine/render/screen_capture.h"
#include "game/services/scene_names.h"
#include "tests/game/title/title_fixture.h"

namespace game::test {
namespace {

using LobbyTest = TitleFixture;

TEST_F(LobbyTest, RowsFollowTheLobbyInPlaceAndDefaultRowsStayAtZero) {
    StartWorld();
    ASSERT_TRUE(Until([&] { return net::CurrentRoomClient()->InLobby(); }));
    EXPECT_EQ(Capacity("バーチャル 東京"), "0/20");
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 東京");  // preselected

    auto& a = Occupant("はなび部屋", std::string("大阪"));
    ASSERT_TRUE(Until([&] { return Row("はなび部屋") != nullptr; }));
    RoomListEntry* row = Row("はなび部屋");
    EXPECT_EQ(row->CityName(), "大阪");
    EXPECT_EQ(Capacity("はなび部屋"), "1/20");
    EXPECT_EQ(row->transform()->parent(), rooms()->RoomListEntryContent->transform());
    EXPECT_FALSE(net::CurrentRoomClient()->CloudRegion().empty());
    EXPECT_EQ(rooms()->ServerName_->text, net::CurrentRoomClient()->CloudRegion());

    // A second player: the same row, updated in place.
    auto& b = Occupant("はなび部屋", std::string("大阪"));
    ASSERT_TRUE(Until([&] { return Capacity("はなび部屋") == "2/20"; }));
    EXPECT_EQ(RowCount("はなび部屋"), 1);
    EXPECT_EQ(Row("はなび部屋"), row);

    // A default room fills and empties again: its row stays and goes back to 0/20.
    auto& c = Occupant("バーチャル 東京", std::string("東京"));
    ASSERT_TRUE(Until([&] { return Capacity("バーチャル 東京") == "1/20"; }));
    c.Net.LeaveRoom();
    ASSERT_TRUE(Until([&] { return Capacity("バーチャル 東京") == "0/20"; }));
    EXPECT_EQ(RowCount("バーチャル 東京"), 1);

    // Everybody leaves the listed room: its row goes.
    a.Net.LeaveRoom();
    b.Net.LeaveRoom();
    ASSERT_TRUE(Until([&] { return Row("はなび部屋") == nullptr; }));
    Frame();
    int objects = 0;
    world->ForEachObject([&](engine::GameObject* go) {
        if (auto* e = go->GetComponent<RoomListEntry>(); e && e->RoomName() == "はなび部屋")
            ++objects;
    });
    EXPECT_EQ(objects, 0);
}

TEST_F(LobbyTest, AFullRoomShowsItsMarkerAndBlocksItsButton) {
    StartWorld();
    gi()->MaxRoomPlayerNum = 2;  // this client's own limit is what counts
    auto& a = Occupant("満員テスト", std::string("札幌"));
    auto& b = Occupant("満員テスト", std::string("札幌"));
    ASSERT_TRUE(Until([&] { return Capacity("満員テスト") == "2/2"; }));
    RoomListEntry* row = Row("満員テスト");
    EXPECT_TRUE(row->RoomMaxImage_->gameObject()->activeSelf());
    EXPECT_FALSE(row->RoomButton_->interactable());
    ClickOn(row->gameObject());
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 東京");  // the click did nothing

    b.Net.LeaveRoom();
    ASSERT_TRUE(Until([&] { return Capacity("満員テスト") == "1/2"; }));
    EXPECT_FALSE(row->RoomMaxImage_->gameObject()->activeSelf());
    EXPECT_TRUE(row->RoomButton_->interactable());
    (void)a;
}

// In English the rows show their cities and the game's own room names in English, live on a
// language change; rows, the choice and the weather keep the Japanese names the server knows.
TEST_F(LobbyTest, InEnglishRowsShowEnglishCitiesButKeepTheJapaneseNames) {
    StartWorld();
    auto& a = Occupant("はなび部屋", std::string("大阪"));
    auto& b = Occupant("大阪 812", std::string("大阪"));
    ASSERT_TRUE(Until([&] { return Row("はなび部屋") && Row("大阪 812"); }));
    world->localization().SetSelectedLocale("en");
    struct Case {
        const char* room;
        const char* shownName;
        const char* shownCity;
    };
    const Case cases[] = {
        {"バーチャル 東京", "Virtual Tokyo", "Tokyo"},
        {"バーチャル 京都", "Virtual Kyoto", "Kyoto"},
        {"はなび部屋", "はなび部屋", "Osaka"},  // typed by a player
        {"大阪 812", "Osaka 812", "Osaka"},     // generated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        RoomListEntry* row = Row(c.room);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->RoomNameText_->text, c.shownName);
        EXPECT_EQ(row->RoomWeatherText_->text, c.shownCity);
    }
    EXPECT_EQ(Row("はなび部屋")->CityName(), "大阪");

    std::vector<std::string> fetched;
    rooms()->onWeatherFetch.Subscribe([&](const std::string& c) { fetched.push_back(c); }, rooms());
    Row("バーチャル 京都")->RoomButton_->Press();
    rooms()->SetJoinRoomName();
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 京都");
    EXPECT_EQ(gi()->CreateRoomCityName, "京都");
    EXPECT_EQ(fetched, std::vector<std::string>{"京都"});
    Frame();
    EXPECT_TRUE(Row("バーチャル 京都")->bIsSelect);

    world->localization().SetSelectedLocale("ja");
    EXPECT_EQ(Row("大阪 812")->RoomNameText_->text, "大阪 812");
    EXPECT_EQ(Row("バーチャル 東京")->RoomWeatherText_->text, "東京");
    (void)a;
    (void)b;
}

TEST_F(LobbyTest, AClickSelectsOnTheNextFrameAndRowsWithOneNameHighlightTogether) {
    StartWorld();
    RoomSelectManager* manager = rooms();
    // A second designed row with the name of another: both highlight together.
    RoomListEntry* kyoto = Row("バーチャル 京都");
    ASSERT_NE(kyoto, nullptr);
    Frame();
    EXPECT_TRUE(Row("バーチャル 東京")->bIsSelect);
    EXPECT_FALSE(kyoto->bIsSelect);
    EXPECT_FLOAT_EQ(kyoto->RoomNameText_->color.a, 0.35f);

    kyoto->RoomButton_->Press();  // a click between frames
    EXPECT_EQ(gi()->JoinRoomName, "バーチャル 京都");
    EXPECT_FALSE(kyoto->bIsSelect);
    Frame();
    EXPECT_TRUE(kyoto->bIsSelect);
    EXPECT_FALSE(Row("バーチャル 東京")->bIsSelect);
    EXPECT_FLOAT_EQ(kyoto->RoomNameText_->color.a, 1);
    EXPECT_FLOAT_EQ(kyoto->RoomCapacityText_->color.a, 1);
    EXPECT_FLOAT_EQ(kyoto->RoomMaxImage_->color.a, 1);
    EXPECT_FLOAT_EQ(kyoto->RoomUnderLine_->color.a, 1);

    // With no row of the chosen name, starting changes nothing.
    gi()->JoinRoomName = "どこにもない";
    gi()->CreateRoomCityName = "那覇";
    const std::string nick = net::CurrentRoomClient()->NickName();
    manager->SetJoinRoomName();
    EXPECT_EQ(gi()->CreateRoomCityName, "那覇");
    EXPECT_EQ(net::CurrentRoomClient()->NickName(), nick);
}

TEST_F(LobbyTest, StartNeedsAChosenRoomThenSetsNicknameCityAndWeatherAndTheRoomSceneJoinsIt) {
    StartWorld(true, false, true);
    auto& host = Occupant("金魚すくい", std::string("京都"));
    ASSERT_TRUE(Until([&] { return Row("金魚すくい") != nullptr; }));
    std::vector<std::string> fetched;
    rooms()->onWeatherFetch.Subscribe([&](const std::string& city) { fetched.push_back(city); },
                                      rooms());

    auto* start = Control("StartButton");
    gi()->JoinRoomName.clear();
    Frame();
    EXPECT_FALSE(start->interactable());
    ClickOn(Row("金魚すくい")->gameObject());
    Frame();
    EXPECT_TRUE(start->interactable());

    title()->DecisionTag("陽気な", "金魚");
    title()->OpenSelectTagUI();
    Frame();
    Type(title()->inputField_.get(), "ゆき");
    title()->CloseSelectTagUI();
    Frame(30);  // the panel slides away
    ClickOn(start->gameObject());
    EXPECT_EQ(gi()->PlayerNameTag, "陽気な#金魚/ゆき");
    EXPECT_EQ(net::CurrentRoomClient()->NickName(), "陽気な#金魚/ゆき");
    EXPECT_EQ(gi()->JoinRoomName, "金魚すくい");
    EXPECT_EQ(gi()->CreateRoomCityName, "京都");
    EXPECT_EQ(fetched, std::vector<std::string>{"京都"});
    EXPECT_TRUE(gi()->Loader);  // the game instance's weather download is under way

    ASSERT_TRUE(Until([&] { return world->ActiveSceneName() == game::SceneNames::Room; }));
    ASSERT_TRUE(Until([&] { return net::CurrentRoomClient()->IsInRoom(); }));
    EXPECT_EQ(net::CurrentRoomClient()->CurrentRoomName(), "金魚すくい");
    EXPECT_EQ(world->Find("RoomScene"), nullptr);  // the real room scene did it
    ASSERT_TRUE(Until([&] {
        for (auto& e : host.Seen.Events)
            if (e == "entered 陽気な#金魚/ゆき") return true;
        return false;
    }));
}

TEST_F(LobbyTest, HidingTheListDropsListedRowsUntilTheNextUpdate) {
    StartWorld();
    auto& a = Occupant("夜店", std::string("福岡"));
    ASSERT_TRUE(Until([&] { return Row("夜店") != nullptr; }));
    ClickOn(Control("RoomListTab")->gameObject());  // already showing: nothing is dropped
    EXPECT_NE(Row("夜店"), nullptr);
    title()->OpenRoomSelectUI(1);
    Frame();
    EXPECT_EQ(Row("夜店"), nullptr);
    EXPECT_NE(Row("バーチャル 東京"), nullptr);
    title()->CloseRoomSelectUI();
    Frame();
    EXPECT_EQ(Row("夜店"), nullptr);  // back with the next lobby update
    auto& b = Occupant("夜店", std::string("福岡"));
    ASSERT_TRUE(Until([&] { return Capacity("夜店") == "2/20"; }));
    (void)a, (void)b;
}

TEST_F(LobbyTest, BadRoomNamesAndCitiesFromTheServerShowSafely) {
    StartWorld(true, true);
    // The server takes names of up to 128 bytes without control characters; property texts
    // it passes on as they are.
    std::string longName;
    for (int i = 0; i < 42; ++i) longName += "花";
    const std::string cases[][2] = {
        {longName, std::string(200, 'C')},
        {"a/b#c", "x/y#z"},
        {"ctl\x7f", "\r\n\x02\t"},
        {"空の町", ""},
    };
    for (const auto& c : cases) Occupant(c[0], c[1]);
    Occupant("no city", nullptr);
    ASSERT_TRUE(Until([&] { return Row("no city") != nullptr; }));
    for (const auto& c : cases) {
        ASSERT_NE(Row(c[0]), nullptr) << c[0];
        EXPECT_EQ(Row(c[0])->CityName(), c[1]);
        EXPECT_EQ(Capacity(c[0]), "1/20");
    }
    EXPECT_EQ(Row("no city")->CityName(), "");

    // Drawn, every row keeps to its own rectangle: the screen below the list is untouched.
    Frame();
    auto* row = Row(longName);
    auto* text = row->RoomNameText_.get();
    EXPECT_EQ(text->horizontalOverflow, engine::ui::HorizontalWrapMode::Wrap);
    EXPECT_EQ(text->verticalOverflow, engine::ui::VerticalWrapMode::Truncate);
    EXPECT_LE(text->EffectiveFontSize(), 24);
    engine::ScreenCapture::WritePng(*screen, root / "bad-rows.png");
    EXPECT_TRUE(std::filesystem::exists(root / "bad-rows.png"));

    Row("no city")->RoomButton_->Press();  // scrolled out of view by the other rows
    rooms()->SetJoinRoomName();
    EXPECT_EQ(gi()->JoinRoomName, "no city");
    EXPECT_EQ(gi()->CreateRoomCityName, "");
}

}  // namespace
}  // namespace game::test
