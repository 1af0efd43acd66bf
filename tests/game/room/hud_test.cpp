// The room overlay and the hand's interface rules, in the built room scene.

#include "engine/platform/paths.h"
#include "engine/ui/canvas.h"
#include "game/autoplay/scene_probe.h"
#include "game/rooms/sample_scene.h"
#include "game/services/csv_data_manager.h"
#include "game/services/scene_names.h"
#include "game/services/word_list.h"
#include "game/sparkler/hand/hold_screen_object.h"
#include "room_fixture.h"
#include "scenes/sparkler/sparkler_parts.h"

#include <cmath>

namespace game::test {
namespace {

using engine::GameObject;

TEST_F(RoomVisit, HudStartsWithAnEmptyPictureListAndTheRoomTexts) {
    // Pictures left from an earlier visit are gone once the room's HUD starts.
    Instance()->ScreenShotInfoList.push_back(std::make_shared<ScreenShotInfo>());
    // Both names are set before the scene loads, as the room's HUD takes its texts from the game
    // instance when it starts.
    Instance()->JoinRoomName = "花火の部屋";
    Instance()->CreateRoomCityName = "京都";
    world.LoadScene(std::string(game::SceneNames::Room));
    Frame(2);
    EXPECT_TRUE(Instance()->ScreenShotInfoList.empty());
    EXPECT_EQ(Hud()->RoomName_->text, "花火の部屋");
    EXPECT_EQ(Hud()->RoomCityName_->text, "京都");
    EXPECT_FALSE(Hud()->DeletePicture->activeSelf());
    EXPECT_FALSE(Hud()->CapturedPicture->activeSelf());

    // The city follows a language change; the typed room name stays as typed. The title
    // brings the city lists with the game's services.
    auto* csv = world.CreateGameObject("CsvDataManager")->AddComponent<CsvDataManager>();
    // Lists for every available locale are needed, since the city is stored as a Japanese word and
    // has to be matched to its English counterpart.
    csv->CityNameFiles =
        LoadLocalizedWordLists(engine::Paths::FindAssetsFolder() / "words", "city_names",
                               world.localization().AvailableLocales());
    world.localization().SetSelectedLocale("en");
    EXPECT_EQ(Hud()->RoomCityName_->text, "Kyoto");
    EXPECT_EQ(Hud()->RoomName_->text, "花火の部屋");
    // Only the label is translated. The stored name stays as chosen, which is what lets the switch
    // back to Japanese below find 京都 again.
    EXPECT_EQ(Instance()->CreateRoomCityName, "京都");
    world.localization().SetSelectedLocale("ja");
    EXPECT_EQ(Hud()->RoomCityName_->text, "京都");
}

TEST_F(RoomVisit, SlowPlayScalesGameTimeOnly) {
    Hud()->SwitchSlowPlay();
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.3f);
    // The picture notice holds for 2 s of real time even in slow play.
    Hud()->CaptureScreenShotNotify();
    auto* notice = Hud()->ScreenShotNotify_.get();
    ASSERT_TRUE(RunUntil([&] { return notice->alpha >= 1; }, 3));
    // Read from the unscaled clock: a hold counted in game time would last 2 / 0.3, about 6.7 s,
    // on this clock and miss the expected 2 s.
    float shownAt = static_cast<float>(world.time().unscaledTime);
    ASSERT_TRUE(RunUntil([&] { return notice->alpha < 1; }, 5));
    EXPECT_NEAR(world.time().unscaledTime - shownAt, 2.0, 0.05);
    // The same call switches slow play off again and must restore a scale of exactly 1.
    Hud()->SwitchSlowPlay();
    EXPECT_FLOAT_EQ(world.time().timeScale, 1);
}

TEST_F(RoomVisit, FramesPerSecondIsWrittenEverySixthFrame) {
    auto* fps = Hud()->FPSTest_.get();
    // Stops on the very frame that writes the text. The count below depends on this, as it starts
    // right after a write.
    for (int i = 0; i < 6 && fps->text.empty(); ++i) world.Frame(1.0f / 60);
    ASSERT_FALSE(fps->text.empty());
    // Both values are accepted because a measured rate a hair under 60 becomes 59 when its
    // fraction is cut off.
    EXPECT_TRUE(fps->text == "60" || fps->text == "59") << fps->text;
    // A marker the counter would never write itself: it must survive five frames and be gone after
    // the sixth.
    fps->text = "x";
    for (int i = 0; i < 5; ++i) world.Frame(1.0f / 60);
    EXPECT_EQ(fps->text, "x");
    world.Frame(1.0f / 60);
    EXPECT_NE(fps->text, "x");
}

TEST_F(RoomVisit, NamePlateSwitchHidesEveryPlate) {
    // Collected once before switching, so both loops look at the same plates. What is checked is
    // the enabled flag of their canvases, not whether the objects are active.
    auto plates = world.FindGameObjectsWithTag("NamePlate");
    ASSERT_FALSE(plates.empty());
    Hud()->SwitchVisibleNameTag();
    EXPECT_FALSE(Instance()->bIsVisibleNameTag);
    for (GameObject* plate : plates)
        for (auto* canvas : plate->GetComponents<engine::ui::Canvas>())
            EXPECT_FALSE(canvas->enabled());
    Hud()->SwitchVisibleNameTag();
    for (GameObject* plate : plates)
        for (auto* canvas : plate->GetComponents<engine::ui::Canvas>())
            EXPECT_TRUE(canvas->enabled());
}

// Plates whose texts would overlap sideways have to differ in height, while those with room around
// them stay at their normal height. The test checks the positions of each pair rather than fixed
// heights, so the order of stacking may change as long as nothing overlaps.
TEST_F(RoomVisit, NamePlatesOfSparklersStandingCloseDoNotCoverEachOther) {
    // Three sparklers side by side, 0.4 apart, and one far off.
    std::vector<scenes::detail::NamePlate> plates;
    for (float x : {-0.4f, 0.0f, 0.4f, 3.0f}) {
        GameObject* holder = world.CreateGameObject("Holder");
        holder->transform()->localPosition = {x, 0, 0};
        auto plate = scenes::detail::BuildNamePlate(world, holder->transform(), "NamePlate", 0.55f);
        // Alpha decides whether a plate takes up room: it must be visible here to push others
        // away, and setting it to 0 further down counts as the sparkler leaving.
        plate.group->alpha = 1;
        plate.nameTag->text = "騒がしい祭人";
        plate.name->text = "はなこ";
        plates.push_back(plate);
    }
    Frame(2);
    // Gives the left and right edge of the name tag in world units. The preferred width is scaled
    // by 0.01, so a width of 100 around x = 0 spans -0.5 to 0.5.
    auto bounds = [&](const scenes::detail::NamePlate& p) {
        const float x = p.plate->transform()->position().x;
        const float half = p.nameTag->preferredWidth() * 0.01f / 2;
        return std::pair{x - half, x + half};
    };
    for (size_t a = 0; a < plates.size(); ++a)
        for (size_t b = a + 1; b < plates.size(); ++b) {
            const float ya = plates[a].plate->transform()->position().y;
            const float yb = plates[b].plate->transform()->position().y;
            const auto [la, ra] = bounds(plates[a]);
            const auto [lb, rb] = bounds(plates[b]);
            // Plates whose edges just touch count as side by side and need no difference in
            // height.
            const bool sideBySide = ra <= lb || rb <= la;
            // Plates that share some width must be at least 0.45 apart in height.
            EXPECT_TRUE(sideBySide || std::abs(ya - yb) >= 0.45f)
                << a << " and " << b << " overlap";
        }
    EXPECT_FLOAT_EQ(plates[0].plate->transform()->position().y, -0.55f)
        << "the first keeps its place";
    EXPECT_FLOAT_EQ(plates[3].plate->transform()->position().y, -0.55f) << "one far off too";
    // Once a neighbour goes, a plate comes back up.
    plates[0].group->alpha = 0;
    // With the first two gone, the third has only the plate at x = 3 left, 2.6 away, so nothing
    // keeps it from its normal height.
    plates[1].group->alpha = 0;
    Frame(1);
    EXPECT_FLOAT_EQ(plates[2].plate->transform()->position().y, -0.55f);
}

TEST_F(RoomVisit, PicturePanelSlidesInFromBelowAndOutAgain) {
    auto* hud = Hud();
    GameObject* panel = hud->CapturedPicture.get();
    hud->OpenCapturedPictureUI();
    EXPECT_TRUE(panel->activeSelf());
    // Checked before any frame runs: opening must put the panel at its hidden height at once, or
    // it would flash at its old place before sliding in.
    EXPECT_FLOAT_EQ(panel->transform()->localPosition.y, InGameUIManager::PANEL_HIDDEN_Y);
    Frame(int(0.45f / kDt));
    EXPECT_NEAR(panel->transform()->localPosition.y, hud->MordalFirstPosition, 0.01f);
    hud->CloseCapturedPictureUI();
    Frame(int(0.45f / kDt));
    // The panel is switched off only at the end of the slide out, hence the wait before this
    // check.
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(RoomVisit, InterfaceHidesAfterTwoSecondsAtRestAndComesBackOnATouch) {
    auto* group = Hand()->CanvasGroup_.get();
    ASSERT_TRUE(group);
    // Nothing is touched from the start of the test, so this measures the rest time itself; the
    // fade that follows has its own limit below.
    float rest = SecondsUntil([&] { return Hand()->bIsHide; }, 4);
    EXPECT_NEAR(rest, 2.0f, 0.05f);
    ASSERT_TRUE(RunUntil([&] { return group->alpha <= 0; }, 1.1f));
    Press(true);
    Frame();
    Press(false);
    // Counted from the release, until the interface is fully visible again and not merely starting
    // to show.
    float back = SecondsUntil([&] { return group->alpha >= 1; }, 1);
    EXPECT_NEAR(back, 0.5f, 0.05f);
}

// With the interface faded out its buttons take no click: the click only brings the interface
// back, and once it shows the same click opens the picture panel.
TEST_F(RoomVisit, AFadedOutInterfaceTakesNoClicks) {
    SetRendering(true);  // the interface's canvases take clicks only while they are on
    auto* group = Hand()->CanvasGroup_.get();
    ASSERT_TRUE(RunUntil([&] { return Hand()->bIsHide && group->alpha <= 0; }, 4));
    GameObject* pictures = world.Find("PicturesButton");
    ASSERT_TRUE(pictures);
    // The button's own position on screen, so both clicks below land on the same spot and differ
    // only in whether the interface shows.
    auto point = autoplay::ScreenPointOfElement(pictures);
    ASSERT_TRUE(point);
    auto click = [&] {
        world.input().SetPointerPosition(*point);
        Press(true);
        Press(false);
        Frame(2);
    };
    click();
    // Shorter than the half second the interface takes to come back, so a panel that is open by
    // now could only come from the first click.
    Frame(int(0.2f / kDt));
    EXPECT_FALSE(Hud()->CapturedPicture->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return group->alpha >= 1; }, 1));
    click();
    EXPECT_TRUE(Hud()->CapturedPicture->activeSelf());
}

TEST_F(RoomVisit, IdleForFiveMinutesLeavesTheRoom) {
    auto* client = world.GetService<net::IRoomClient>();
    ASSERT_TRUE(client->IsInRoom());
    // Moves the idle timer to half a second before its limit instead of playing five minutes.
    // After 0.4 s it is 0.1 s short and the client is still connected; another 0.2 s takes it 0.1
    // s past.
    Hand()->LastAnyKeyTime = Hand()->MAX_TIME - 0.5f;
    Frame(int(0.4f / kDt));
    EXPECT_TRUE(client->IsConnected());
    Frame(int(0.2f / kDt));
    EXPECT_FALSE(client->IsConnected());
    auto* room = world.FindObjectOfType<SampleScene>();
    ASSERT_TRUE(room && room->GoHomeUI);
    EXPECT_TRUE(room->GoHomeUI->activeSelf());
    // Resting also hides the interface, so leaving has to bring it back to full alpha for the
    // player to see the panel and its button.
    EXPECT_FLOAT_EQ(Hand()->CanvasGroup_->alpha, 1);
}

TEST_F(RoomVisit, CameraFollowsADraggedSparklerWithinItsLimits) {
    PickUp();
    auto* camera = MainCamera()->transform();
    // 2.6 is just inside the 2.7 the sparkler may move from the centre before the camera follows.
    DragTo({2.6f, -0.5f, 0});
    EXPECT_FLOAT_EQ(camera->position().x, 0);  // inside the dead zone
    // 3 units right of the centre: 0.01 units a frame.
    DragTo({3.0f, -0.5f, 0}, 0.5f);
    float before = camera->position().x;
    Frame();
    EXPECT_NEAR(camera->position().x - before, 0.01f, 1e-4f);
    // Far right: the camera settles at 4 - 2.7 = 1.3, never beyond.
    DragTo({6.0f, -0.5f, 0}, 0.05f);
    // Plenty of frames to settle: even at 0.01 a frame, 1.3 units take 130.
    Frame(600);
    EXPECT_NEAR(camera->position().x, 1.3f, 0.01f);
    // The check above allows a small error on either side; this one is strict about going past the
    // limit.
    EXPECT_LE(camera->position().x, 1.3f + 1e-4f);
    // Letting go places the sparkler but leaves the camera.
    float at = camera->position().x;
    engine::Vector3 p = SparklerPosition();
    // A held sparkler sits at the pointer plus ClickOffset, so the offset is taken off to make it
    // land exactly 2 units to the left.
    PointAt({p.x - 2.0f - Hand()->ClickOffset.x, p.y - Hand()->ClickOffset.y, 0});
    Press(false);
    Frame();
    EXPECT_NEAR(SparklerPosition().x, p.x - 2.0f, 0.01f);
    // The sparkler has just jumped 2 units, yet the camera must not follow a move that ends with
    // the release.
    EXPECT_FLOAT_EQ(camera->position().x, at);
    EXPECT_FALSE(Hand()->HoldObject);
}

TEST_F(RoomVisit, PickingEmptyFieldHoldsNothing) {
    // A spot well away from the sparkler, so the press has nothing to pick up.
    PointAt({-2.5f, 3, 0});
    Press(true);
    Frame();
    EXPECT_FALSE(Hand()->HoldObject);
}

// A candle check runs every 0.1 s; with nobody burning the candle fades in over 1.5 s and only
// then lights.
TEST_F(RoomVisit, CandleIsOfferedInAnEmptyRoom) {
    // Loads the room afresh so that the time is measured from its start, not from whatever state
    // the fixture has reached.
    world.LoadScene(std::string(game::SceneNames::Room));
    Frame();
    SetRendering(false);
    auto* body = world.Find("CandleBody")->GetComponent<engine::Renderer>();
    float lit = SecondsUntil(
        [&] {
            // Hand() is tested first because it may be null while the scene is still coming up.
            // The candle counts as lit only when it is offered, has its particles and is fully
            // opaque, all at once.
            return Hand() && Hand()->CandleStatus == CANDLE2_OFFERED &&
                   world.FindObjectOfType<engine::ParticleSystem>() &&
                   body->material()->GetFloat("_Alpha") >= 1;
        },
        3);
    // 0.1 s until the first check plus 1.5 s of fading in.
    EXPECT_NEAR(lit, 1.6f, 0.08f);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The tip has to stay in the flame for 0.5 s without a break. Here it stays 0.4 s, leaves and
// returns.
TEST_F(RoomVisit, LeavingTheFlameEarlyStartsTheCountAgain) {
    PickUp();
    ASSERT_TRUE(
        RunUntil([this] { return Hand()->CandleStatus == CANDLE2_OFFERED && CandleArmed(); }, 5));
    engine::Vector3 flame = CandleFlame();
    // 0.8 above the flame is out of its reach and 0.3 above is within it; the test moves between
    // these two heights.
    DragTo({flame.x, flame.y + 0.8f, 0});
    DragTo({flame.x, flame.y + 0.3f, 0}, 0.5f);
    Frame(int(0.4f / kDt));
    DragTo({flame.x, flame.y + 0.8f, 0}, 0.5f);
    Frame(3);
    ASSERT_FALSE(Sparkler()->IsBurning());
    DragTo({flame.x, flame.y + 0.3f, 0}, 0.5f);
    float litAfter = SecondsUntil([this] { return Sparkler()->IsBurning(); }, 2);
    // A count that carried on from the first visit would light the sparkler after about 0.1 s
    // instead of the full 0.5 s.
    EXPECT_NEAR(litAfter, 0.5f, 0.06f);
}

// The name plate rides 2.1 above its sparkler and never rises above 1.3.
TEST_F(RoomVisit, HeldObjectCeiling) {
    GameObject* sparkler = world.CreateGameObject("Holder");
    GameObject* plate = world.CreateGameObject("Plate", sparkler->transform());
    plate->AddComponent<HoldScreenObject>();
    // Pairs of sparkler height and expected plate height: -2.0 + 2.1 = 0.1 and -1.0 + 2.1 = 1.1
    // follow freely, -0.8 + 2.1 = 1.3 just reaches the ceiling, and 0.5 + 2.1 = 2.6 is held at
    // 1.3.
    const float cases[][2] = {{-2.0f, 0.1f}, {-1.0f, 1.1f}, {-0.8f, 1.3f}, {0.5f, 1.3f}};
    for (const auto& c : cases) {
        sparkler->transform()->SetPosition({0.5f, c[0], 0});
        Frame();
        EXPECT_NEAR(plate->transform()->position().y, c[1], 1e-4f) << c[0];
        // The ceiling limits height only; sideways the plate stays with its sparkler.
        EXPECT_FLOAT_EQ(plate->transform()->position().x, 0.5f);
    }
}

}  // namespace
}  // namespace game::test
