// The stream-synchronised sparkler between two screens through a real server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/player_controller.h"
#include "game/sparkler/hand/sparkler_material.h"
#include "game/sparkler/variant/sparkler_manager.h"
#include "game/sparkler/variant/sparkler_particle.h"
#include "net/client/network_room_client.h"
#include "net/client/network_view.h"
#include "net/server/server.h"

namespace game::test {
namespace {

// Both screens register their builder under this name, and the owner passes it to Instantiate, so
// the copy's screen can build the same object.
constexpr const char* kPrefab = "SparklerVariant";
// The 80 % hook comes 3.2 s into a stage. The 0.2 s stretches stepped in the stream test stay far
// below that, so the hooks do not interfere there.
constexpr float kStageSeconds = 4;

// Three separate objects, so comparing pointers tells which one is in use. Valid material numbers
// are 0 to 2.
std::vector<engine::MaterialPtr> Materials() {
    std::vector<engine::MaterialPtr> list;
    for (int i = 0; i < 3; ++i) list.push_back(std::make_shared<engine::Material>());
    return list;
}

// One stage group: an animation with the three hooks and a particle object.
SparklerParticle* AddGroup(engine::World& world, engine::Transform* container, int slot) {
    engine::GameObject* go = world.CreateGameObject("Group" + std::to_string(slot), container);
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddFloat(SparklerParticle::SPEED, 1);
    // Slot 4 runs through the whole burn; slot 3 (the last stage) ends it.
    auto& state = controller->AddState("Stage", slot == 4 ? 100 : kStageSeconds);
    // Event times are fractions of the state's length: in a 4 s stage, 0.8 is 3.2 s, 0.95 is 3.8 s
    // and 1.0 is 4 s. Slot 4 gets no events, so it never moves the burn on.
    if (slot < 4) state.AddEvent(0.8f, SparklerParticle::HOOK_80);
    if (slot == 3) state.AddEvent(0.95f, SparklerParticle::HOOK_END);
    if (slot < 4) state.AddEvent(1.0f, SparklerParticle::HOOK_100);
    go->AddComponent<engine::Animator>(controller);
    auto* group = go->AddComponent<SparklerParticle>();
    // The particle is a child of its own, so it can be switched off while the group and its
    // animator stay active.
    group->Particle_ = world.CreateGameObject("Particle", go->transform());
    return group;
}

// Used as the prefab on both screens. Whether the result is the owner's sparkler or a copy is
// decided by the network, not here.
engine::GameObject* BuildVariant(engine::World& world,
                                 const std::vector<engine::MaterialPtr>& materials) {
    engine::GameObject* root = world.CreateGameObject(kPrefab);
    root->AddComponent<net::NetworkView>();
    root->AddComponent<engine::BoxCollider>();
    engine::GameObject* model = world.CreateGameObject("Model", root->transform());
    model->AddComponent<engine::MeshRenderer>();
    engine::GameObject* container = world.CreateGameObject("Particles", root->transform());
    // The manager's fields are filled right after it is added, before the world steps a frame with
    // it.
    auto* manager = root->AddComponent<SparklerManager>();
    manager->SparklerModel_ = model;
    manager->SparklerMaterials_ = materials;
    // Groups are pushed in slot order, so the index in SparklerParticles_ is the slot number.
    for (int slot = 0; slot < 5; ++slot)
        manager->SparklerParticles_.push_back(AddGroup(world, container->transform(), slot));
    return root;
}

// One player's machine: a world with its own client and materials. The order of the members
// matters: the client is built from the world, so world is declared first and destroyed last.
struct Screen {
    explicit Screen(std::uint16_t port)
        : client(std::make_shared<net::NetworkRoomClient>(
              world, net::RoomClientSettings{"127.0.0.1", port})) {
        net::InstallRoomClient(world, client);
        // The builder keeps this, so a Screen must not move once made; the fixture holds each one
        // through a pointer.
        client->Prefabs().Register(kPrefab, [this](engine::World& w, const std::string&) {
            return BuildVariant(w, materials);
        });
        // Empty scenes are enough, since the tests only need the names to be loadable.
        world.RegisterScene("Room", [](engine::World&) {});
        world.RegisterScene(std::string(game::SceneNames::DemoResult), [](engine::World&) {});
        world.LoadScene("Room");
        world.Frame(0);
    }
    // Null until the sparkler has arrived on this screen, which SetUp uses to wait for the copy.
    SparklerManager* Manager() const { return world.FindObjectOfType<SparklerManager>(); }
    engine::World world;
    std::vector<engine::MaterialPtr> materials = Materials();
    std::shared_ptr<net::NetworkRoomClient> client;
};

// A group counts as playing only when its particle is shown and its animator runs; either one
// alone is not enough.
bool Playing(const SparklerManager& s, int slot) {
    const auto& group = s.SparklerParticles_.at(slot);
    return group->Particle_->activeSelf() && group->FindAnimator()->enabled();
}

// Progress as a fraction of the state: 0.2 s gives 0.05 in a 4 s stage but 0.002 in slot 4. A
// restart would drop it back to 0, which is how the tests notice one.
float GroupTime(const SparklerManager& s, int slot) {
    return s.SparklerParticles_.at(slot)
        ->FindAnimator()
        ->GetCurrentAnimatorStateInfo()
        .normalizedTime;
}

engine::Material* CopyMaterial(const SparklerManager& s) {
    return s.gameObject()->GetComponentInChildren<engine::Renderer>(true)->sharedMaterial.get();
}

class SparklerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        port_ = server_.Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
        owner_ = std::make_unique<Screen>(port_);
        copy_ = std::make_unique<Screen>(port_);
        owner_->client->SetNickName("Fox#Red/Aki");
        // The owner goes first and so creates the room; the copy's screen then joins it. Both must
        // be inside before the sparkler is made.
        for (Screen* s : {owner_.get(), copy_.get()}) {
            s->client->ConnectUsingSettings();
            ASSERT_TRUE(Pump([&] { return s->client->IsConnectedAndReady(); }));
            s->client->JoinOrCreateRoom("Variant", {});
            ASSERT_TRUE(Pump([&] { return s->client->IsInRoom(); }));
        }
        ASSERT_NE(owner_->client->Instantiate(kPrefab, {1, -1, 0}, {}, 0, {}), nullptr);
        ASSERT_TRUE(Pump([&] { return copy_->Manager() != nullptr; }));
        owner_->world.Frame(0.02f), copy_->world.Frame(0.02f);  // start-up on both screens
        own_ = owner_->Manager();
        copy_m_ = copy_->Manager();
        ASSERT_TRUE(own_->IsMine());
        ASSERT_TRUE(copy_m_->IsCopy());
    }
    // Both clients go before the server stops. After this own_ and copy_m_ point to nothing valid.
    void TearDown() override {
        owner_.reset();
        copy_.reset();
        server_.Stop();
    }

    // Network only (zero-length frames) until `done`.
    bool Pump(const std::function<bool()>& done) {
        // The limit is real time, because game time stands still in zero-length frames.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            for (Screen* s : {owner_.get(), copy_.get()})
                if (s) s->world.Frame(0);
            if (done()) return true;
            // The server is not stepped by this loop, so the thread gives way to let it work.
            std::this_thread::yield();
        }
        return false;
    }
    // One stream interval on the owner, then network until the copy holds `done`.
    bool Tick(const std::function<bool()>& done) {
        // Only the owner's clock moves. The copy gets zero-length frames, so its animations
        // advance just where a test steps its world directly.
        owner_->world.Frame(0.1f);
        return Pump(done);
    }

    net::Server server_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Screen> owner_, copy_;
    SparklerManager *own_ = nullptr, *copy_m_ = nullptr;
};

TEST_F(SparklerManagerTest, CopiesFollowTheStateStream) {
    EXPECT_EQ(own_->SparklerInfo_[0].Speed, 1);
    // The number is used as an index into the materials below, so a negative one has to stop the
    // test here.
    ASSERT_GE(own_->MaterialID, 0);
    ASSERT_TRUE(Tick([&] { return copy_m_->MaterialID == own_->MaterialID; }));
    // Each screen has its own material objects, so the copy is compared with its own list at the
    // same index.
    EXPECT_EQ(CopyMaterial(*copy_m_), copy_->materials[own_->MaterialID].get());
    EXPECT_EQ(copy_m_->SparklerInfo_[0].Speed, 1);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_FALSE(copy_m_->SparklerParticles_[slot]->Particle_->activeSelf());
    EXPECT_FALSE(copy_m_->GetComponent<engine::BoxCollider>()->enabled())
        << "a copy cannot be picked up";
    EXPECT_FLOAT_EQ(copy_m_->transform()->position().z, SparklerManager::COPY_DEPTH);

    // Lighting: the first stage starts slot 0 and the whole-burn slot 4.
    own_->Fire();
    ASSERT_TRUE(Tick([&] { return copy_m_->CurrentState == STATE1_BOTAN; }));
    EXPECT_TRUE(Playing(*copy_m_, 0));
    EXPECT_TRUE(Playing(*copy_m_, 4));
    for (int i = 0; i < 10; ++i) copy_->world.Frame(0.02f);
    const float wholeBefore = GroupTime(*copy_m_, 4);
    // Progress has to be above 0 here, or the later check for a restart would prove nothing.
    EXPECT_GT(wholeBefore, 0);

    // State 2 while holding 1 starts slot 1 once; slot 4 keeps running.
    own_->FireNext();
    ASSERT_TRUE(Tick([&] { return copy_m_->CurrentState == STATE2_MATSUBA; }));
    EXPECT_TRUE(Playing(*copy_m_, 1));
    EXPECT_GE(GroupTime(*copy_m_, 4), wholeBefore) << "later stages do not restart slot 4";
    for (int i = 0; i < 10; ++i) copy_->world.Frame(0.02f);
    const float stageBefore = GroupTime(*copy_m_, 1);
    EXPECT_GT(stageBefore, 0);

    // A new material arrives at once, whatever the state; the same state again starts nothing.
    const int next = (own_->MaterialID + 1) % 3;
    own_->MaterialID = next;
    ASSERT_TRUE(Tick([&] { return copy_m_->MaterialID == next; }));
    EXPECT_EQ(CopyMaterial(*copy_m_), copy_->materials[next].get());
    EXPECT_GE(GroupTime(*copy_m_, 1), stageBefore) << "state 2 again did not restart stage group 1";

    // A copy's own 80 % hook changes nothing: copies move on only with the stream.
    copy_m_->FireNext();
    EXPECT_EQ(copy_m_->CurrentState, STATE2_MATSUBA);

    // State 6 through the stream is stored and starts nothing.
    own_->CurrentState = STATE5_END2;
    ASSERT_TRUE(Tick([&] { return copy_m_->CurrentState == STATE5_END2; }));
    EXPECT_FALSE(Playing(*copy_m_, 2));
    EXPECT_FALSE(Playing(*copy_m_, 3));

    // A tick that is not (int, float, int) is dropped with a warning.
    engine::LogCapture log;
    // The first value is a string and the second a double, so neither fits the expected types.
    copy_m_->ReadStream({"6", 1.0, 0});
    EXPECT_EQ(copy_m_->CurrentState, STATE5_END2);
    EXPECT_TRUE(log.Contains("dropped a state stream tick"));
}

TEST_F(SparklerManagerTest, LimitedSparesRespawnTwiceThenTheResultScene) {
    engine::World& w = owner_->world;
    engine::GameObject* handObject = w.CreateGameObject("Hand");
    auto* hand = handObject->AddComponent<PlayerController>();
    hand->SetEnabled(false);  // only its spare sticks matter here
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* spare = w.CreateGameObject("Spare" + std::to_string(i));
        spare->transform()->SetPosition({i == 0 ? -2.0f : 2.0f, -1.5f, 0});
        // Spare 0 carries material 1 and spare 1 carries material 2, so the number shows which
        // spare was taken.
        spare->AddComponent<SparklerMaterial>()->MaterialID = i + 1;
        hand->NextSparklers_[static_cast<std::size_t>(i)] = spare;
    }
    // Kept apart from the hand, because the manager empties the hand's slots and the test still
    // has to look at the sticks.
    engine::Ref<engine::GameObject> spare0 = hand->NextSparklers_[0],
                                    spare1 = hand->NextSparklers_[1];
    w.Frame(0.02f);
    const float z = own_->transform()->position().z;

    // Lights the sparkler and ends it at once, without playing the stages. The 55 frames are 1.1
    // s: past the 1 s fade, but well short of the end of the 2 s wait that follows.
    auto burnOut = [&] {
        own_->Fire();
        own_->EndSparkler();
        EXPECT_EQ(own_->CurrentState, STATE5_END2);
        EXPECT_FALSE(own_->GetComponent<engine::BoxCollider>()->enabled());
        for (int i = 0; i < 55; ++i) w.Frame(0.02f);  // the name plate fades out over 1 s
    };

    burnOut();
    // The higher slot is used first: spare 1 lies at x = 2. Only x and y come from the spare.
    EXPECT_EQ(own_->transform()->position(), (engine::Vector3{2, -1.5f, z}))
        << "moved to spare 1, own depth kept";
    EXPECT_EQ(own_->MaterialID, 2);
    // These frames add 2.1 s, enough to finish the wait.
    for (int i = 0; i < 105; ++i)
        w.Frame(0.02f);  // 2 s wait, then the continuation and the restart
    EXPECT_EQ(own_->CurrentState, STATE0_NONE);
    EXPECT_FALSE(spare1->activeSelf());
    // The used slot is emptied, so the next burn finds only spare 0.
    EXPECT_FALSE(hand->NextSparklers_[1]);
    EXPECT_EQ(CopyMaterial(*own_), owner_->materials[2].get());
    EXPECT_TRUE(own_->GetComponent<engine::BoxCollider>()->enabled());
    ASSERT_TRUE(Tick([&] { return copy_m_->MaterialID == 2; }))
        << "the copy learns the new material from the stream";

    burnOut();
    EXPECT_EQ(own_->transform()->position(), (engine::Vector3{-2, -1.5f, z})) << "then spare 0";
    EXPECT_EQ(own_->MaterialID, 1);
    for (int i = 0; i < 105; ++i) w.Frame(0.02f);
    EXPECT_FALSE(spare0->activeSelf());
    EXPECT_EQ(own_->CurrentState, STATE0_NONE);

    // Both slots are empty now, so the third burn has no spare to move to and leads to the result
    // scene.
    burnOut();
    w.Frame(0.02f);
    EXPECT_EQ(w.ActiveSceneName(), std::string(game::SceneNames::DemoResult));
    EXPECT_FALSE(owner_->client->IsConnected()) << "the room is left on the way";
}

}  // namespace
}  // namespace game::test
