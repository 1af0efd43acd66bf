// A whole visit to the room in offline mode: pick up, light at the candle, the stages, the
// automatic pictures, the drop, the respawn, and the limited game's way to the result.

#include <cmath>
#include <filesystem>

#include "engine/render/screen_capture.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "room_fixture.h"

namespace game::test {
namespace {

using engine::GameObject;

TEST_F(RoomVisit, LightsHalfASecondAfterTheTipEntersTheFlame) {
    PickUp();
    ASSERT_TRUE(
        RunUntil([this] { return Hand()->CandleStatus == CANDLE2_OFFERED && CandleArmed(); }, 5));
    auto* candle = world.FindObjectOfType<CandleManager>();
    engine::Vector3 flame = CandleFlame();
    DragTo({flame.x, flame.y + 0.8f, 0});
    ASSERT_LT(candle->TotalTime, 0);  // not touching yet
    DragTo({flame.x, flame.y + 0.3f, 0}, 0.5f);
    float entered = static_cast<float>(world.time().time);
    ASSERT_TRUE(RunUntil([this] { return Sparkler()->IsBurning(); }, 2));
    float litAfter = static_cast<float>(world.time().time) - entered;
    EXPECT_NEAR(litAfter, 0.5f, 0.06f);
    EXPECT_EQ(Sparkler()->CurrentState(), STATE1_BOTAN);
    // Disarmed: staying in the flame lights nothing again.
    EXPECT_EQ(candle->TotalTime, -1);
}

TEST_F(RoomVisit, CandleIsWithdrawnWhileTheOwnSparklerBurns) {
    LightAtCandle();
    auto* hand = Hand();
    ASSERT_TRUE(
        RunUntil([&] { return hand->CandleStatus == CANDLE1_WITHDRAWN; }, 0.2f));  // the next check
    EXPECT_FALSE(CandleArmed());
    auto* body = world.Find("CandleBody")->GetComponent<engine::Renderer>();
    float alpha = body->material()->GetFloat("_Alpha");
    Frame(static_cast<int>(1.4f / kDt));
    EXPECT_FLOAT_EQ(body->material()->GetFloat("_Alpha"), alpha);  // waits 1.5 s
    Frame(static_cast<int>(1.7f / kDt));
    EXPECT_LT(body->material()->GetFloat("_Alpha"), 0.01f);  // then fades over 1.5 s
}

TEST_F(RoomVisit, MovingTooFastInOneFrameDrops) {
    LightAtCandle();
    DragTo({0, -0.5f, 0});  // slowly: still burning
    ASSERT_TRUE(Sparkler()->IsBurning());
    engine::Vector3 at = SparklerPosition();
    PointAt(at - Hand()->ClickOffset + engine::Vector3{0.07f, 0, 0});
    Frame();
    EXPECT_EQ(Sparkler()->CurrentState(), STATE5_END2);
}

TEST_F(RoomVisit, LoweringBelowTheDeadLineDrops) {
    LightAtCandle();
    DragTo({0, -1.2f, 0});
    ASSERT_TRUE(Sparkler()->IsBurning());
    DragTo({0, -1.4f, 0}, 0.02f);
    EXPECT_EQ(Sparkler()->CurrentState(), STATE5_END2);
}

// The whole burn, held still: stages in order through the 80 % hooks, four automatic pictures,
// the end by the drop draw, the fade-out and the respawn.
TEST_F(RoomVisit, WholeBurnEndsByTheDropDrawAndRespawns) {
    Sparkler()->DropProb = 10;
    LightAtCandle();
    double litAt = world.time().time;
    DragTo({0, -0.4f, 0});
    Press(false);
    Frame();
    EXPECT_FALSE(Hand()->HoldObject);

    auto* sparkler = Sparkler();
    std::vector<int> states{sparkler->CurrentState()};
    auto* capture = Capture();
    ASSERT_TRUE(capture);
    int pictures = 0;
    std::vector<double> pictureTimes;
    bool wrotePng = false;
    while (states.back() < STATE5_END1 && world.time().time - litAt < 200) {
        // Turn drawing on around each automatic request so its picture shows the room.
        SetRendering(capture->bIsProcess || (states.back() == STATE3_YANAGI && !wrotePng));
        Frame();
        if (sparkler->CurrentState() != states.back()) states.push_back(sparkler->CurrentState());
        int now = static_cast<int>(Instance()->ScreenShotInfoList.size());
        if (now != pictures) {
            pictures = now;
            pictureTimes.push_back(world.time().time - litAt);
        }
        if (!wrotePng && states.back() == STATE3_YANAGI && world.time().time - litAt > 14) {
            // A touch of the pointer brings the resting interface back for the picture.
            SetRendering(true);
            engine::Vector3 p = SparklerPosition();
            PointAt({p.x + 0.8f, p.y - 0.5f, 0});
            Frame(int(0.6f / kDt));
            auto& screen = engine::RenderSystem::Of(world)->Screen();
            std::filesystem::path out =
                std::filesystem::path(YOMIBI_ROOM_TEST_OUTPUT) / "room-mid-burn.png";
            EXPECT_TRUE(engine::ScreenCapture::WritePng(screen, out));
            wrotePng = true;
        }
    }
    SetRendering(false);
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 6}));
    ASSERT_EQ(pictureTimes.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(pictureTimes[k], 5.0 * (k + 1), 0.6) << k;
    for (auto& info : Instance()->ScreenShotInfoList) EXPECT_TRUE(info->bIsAuto);

    // The drop animation ends the burn; then "_Alpha" 1.3, 0.5 s, the plate fades over 1 s,
    // the stick waits 1 s below its spare and comes back at the spawn point unlit.
    ASSERT_TRUE(RunUntil([&] { return sparkler->ModelAlpha() >= 1.29f; }, 5));
    double endedAt = world.time().time;
    ASSERT_TRUE(RunUntil([&] { return sparkler->transform()->position().y < -5; }, 3));
    EXPECT_NEAR(world.time().time - endedAt, 1.5, 0.1);
    ASSERT_TRUE(RunUntil([&] { return sparkler->CurrentState() == STATE0_NONE; }, 3));
    EXPECT_NEAR(world.time().time - endedAt, 2.5, 0.1);
    EXPECT_EQ(sparkler->transform()->position(), scenes::RoomLayout::SPAWN);
    EXPECT_EQ(sparkler->RepopNum, 1);
    EXPECT_TRUE(Hud()->ToResultButton->activeSelf());
    EXPECT_GE(sparkler->ColorIndex(), 0);
    EXPECT_LE(sparkler->ColorIndex(), 3);
    // Nobody burns: the candle is offered again.
    Frame(10);
    EXPECT_EQ(Hand()->CandleStatus, CANDLE2_OFFERED);
    // No fifth automatic picture in a later burn: its burning time adds up, nothing is asked for.
    const float before = sparkler->ScreenshotTime;
    SetRendering(true);
    LightAtCandle();
    Frame(int(8 / kDt));
    EXPECT_TRUE(sparkler->IsBurning());
    EXPECT_GT(sparkler->ScreenshotTime, before + 7);
    RunUntil([&] { return !capture->bIsProcess; }, 2);
    EXPECT_EQ(Instance()->ScreenShotInfoList.size(), 4u);
    SetRendering(false);
}

// Burns ended quickly by a fast move; the respawn cases of each mode.
class RoomRespawn : public RoomVisit {
protected:
    // Lights, drops at once and waits for the respawn or the scene change.
    void BurnAndDrop() {
        LightAtCandle();
        engine::Vector3 at = SparklerPosition();
        PointAt(at - Hand()->ClickOffset + engine::Vector3{-0.2f, 0.2f, 0});
        Frame();
        ASSERT_EQ(Sparkler()->CurrentState(), STATE5_END2);
        Press(false);
        ASSERT_TRUE(RunUntil(
            [this] {
                return world.IsSceneLoadPending() ||
                       world.ActiveSceneName() != game::SceneNames::Room ||
                       (Sparkler() && Sparkler()->CurrentState() == STATE0_NONE);
            },
            8));
        Frame();
    }
    GameObject* Spare(int i) const { return Hand()->NextSparklers_[i].get(); }
};

TEST_F(RoomRespawn, EndlessModeCountsRespawnsAndKeepsTheSpareListed) {
    auto* hud = Hud();
    for (int burn = 1; burn <= 3; ++burn) {
        BurnAndDrop();
        EXPECT_EQ(Sparkler()->RepopNum, burn);
        ASSERT_TRUE(Spare(1));
        EXPECT_FALSE(Spare(1)->activeSelf());
        ASSERT_TRUE(Spare(0));
        EXPECT_TRUE(hud->ToResultButton->activeSelf());
        // The fresh material comes from the used spare's list, the look from 0..3.
        auto* materials = Spare(1)->GetComponent<SparklerMaterial>();
        ASSERT_TRUE(materials);
        EXPECT_GE(Sparkler()->MaterialID, 0);
        EXPECT_LT(Sparkler()->MaterialID, static_cast<int>(materials->SparklerMaterials_.size()));
        EXPECT_GE(Sparkler()->ColorIndex(), 0);
        EXPECT_LE(Sparkler()->ColorIndex(), 3);
    }
    // The fourth lighting keeps the result button.
    LightAtCandle();
    EXPECT_TRUE(hud->ToResultButton->activeSelf());
}

TEST_F(RoomRespawn, LimitedModeUsesBothSparesThenGoesToTheResult) {
    Sparkler()->bIsEndlessMode = false;
    GameObject* first = Spare(1);
    GameObject* second = Spare(0);
    BurnAndDrop();
    EXPECT_FALSE(Spare(1));
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(second->activeSelf());
    BurnAndDrop();
    EXPECT_FALSE(Spare(0));
    EXPECT_FALSE(second->activeSelf());
    BurnAndDrop();
    ASSERT_TRUE(RunUntil([this] { return world.ActiveSceneName() == "30_Result"; }, 5));
    EXPECT_FALSE(world.GetService<net::IRoomClient>()->IsConnected());
}

TEST_F(RoomRespawn, LimitedModeWithOnlyTheFirstSpareEndsAfterTwoBurns) {
    Sparkler()->bIsEndlessMode = false;
    Spare(1)->SetActive(false);
    Hand()->NextSparklers_[1].reset();
    BurnAndDrop();
    EXPECT_FALSE(Spare(0));
    BurnAndDrop();
    ASSERT_TRUE(RunUntil([this] { return world.ActiveSceneName() == "30_Result"; }, 5));
}

}  // namespace
}  // namespace game::test
