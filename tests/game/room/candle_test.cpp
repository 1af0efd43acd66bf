// The candle as a player meets it: drawn as a candle in its holder, lit where its flame shows,
// high enough that a sparkler lit there stays lit; and the stick picked up anywhere along it.

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "room_fixture.h"

namespace game::test {
namespace {

TEST_F(RoomVisit, ATipHeldInTheVisibleFlameLightsAndStaysLit) {
    PickUp();
    HoldTipInFlame();
    ASSERT_TRUE(RunUntil([this] { return Sparkler()->IsBurning(); }, 2));
    Frame(int(1.0f / kDt));  // held still in the flame
    EXPECT_TRUE(Sparkler()->IsBurning());
    EXPECT_NE(Sparkler()->CurrentState(), STATE5_END2);

    // Wherever fire catches, the tip is above the drop line.
    auto* box = world.FindObjectOfType<CandleManager>()->BoxCollider_.get();
    auto* tip =
        Sparkler()->transform()->Find("Tip")->gameObject()->GetComponent<engine::CapsuleCollider>();
    ASSERT_TRUE(box && tip);
    const float lowestCatch = box->transform()->position().y + box->center.y - box->size.y / 2;
    EXPECT_GT(lowestCatch - tip->height / 2, Sparkler()->DropSparklerDeadLine);
}

TEST_F(RoomVisit, TheCandleIsDrawnInItsHolder) {
    ASSERT_TRUE(
        RunUntil([this] { return Hand()->CandleStatus == CANDLE2_OFFERED && CandleArmed(); }, 5));
    SetRendering(true);
    Frame(2);
    const engine::Vector3 wick = world.Find("Candle")->transform()->position();
    auto pixel = [&](float dx, float dy) {
        engine::Vector3 p = MainCamera()->WorldToScreenPoint({wick.x + dx, wick.y + dy, wick.z});
        return engine::RenderSystem::Of(world)->Screen().GetPixel32(int(p.x), int(p.y));
    };
    const engine::Color32 wax = pixel(0, -0.35f), stem = pixel(0, -1.2f), sky = pixel(0.6f, 0.3f);
    EXPECT_GT(wax.r, 200) << "white wax";
    EXPECT_GT(wax.b, 180);
    EXPECT_GT(stem.r, stem.b + 30) << "a brass holder";
    EXPECT_LT(sky.r, 120);
}

TEST_F(RoomVisit, TheWholeStickPicksTheSparklerUp) {
    const engine::Vector3 tip = SparklerPosition();
    struct Case {
        float dx, dy;
        bool holds;
    } cases[] = {
        {0, 0.1f, true},      {0, 1.1f, true},     {0, 2.1f, true},    // tip, middle, top
        {0.2f, 1.1f, true},   {-0.2f, 1.8f, true}, {0, -0.2f, true},   // a fingertip beside it
        {0.45f, 1.1f, false}, {0, 2.6f, false},    {0, -0.5f, false},  // beyond the margin
    };
    for (const Case& c : cases) {
        PointAt({tip.x + c.dx, tip.y + c.dy, 0});
        Press(true);
        Frame();
        EXPECT_EQ(Hand()->HoldObject.get() == Sparkler()->gameObject(), c.holds)
            << c.dx << "," << c.dy;
        Press(false);
        Frame();
        ASSERT_NEAR(SparklerPosition().x, tip.x, 1e-4f);
        ASSERT_NEAR(SparklerPosition().y, tip.y, 1e-4f);
    }
}

}  // namespace
}  // namespace game::test
