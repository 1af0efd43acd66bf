// One screen, offline: the burn through the stage hooks, the drop test, the two ends and
// input that must be skipped without harm.

#include <climits>

#include "game/services/game_instance.h"
#include "game/sparkler/look_rules.h"
#include "net/client/offline_room_client.h"
#include "sparkler_fixture.h"

namespace game::test {
namespace {

// Takes one sparkler through lighting, stage changes and both ends in an offline world, then feeds
// it odd messages and missing partners. The fixture connects, joins a room, spawns the sparkler
// and runs two frames, so each test begins unlit with a look already chosen. Tests then change the
// record, the position or the messages and step the world by DT, since hooks, drops and fades
// advance with frames. Stage slots count from 0 and states from 1, so slot 0 belongs to
// STATE1_BOTAN.
constexpr float DT = 0.05f;
constexpr int FAST_LOOK = 9999;  // stage speeds 1.4, 1.4, 1.45, 1.4: the shortest burn

class SparklerLifecycle : public ::testing::Test {
protected:
    // The order matters: the client must be ready before it joins, in the room before it
    // instantiates, and the prefab and look table must exist before the sparkler starts up.
    void SetUp() override {
        engine::Log::SetEcho(false);
        client_ = std::make_shared<net::OfflineRoomClient>(world_);
        net::InstallRoomClient(world_, client_);
        RegisterSparkler(*client_);
        table_ = scenes::BuildSparklerLookTable(world_)->GetComponent<SparklerRandomParamData>();
        client_->SetNickName("Hoshi#Matsuri/Aki");
        client_->ConnectUsingSettings();
        ASSERT_TRUE(RunUntil(
            world_, [&] { return client_->IsConnectedAndReady(); }, 1));
        client_->JoinOrCreateRoom("Room", {});
        ASSERT_TRUE(RunUntil(
            world_, [&] { return client_->IsInRoom(); }, 1));
        engine::GameObject* go =
            client_->Instantiate(scenes::SPARKLER_PREFAB, scenes::SPAWN_POSITION, {});
        ASSERT_NE(go, nullptr);
        sparkler_ = go->GetComponent<SparklerController>();
        world_.Frame(DT);  // start-up
        world_.Frame(DT);  // the start-up look message comes back
    }

    // Replaces the look drawn at start-up with a known one, so that stage speeds and lengths can
    // be computed by the test.
    void Light(int look = FAST_LOOK) {
        sparkler_->SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = look;
        sparkler_->Fire();
    }
    // Shifts the sparkler between frames, so the next Frame sees the whole distance as one frame's
    // movement.
    void Move(float dx) {
        engine::Vector3 p = sparkler_->transform()->position();
        sparkler_->transform()->SetPosition({p.x + dx, p.y, p.z});
    }
    SPARKLER_STATE State() const { return sparkler_->CurrentState(); }

    // Declared first and so destroyed last, after the client that was built on it. The fixed seed
    // 42 keeps random draws repeatable from run to run.
    engine::World world_{engine::WorldOptions{42, false}};
    std::shared_ptr<net::OfflineRoomClient> client_;
    SparklerRandomParamData* table_ = nullptr;
    SparklerController* sparkler_ = nullptr;
};

TEST_F(SparklerLifecycle, StartUpChoosesTheLookAndFillsTheNamePlate) {
    const int look = sparkler_->ColorIndex();
    EXPECT_GE(look, 0);
    EXPECT_LT(look, 10000);
    EXPECT_EQ(sparkler_->ModelMesh(), table_->GetMeshOfLook(look));
    ASSERT_GE(sparkler_->MaterialID, 0);
    EXPECT_EQ(sparkler_->ModelSharedMaterial()->name,
              table_->GetMaterial(sparkler_->MaterialID)->name);
    // The nickname splits at the slash: the left part goes to the tag with its # shown as a space,
    // the right part to the name.
    EXPECT_EQ(sparkler_->PlayerNameTagText_->text, "Hoshi Matsuri");
    EXPECT_EQ(sparkler_->PlayerNameText_->text, "Aki");
    EXPECT_EQ(State(), STATE0_NONE);
    for (int slot = 0; slot < 5; ++slot) EXPECT_FALSE(StagePlaying(*sparkler_, slot)) << slot;
}

TEST_F(SparklerLifecycle, StagesFollowTheEightyPercentHooksWithTheLooksSpeeds) {
    sparkler_->DropProb = 0;  // every completed burn goes dark
    Light();
    EXPECT_EQ(State(), STATE1_BOTAN);
    EXPECT_TRUE(StagePlaying(*sparkler_, 0));
    EXPECT_FLOAT_EQ(sparkler_->StateSparklers[0]->Animator_->GetFloat("Speed"),
                    LookAnimationSpeed(FAST_LOOK, 0, ""));
    // The pattern is the look's remainder by 2: 9999 % 2 = 1.
    EXPECT_EQ(sparkler_->StateSparklers[0]->Animator_->GetInteger("Pattern"), 1);

    // Each stage hands over at 80 % of its length divided by the look's speed.
    float elapsed = 0, expected = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const SPARKLER_STATE before = State();
        // A running total since lighting, not one stage's share. At speed 1.4, slot 0 adds 0.8 /
        // 1.4, about 0.571 of its length.
        expected += 0.8f * scenes::StageLength(slot) / LookAnimationSpeed(FAST_LOOK, slot, "");
        while (State() == before && elapsed < 120) world_.Frame(DT), elapsed += DT;
        // A hand-over lands on the frame after the hook, so each stage may add a frame.
        EXPECT_NEAR(elapsed, expected, (slot + 2) * DT) << "stage slot " << slot;
        // Slot 3 hands over to an end group instead of a next stage; that group is checked after
        // the loop.
        if (slot < 3) {
            EXPECT_TRUE(StagePlaying(*sparkler_, slot + 1)) << slot + 1;
        }
    }
    EXPECT_EQ(State(), STATE5_END1);
    EXPECT_FALSE(sparkler_->CenterSparkler->isPlaying());
    EXPECT_TRUE(StagePlaying(*sparkler_, 4));
    // The earlier stage plays on to its own end and then switches itself off.
    EXPECT_TRUE(StagePlaying(*sparkler_, 3));
    world_.RunFor(4, DT);
    EXPECT_FALSE(sparkler_->StateSparklers[3]->gameObject()->activeSelf());
    // The end group's hook ended the burn: the stick is gone and the plate fades away.
    EXPECT_FLOAT_EQ(sparkler_->ModelAlpha(), SparklerController::ALPHA_GONE);
    world_.RunFor(2, DT);
    EXPECT_FLOAT_EQ(sparkler_->CanvasGroup_->alpha, 0);
    // The automatic pictures were asked for at about 5, 10, 15 and 20 s of burning.
    EXPECT_EQ(sparkler_->ScreenShots, std::vector<bool>(4, true));
}

TEST_F(SparklerLifecycle, TheEndDrawFollowsDropProb) {
    struct Case {
        int dropProb;
        SPARKLER_STATE end;
    };
    // The two values should leave nothing to chance: 0 has to end in STATE5_END1 and 10 in
    // STATE5_END2.
    for (Case c : {Case{0, STATE5_END1}, Case{10, STATE5_END2}}) {
        // The end is drawn when FireNext leaves stage 4, so the burn is placed there directly.
        // This also clears the end state that the first case leaves behind.
        sparkler_->SparklerNetworkInfo_.CurrentState = STATE4_TIRIGIKU;
        sparkler_->DropProb = c.dropProb;
        sparkler_->FireNext();
        EXPECT_EQ(State(), c.end) << "DropProb " << c.dropProb;
        EXPECT_EQ(sparkler_->Animator_->GetBool("bIsDrop"), c.end == STATE5_END2);
        sparkler_->FireNext();  // an ended burn does not move on
        EXPECT_EQ(State(), c.end);
    }
}

TEST_F(SparklerLifecycle, MovingTooFastOrTooLowDropsOnlyWhileBurning) {
    Move(0.07f);
    world_.Frame(DT);
    EXPECT_EQ(State(), STATE0_NONE) << "an unlit sparkler may move freely";

    Light();
    world_.Frame(DT);
    // With DT at 0.05 s this is 1.0 unit per second and must be tolerated; the 0.07 below is 1.4
    // and must drop. The limit lies between the two.
    Move(0.05f);
    world_.Frame(DT);
    EXPECT_EQ(State(), STATE1_BOTAN);
    Move(0.07f);
    world_.Frame(DT);
    EXPECT_EQ(State(), STATE5_END2);
    EXPECT_TRUE(sparkler_->Animator_->GetBool("bIsDrop"));
    EXPECT_EQ(sparkler_->ColorIndex(), FAST_LOOK) << "a drop keeps the look";

    // The model's drop animation ends the burn.
    world_.RunFor(scenes::DROP_LENGTH + 0.1f, DT);
    EXPECT_FLOAT_EQ(sparkler_->ModelAlpha(), SparklerController::ALPHA_GONE);
    EXPECT_FALSE(sparkler_->CenterSparkler->isPlaying());
}

TEST_F(SparklerLifecycle, LoweredBelowTheDeadLineDropsEvenWhenSlow) {
    Light();
    world_.Frame(DT);
    // Each step is 0.02, less than half of the 0.05 sideways step that a burning sparkler
    // survives, so speed should not cause the drop. Twenty steps lower it by at most 0.4.
    for (int i = 0; i < 20 && State() == STATE1_BOTAN; ++i) {
        engine::Vector3 p = sparkler_->transform()->position();
        sparkler_->transform()->SetPosition({p.x, p.y - 0.02f, p.z});
        world_.Frame(DT);
    }
    EXPECT_EQ(State(), STATE5_END2);
    EXPECT_LT(sparkler_->transform()->position().y, sparkler_->DropSparklerDeadLine);
}

TEST_F(SparklerLifecycle, ADropInStageTwoEndsTheBurn) {
    Light();
    ASSERT_TRUE(RunUntil(
        world_, [&] { return State() == STATE2_MATSUBA; }, 20));
    Move(0.2f);
    world_.Frame(DT);
    ASSERT_EQ(State(), STATE5_END2);
    // Stage 2's group still reaches its 80 % hook, which finds the burn over.
    world_.RunFor(15, DT);
    EXPECT_EQ(State(), STATE5_END2);
    // Slot 2 is stage 3: the late hook must not start it. Slot 1, stage 2's own group, still has
    // to switch itself off.
    EXPECT_FALSE(StagePlaying(*sparkler_, 2));
    EXPECT_FALSE(sparkler_->StateSparklers[1]->gameObject()->activeSelf());
}

TEST_F(SparklerLifecycle, FireOnlyLightsAnUnlitSparkler) {
    // Covers a burning stage and both ends. The states are set by hand with no group running, so a
    // playing slot 0 could only come from this Fire.
    for (SPARKLER_STATE s : {STATE2_MATSUBA, STATE5_END1, STATE5_END2}) {
        sparkler_->SparklerNetworkInfo_.CurrentState = s;
        sparkler_->Fire();
        EXPECT_EQ(State(), s);
        EXPECT_FALSE(StagePlaying(*sparkler_, 0));
    }
}

TEST_F(SparklerLifecycle, MessagesWithBadValuesAreStoredOrSkippedNeverFatal) {
    // States outside 0..6 are kept in the record but start nothing.
    for (int state : {7, 9, -3, INT_MIN, INT_MAX}) {
        // The last value is the look, and -1 means that the message carries none. The extreme
        // integers would expose a state used as an index without a range check.
        sparkler_->RPC_SetSparklerInfo(state, 0.5f, 0, 0, -1);
        EXPECT_EQ(static_cast<int>(State()), state);
        EXPECT_FALSE(sparkler_->CenterSparkler->isPlaying());
        for (int slot = 0; slot < 5; ++slot) EXPECT_FALSE(StagePlaying(*sparkler_, slot));
    }
    // Looks and indexes out of range leave the model without that mesh or material.
    sparkler_->RPC_SetMaterialColor(static_cast<int>(table_->Material_.size()), 5);
    // The index equal to size() is the first one past the end. The material is cleared, yet the
    // mesh of look 5 is still applied: the two halves of the message are handled separately.
    EXPECT_EQ(sparkler_->ModelSharedMaterial(), nullptr);
    EXPECT_EQ(sparkler_->ModelMesh(), table_->GetMeshOfLook(5));
    // The remainder keeps the sign in C++: 12346 = 3 * 4115 + 1, hence -1.
    sparkler_->RPC_SetMaterialColor(-4, -12346);  // -12346 mod 3 = -1: no mesh
    EXPECT_EQ(sparkler_->ModelMesh(), nullptr);
    EXPECT_EQ(sparkler_->ColorIndex(), -12346);
    // A negative or huge look burns with the scene's own colours.
    for (int look : {-12345, INT_MIN, INT_MAX}) {
        // Back to unlit first, because the previous round left the burn in stage 3 and the next
        // message has to start stage 1 afresh.
        sparkler_->RPC_SetSparklerInfo(STATE0_NONE, 0, 0, 0, -1);
        sparkler_->RPC_SetSparklerInfo(STATE1_BOTAN, 0, 0, 0, look);
        EXPECT_TRUE(StagePlaying(*sparkler_, 0)) << look;
        world_.Frame(DT);
        // The stage starts at the stage time the message carries (its third value).
        sparkler_->RPC_SetSparklerInfo(STATE3_YANAGI, 0, 2.5f, 0, -1);
        // The time is a share of the stage's length, so 2.5 is held at 1.0.
        EXPECT_FLOAT_EQ(sparkler_->GetStateAnimationTime(STATE3_YANAGI), 1.0f)
            << "started at its end, not beyond";
        world_.Frame(DT);
    }
    EXPECT_EQ(sparkler_->GetStateAnimationTime(0), 0);
    EXPECT_EQ(sparkler_->GetStateAnimationTime(100), 0);
}

TEST_F(SparklerLifecycle, MissingPartnersAreSkipped) {
    // No look table, no HUD, no capture component, no sounds.
    world_.Destroy(table_->gameObject());
    sparkler_->AudioDropSparkler_ = nullptr;
    sparkler_->AudioFireEndSparkler_ = nullptr;
    sparkler_->SparklerSound_ = nullptr;
    // Lets the destruction take effect before Find is asked. The raw table_ pointer must not be
    // used from here on.
    world_.Frame(DT);
    ASSERT_EQ(SparklerRandomParamData::Find(world_), nullptr);
    const auto mesh = sparkler_->ModelMesh();
    sparkler_->RPC_SetMaterialColor(0, 77);
    EXPECT_EQ(sparkler_->ModelMesh(), mesh) << "a look message without a table is ignored";

    Light(77);
    EXPECT_TRUE(StagePlaying(*sparkler_, 0));
    EXPECT_FLOAT_EQ(sparkler_->StateSparklers[0]->Animator_->GetFloat("Speed"), 1)
        << "scene speed kept";
    ASSERT_TRUE(RunUntil(
        world_, [&] { return State() == STATE2_MATSUBA; }, 20));
    Move(0.3f);
    world_.Frame(DT);
    EXPECT_EQ(State(), STATE5_END2);
    sparkler_->BlackOutParticle();
    world_.RunFor(2, DT);
    EXPECT_FLOAT_EQ(sparkler_->ModelAlpha(), SparklerController::ALPHA_GONE);
}

TEST_F(SparklerLifecycle, LookMessagesChangeOnlyWhatTheyCarry) {
    const int look = sparkler_->ColorIndex();
    const auto mesh = sparkler_->ModelMesh();
    const auto material = sparkler_->ModelSharedMaterial();
    // Steps to the next material and wraps at the end, for instance from 3 to 0 in a table of
    // four. It differs from the current one as long as the table holds at least two.
    const int other = (sparkler_->MaterialID + 1) % static_cast<int>(table_->Material_.size());
    sparkler_->RPC_SetMaterialColor(other, look);
    EXPECT_NE(sparkler_->ModelSharedMaterial(), material);
    EXPECT_EQ(sparkler_->ModelSharedMaterial()->name, table_->GetMaterial(other)->name)
        << "the look it holds still brings its material";
    EXPECT_EQ(sparkler_->ModelMesh(), mesh);
    sparkler_->RPC_SetMaterialColor(other, -1);
    EXPECT_EQ(sparkler_->ModelSharedMaterial()->name, table_->GetMaterial(other)->name)
        << "only the material";
    EXPECT_EQ(sparkler_->ModelMesh(), mesh);
    EXPECT_EQ(sparkler_->ColorIndex(), look);
    EXPECT_NE(sparkler_->MaterialID, other) << "a receiver keeps its own material number";

    // A fresh record holds look -1, so the message's -1 equals it. The material must still stay as
    // it was, because neither side names a real look.
    sparkler_->SparklerNetworkInfo_ = SparklerNetworkInfo{};  // no look yet
    sparkler_->RPC_SetMaterialColor(0, -1);
    EXPECT_EQ(sparkler_->ModelSharedMaterial()->name, table_->GetMaterial(other)->name)
        << "-1 meets -1: nothing";
}

TEST_F(SparklerLifecycle, HotWeatherSlowsEveryStage) {
    auto* instance = world_.CreateGameObject("GameInstance")->AddComponent<GameInstance>();
    for (auto [text, slowdown] :
         {std::pair{"31℃", 0.1f}, std::pair{"35℃", 0.2f}, std::pair{"", 0.0f}}) {
        instance->Temperature = text;
        // Returning to state 0 makes the next message start stage 3 again, so its speed is worked
        // out with the new temperature.
        sparkler_->RPC_SetSparklerInfo(STATE0_NONE, 0, 0, 0, -1);
        sparkler_->RPC_SetSparklerInfo(STATE3_YANAGI, 0, 0, 0, 7);
        // Look 7 runs this stage at 1.25: 31℃ gives 1.15, 35℃ gives 1.05, and an empty text leaves
        // 1.25.
        EXPECT_NEAR(sparkler_->StateSparklers[2]->Animator_->GetFloat("Speed"), 1.25f - slowdown,
                    1e-5f)
            << text;
    }
}

TEST_F(SparklerLifecycle, ANicknameWithoutSlashKeepsThePlateLabels) {
    client_->SetNickName("nobody");
    engine::GameObject* go =
        client_->Instantiate(scenes::SPARKLER_PREFAB, scenes::SPAWN_POSITION, {});
    auto* other = go->GetComponent<SparklerController>();
    // Set between Instantiate and the first frame, so that start-up would overwrite it if it
    // filled in a name.
    other->PlayerNameText_->text = "scene";
    world_.Frame(DT);
    EXPECT_EQ(other->PlayerNameText_->text, "scene");
}

}  // namespace
}  // namespace game::test
