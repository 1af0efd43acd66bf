// Fire passing from another player's burning sparkler, the hint that points to it, and a room
// missing its optional partners.

#include "net/client/network_view.h"
#include "room_fixture.h"

namespace game::test {
namespace {

using engine::GameObject;

class OtherPlayer : public RoomVisit {
protected:
    // Another player's sparkler as this screen holds it: a copy, lit by its owner's message.
    SparklerController* AddBurningCopy(engine::Vector3 at) {
        auto* client = world.GetService<net::IRoomClient>();
        GameObject* other = client->Prefabs().Build(world, scenes::ROOM_SPARKLER_PREFAB);
        other->GetComponent<net::NetworkView>()->Identify(client, 900, 2, false, {});
        other->transform()->SetPosition(at);
        Frame();
        auto* copy = other->GetComponent<SparklerController>();
        copy->RPC_SetSparklerInfo(STATE1_BOTAN, 0, 0, 0, 5);
        Frame();
        return copy;
    }
};

TEST_F(OtherPlayer, HintShowsTenSecondsAfterOthersBurnAndATouchPassesTheFire) {
    ASSERT_TRUE(RunUntil([this] { return Hand()->CandleStatus == CANDLE2_OFFERED; }, 3));
    auto* copy = AddBurningCopy({-1.5f, -0.6f, scenes::RoomLayout::SPAWN.z});
    ASSERT_TRUE(copy->IsBurning());
    auto* hint = Hand()->Ignition_Image.get();
    ASSERT_TRUE(hint);
    ASSERT_TRUE(RunUntil([this] { return Hand()->CandleStatus == CANDLE1_WITHDRAWN; }, 0.3f));
    float shown = SecondsUntil([&] { return hint->alpha > 0; }, 12);
    EXPECT_NEAR(shown, 10.0f, 0.15f);
    ASSERT_TRUE(RunUntil([&] { return hint->alpha >= 1; }, 1.2f));

    // The own unlit tip against the copy's burning tip: lit half a second after they touch.
    PickUp();
    engine::Vector3 target = copy->transform()->position();
    DragTo({target.x + 0.6f, target.y, 0});
    DragTo({target.x + 0.1f, target.y, 0}, 0.25f);
    float litAfter = SecondsUntil([this] { return Sparkler()->IsBurning(); }, 2);
    EXPECT_NEAR(litAfter, 0.5f, 0.08f);
    EXPECT_EQ(copy->CurrentState(), STATE1_BOTAN);
    // Burning now: the hint goes.
    ASSERT_TRUE(RunUntil([&] { return hint->alpha <= 0; }, 0.5f));
}

TEST_F(RoomVisit, RoomWithoutHudCaptureOrSoundsStillBurnsAndRespawns) {
    engine::LogCapture log;
    world.Destroy(Hud()->gameObject());
    world.Destroy(Capture()->gameObject());
    for (auto* source :
         Sparkler()->gameObject()->GetComponentsInChildren<engine::AudioSource>(true))
        world.Destroy(source);
    Frame();
    Sparkler()->DropProb = 10;
    LightAtCandle();
    DragTo({0, -0.4f, 0});
    Press(false);
    ASSERT_TRUE(RunUntil([this] { return Sparkler()->CurrentState() == STATE5_END2; }, 120));
    ASSERT_TRUE(RunUntil([this] { return Sparkler()->CurrentState() == STATE0_NONE; }, 8));
    EXPECT_EQ(Sparkler()->RepopNum, 1);
    EXPECT_GT(Sparkler()->ScreenshotTime, 20);
}

}  // namespace
}  // namespace game::test
