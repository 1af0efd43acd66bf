// Several screens in one process against a real server on loopback: the state and look
// messages keep every copy of a sparkler in step, and a joining screen catches up.

#include <chrono>
#include <thread>

#include "engine/physics/collider.h"
#include "game/sparkler/look_rules.h"
#include "net/client/network_room_client.h"
#include "net/server/server.h"
#include "sparkler_fixture.h"

namespace game::test {
namespace {

constexpr float DT = 0.05f;

struct Screen {
    explicit Screen(uint64_t seed) : world(engine::WorldOptions{seed, false}) {}
    engine::World world;
    std::shared_ptr<net::NetworkRoomClient> client;
    SparklerRandomParamData* table = nullptr;
    SparklerController* own = nullptr;
};

class SparklerSync : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        server_ = std::make_unique<net::Server>();
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        screens_.clear();
        server_->Stop();
    }

    // A screen that enters the room and creates its own sparkler. With `alone`, only this
    // screen runs frames meanwhile (the others do not hear of it yet).
    Screen& Enter(const std::string& nick, bool alone = false) {
        auto& s = *screens_.emplace_back(std::make_unique<Screen>(screens_.size() + 7));
        s.client = std::make_shared<net::NetworkRoomClient>(
            s.world, net::RoomClientSettings{"127.0.0.1", port_});
        net::InstallRoomClient(s.world, s.client);
        RegisterSparkler(*s.client);
        s.table = scenes::BuildSparklerLookTable(s.world)->GetComponent<SparklerRandomParamData>();
        s.client->SetNickName(nick);
        s.client->ConnectUsingSettings();
        auto only = alone ? &s : nullptr;
        EXPECT_TRUE(Pump([&] { return s.client->IsConnectedAndReady(); }, only));
        s.client->JoinOrCreateRoom("Yomibi", {});
        EXPECT_TRUE(Pump([&] { return s.client->IsInRoom(); }, only));
        engine::GameObject* go =
            s.client->Instantiate(scenes::SPARKLER_PREFAB, scenes::SPAWN_POSITION, {});
        EXPECT_NE(go, nullptr);
        s.own = go ? go->GetComponent<SparklerController>() : nullptr;
        Pump([&] { return s.own && s.own->ColorIndex() >= 0; }, only);
        return s;
    }

    // Zero-length frames on every screen (or one) until `done` holds: messages are delivered,
    // game time stands still.
    template <class F>
    bool Pump(F done, Screen* only = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& s : screens_)
                if (!only || s.get() == only) s->world.Frame(0);
            if (done()) return true;
            std::this_thread::yield();
        }
        return done();
    }
    // Frames of game time on every screen.
    void Step(float seconds) {
        for (float t = 0; t < seconds; t += DT)
            for (auto& s : screens_) s->world.Frame(DT);
    }
    template <class F>
    bool StepUntil(F done, float seconds) {
        for (float t = 0; t < seconds && !done(); t += DT)
            for (auto& s : screens_) s->world.Frame(DT);
        return done();
    }

    // `viewer`'s instance of `owner`'s sparkler.
    static SparklerController* CopyOf(Screen& viewer, Screen& owner) {
        const auto id = owner.own->networkView->ViewID();
        for (auto* s : viewer.world.FindObjectsOfType<SparklerController>(true))
            if (s->networkView && s->networkView->ViewID() == id) return s;
        return nullptr;
    }
    // Every screen in the room has seen everything `sender` sent before this.
    void Barrier(Screen& sender) {
        const int64_t token = ++barrier_;
        sender.client->Connection().SetRoomProperties({{"barrier", token}});
        ASSERT_TRUE(Pump([&] {
            for (auto& s : screens_) {
                auto& props = s->client->CurrentRoomProperties();
                auto it = props.find("barrier");
                if (it == props.end() || it->second.AsInt() != token) return false;
            }
            return true;
        }));
    }

    std::unique_ptr<net::Server> server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Screen>> screens_;
    int64_t barrier_ = 0;
};

TEST_F(SparklerSync, LightingOnOneScreenLightsEveryCopyWithTheLook) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Screen& b = Enter("Ki#Sora/Ren");
    Screen& c = Enter("Mi#Umi/Yui");
    ASSERT_TRUE(Pump([&] { return CopyOf(b, a) && CopyOf(c, a) && CopyOf(a, c); }));
    Barrier(a);
    const int look = a.own->ColorIndex();
    a.own->Fire();
    EXPECT_EQ(a.own->CurrentState(), STATE1_BOTAN);
    for (Screen* viewer : {&b, &c}) {
        SparklerController* copy = CopyOf(*viewer, a);
        ASSERT_TRUE(Pump([&] { return copy->CurrentState() == STATE1_BOTAN; }));
        EXPECT_EQ(copy->ColorIndex(), look);
        EXPECT_TRUE(copy->CenterSparkler->isPlaying());
        ASSERT_TRUE(StagePlaying(*copy, 0));
        const auto* group = copy->StateSparklers[0].get();
        EXPECT_FLOAT_EQ(group->Animator_->GetFloat("Speed"), LookAnimationSpeed(look, 0, ""));
        EXPECT_EQ(group->Animator_->GetInteger("Pattern"), look % 2);
        EXPECT_EQ(group->GlowParticleSystem_->main.startColor.color(),
                  viewer->table->GetSparklerBaseParam(look, 0).GlowStartColor);
        EXPECT_EQ(copy->ModelMesh(), viewer->table->GetMeshOfLook(look));
        EXPECT_NEAR(group->GetCurrentAnimationTime(), 0, 1e-6);
    }
    // 0.01 s later each copy's model animation starts again from its beginning.
    Step(0.05f);
    EXPECT_LT(CopyOf(b, a)->Animator_->GetCurrentAnimatorStateInfo().normalizedTime,
              0.05f / scenes::MODEL_BURN_LENGTH + 1e-4f);
    // Nobody else's sparkler moved on.
    EXPECT_EQ(CopyOf(a, c)->CurrentState(), STATE0_NONE);
    // Only the owner's screen can touch its sparkler.
    EXPECT_TRUE(a.own->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(CopyOf(b, a)->GetComponent<engine::BoxCollider>()->enabled());
    for (auto* capsule :
         CopyOf(b, a)->gameObject()->GetComponentsInChildren<engine::CapsuleCollider>(true))
        EXPECT_FALSE(capsule->enabled());
}

TEST_F(SparklerSync, ADropInStageTwoReachesEveryCopy) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Screen& b = Enter("Ki#Sora/Ren");
    ASSERT_TRUE(Pump([&] { return CopyOf(b, a) != nullptr; }));
    Barrier(a);
    SparklerController* copy = CopyOf(b, a);
    a.own->Fire();
    ASSERT_TRUE(StepUntil([&] { return a.own->CurrentState() == STATE2_MATSUBA; }, 20));
    ASSERT_TRUE(Pump([&] { return copy->CurrentState() == STATE2_MATSUBA; }));
    EXPECT_TRUE(StagePlaying(*copy, 1));

    engine::Vector3 p = a.own->transform()->position();
    a.own->transform()->SetPosition({p.x + 0.1f, p.y, p.z});
    a.world.Frame(DT);
    ASSERT_EQ(a.own->CurrentState(), STATE5_END2);
    ASSERT_TRUE(Pump([&] { return copy->CurrentState() == STATE5_END2; }));
    EXPECT_TRUE(copy->Animator_->GetBool("bIsDrop"));
    EXPECT_EQ(copy->ColorIndex(), a.own->ColorIndex()) << "a drop keeps the look";
    EXPECT_FLOAT_EQ(copy->AudioDropSparkler_->volume, copy->AudioVolumeOnother_);
    EXPECT_FLOAT_EQ(a.own->AudioDropSparkler_->volume, 1);
    // Each screen's drop animation ends its own instance's burn.
    Step(scenes::DROP_LENGTH + 0.2f);
    EXPECT_FLOAT_EQ(copy->ModelAlpha(), SparklerController::ALPHA_GONE);
    EXPECT_EQ(copy->CurrentState(), STATE5_END2);
    EXPECT_FLOAT_EQ(copy->transform()->position().z, SparklerController::COPY_DEPTH);
}

TEST_F(SparklerSync, APlayerJoiningDuringStageThreeCatchesUp) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Screen& b = Enter("Ki#Sora/Ren");
    ASSERT_TRUE(Pump([&] { return CopyOf(b, a) != nullptr; }));
    Barrier(a);
    a.own->Fire();
    ASSERT_TRUE(StepUntil([&] { return a.own->CurrentState() == STATE3_YANAGI; }, 60));
    Step(1);
    const int look = a.own->ColorIndex();
    const float ownerStageTime = a.own->GetStateAnimationTime(STATE3_YANAGI);

    Screen& c = Enter("Mi#Umi/Yui");
    SparklerController* copy = nullptr;
    ASSERT_TRUE(
        Pump([&] { return (copy = CopyOf(c, a)) && copy->CurrentState() == STATE3_YANAGI; }));
    EXPECT_EQ(copy->ColorIndex(), look);
    EXPECT_TRUE(copy->CenterSparkler->isPlaying());
    ASSERT_TRUE(StagePlaying(*copy, 2));
    // Stage group 2 starts part-way: at the owner's model time, as far as the burn has gone.
    const float partWay = copy->GetStateAnimationTime(STATE3_YANAGI);
    EXPECT_GT(partWay, 0.05f);
    EXPECT_LT(partWay, 1.0f);
    EXPECT_FLOAT_EQ(copy->StateSparklers[2]->Animator_->GetFloat("Speed"),
                    LookAnimationSpeed(look, 2, ""));
    EXPECT_FALSE(StagePlaying(*copy, 0)) << "earlier stages are not replayed";
    // The lighting movements take 0.1 s instead of their slow lighting pace.
    for (int i = 0; i < 3; ++i) c.world.Frame(DT);
    EXPECT_FLOAT_EQ(copy->SparkerBase_->transform()->localPosition.y,
                    copy->SparkerBaseMaxPositionY);
    EXPECT_FLOAT_EQ(copy->ModelAlpha(), copy->SparkerBaseFadeMaxPositionY);
    // The others' unlit sparklers stay unlit on the newcomer's screen.
    SparklerController* bOnC = CopyOf(c, b);
    ASSERT_NE(bOnC, nullptr);
    EXPECT_EQ(bOnC->CurrentState(), STATE0_NONE);
    EXPECT_FALSE(bOnC->CenterSparkler->isPlaying());

    // The owner's burn is not moved by the join: its stage goes on from where it was and hands
    // over to stage 4, on every screen.
    EXPECT_EQ(a.own->CurrentState(), STATE3_YANAGI);
    EXPECT_GE(a.own->GetStateAnimationTime(STATE3_YANAGI), ownerStageTime);
    const float rest = scenes::StageLength(2) / LookAnimationSpeed(look, 2, "");
    ASSERT_TRUE(StepUntil([&] { return a.own->CurrentState() == STATE4_TIRIGIKU; }, rest));
    ASSERT_TRUE(Pump([&] {
        return CopyOf(b, a)->CurrentState() == STATE4_TIRIGIKU &&
               copy->CurrentState() == STATE4_TIRIGIKU;
    }));
}

TEST_F(SparklerSync, TheKeptStartUpLookReachesALaterJoiner) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Barrier(a);
    const int look = a.own->ColorIndex();
    ASSERT_GE(a.own->MaterialID, 0);
    // The newcomer runs alone: only what the server kept can reach it.
    Screen& c = Enter("Mi#Umi/Yui", true);
    SparklerController* copy = nullptr;
    ASSERT_TRUE(Pump(
        [&] {
            return (copy = CopyOf(c, a)) && copy->ModelMesh() == c.table->GetMeshOfLook(look) &&
                   copy->ModelSharedMaterial() &&
                   copy->ModelSharedMaterial()->name.starts_with(
                       c.table->GetMaterial(a.own->MaterialID)->name);
        },
        &c));
    EXPECT_EQ(copy->MaterialID, -1) << "receivers never store the material index";
    EXPECT_EQ(copy->CurrentState(), STATE0_NONE);
}

TEST_F(SparklerSync, OnlyTheOwnersRestartSetsStateZeroAndItStartsNothing) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Screen& b = Enter("Ki#Sora/Ren");
    Screen& c = Enter("Mi#Umi/Yui");
    ASSERT_TRUE(Pump([&] { return CopyOf(b, a) && CopyOf(c, a); }));
    Barrier(a);
    const int look = a.own->ColorIndex();
    a.own->Fire();
    ASSERT_TRUE(Pump(
        [&] { return CopyOf(b, a)->CurrentState() == 1 && CopyOf(c, a)->CurrentState() == 1; }));
    std::vector<SparklerController*> instances = {a.own, CopyOf(b, a), CopyOf(c, a)};
    // A copy's restart (a screen in slow play ends later) says nothing about the owner's burn.
    for (Screen* s : {&b, &c}) CopyOf(*s, a)->SendRPCSparklerInfo(STATE0_NONE, 0, 0, 0, -1);
    for (Screen* s : {&b, &c}) Barrier(*s);
    for (auto* s : instances) EXPECT_EQ(s->CurrentState(), STATE1_BOTAN);
    Step(0.5f);
    for (auto* s : instances) EXPECT_TRUE(StagePlaying(*s, 0)) << "the burn goes on";

    // The owner's restart reaches everybody: state 0, the look kept, and no stage starts, however
    // long the stage groups would have needed to hand over.
    a.own->SendRPCSparklerInfo(STATE0_NONE, 0, 0, 0, -1);
    Barrier(a);
    const float handOver = scenes::StageLength(0) / LookAnimationSpeed(look, 0, "");
    Step(handOver + 1);
    for (auto* s : instances) {
        EXPECT_EQ(s->CurrentState(), STATE0_NONE);
        EXPECT_EQ(s->ColorIndex(), look);
        for (int slot = 1; slot < 5; ++slot)
            EXPECT_FALSE(StagePlaying(*s, slot)) << "slot " << slot;
    }
}

TEST_F(SparklerSync, CopiesFollowTheOwnersMoves) {
    Screen& a = Enter("Ai#Hana/Aoi");
    Screen& b = Enter("Ki#Sora/Ren");
    ASSERT_TRUE(Pump([&] { return CopyOf(b, a) != nullptr; }));
    const engine::Vector3 start = a.own->transform()->position();
    a.own->transform()->SetPosition({start.x - 2.5f, start.y + 0.5f, start.z});
    Step(1.0f);
    Barrier(a);
    Step(0.5f);
    const engine::Vector3 seen = CopyOf(b, a)->transform()->position();
    EXPECT_NEAR(seen.x, start.x - 2.5f, 0.05f);
    EXPECT_NEAR(seen.y, start.y + 0.5f, 0.05f);
}

}  // namespace
}  // namespace game::test
