// The demo room on two screens through a real server on loopback: each screen spawns its own
// sparkler on joining, and the other screen's copy follows the owner's stream.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/services/scene_names.h"
#include "game/sparkler/variant/sparkler_manager.h"
#include "game/sparkler/variant/sparkler_particle.h"
#include "net/client/network_room_client.h"
#include "net/server/server.h"
#include "scenes/variant/variant_scene.h"

namespace game::test {
namespace {

// Two complete game instances run in one process, and the test compares what each of them sees of
// the same sparkler. A Screen pairs a world with the client that links it to the room, while the
// fixture owns the server, starts it first and stops it last. Pump advances both worlds in turn
// until a condition holds, which gives the real network time to carry the stream. The test acts on
// the first screen's own sparkler and reads the second screen's copy, so a changed value there has
// crossed the server.
struct Screen {
    // Members are built in declaration order, so world already exists when it is handed to the
    // client. The client is installed and named before the scene loads, so the room starts with
    // its player known.
    Screen(std::uint16_t port, const std::string& nick)
        : client(std::make_shared<net::NetworkRoomClient>(
              world, net::RoomClientSettings{"127.0.0.1", port})) {
        net::InstallRoomClient(world, client);
        client->SetNickName(nick);
        scenes::RegisterVariantScene(world);
        world.LoadScene(std::string(game::SceneNames::DemoRoom));
    }
    // The sparkler of this screen's own player (mine) or the other player's copy.
    SparklerManager* Sparkler(bool mine) const {
        // Null until the wanted sparkler has been spawned here; SetUp uses that as its sign that
        // the other player has not arrived yet.
        for (auto* s : world.FindObjectsOfType<SparklerManager>())
            if (s->IsMine() == mine) return s;
        return nullptr;
    }
    engine::World world;
    std::shared_ptr<net::NetworkRoomClient> client;
};

class VariantRoomTwoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        // Port 0 lets the system pick a free port, so parallel runs do not collide. Start returns
        // the port in use, and 0 counts as a failure.
        port_ = server_.Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
        a_ = std::make_unique<Screen>(port_, "Fox#Red/Aki");
        b_ = std::make_unique<Screen>(port_, "Owl#Blue/Ren");
        ASSERT_TRUE(Pump([&] { return a_->Sparkler(false) && b_->Sparkler(false); }));
        // Nothing here needs pictures: the cameras draw nothing.
        for (Screen* s : {a_.get(), b_.get()})
            for (auto* camera : s->world.FindObjectsOfType<engine::Camera>())
                camera->cullingMask = 0;
    }
    void TearDown() override {
        // The screens go before the server stops, so both clients are torn down while their server
        // still runs. After a failed start the pointers are null and reset does nothing.
        a_.reset();
        b_.reset();
        server_.Stop();
    }
    // Stream intervals on both screens, then the network, until `done`.
    bool Pump(const std::function<bool()>& done) {
        // The limit is wall-clock time because the sockets work in real time, while game time
        // moves 0.05 s a turn however long that turn takes. A condition that never holds gives
        // false after about ten seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (Screen* s : {a_.get(), b_.get()}) s->world.Frame(0.05f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    net::Server server_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Screen> a_, b_;
};

TEST_F(VariantRoomTwoScreens, TheCopyFollowsTheOwnersBurn) {
    SparklerManager* own = a_->Sparkler(true);
    SparklerManager* copy = b_->Sparkler(false);
    ASSERT_TRUE(own && copy);
    // The copy can exist before the owner's look has reached it, so the material checks wait for
    // the IDs to agree.
    ASSERT_TRUE(Pump([&] { return copy->MaterialID == own->MaterialID; }));
    EXPECT_EQ(copy->SparklerModel_->GetComponentInChildren<engine::Renderer>(true)->sharedMaterial,
              copy->SparklerMaterials_[copy->MaterialID]);
    EXPECT_EQ(copy->PlayerNameText_->text, "Aki");
    EXPECT_FALSE(copy->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(copy->SparklerModel_->GetComponent<engine::CapsuleCollider>()->enabled());
    EXPECT_FLOAT_EQ(copy->transform()->position().z, SparklerManager::COPY_DEPTH);
    EXPECT_FALSE(copy->SparklerParticles_[0]->Particle_->activeSelf());

    own->Fire();
    ASSERT_TRUE(Pump([&] { return copy->CurrentState == STATE1_BOTAN; }));
    EXPECT_TRUE(copy->SparklerParticles_[0]->Particle_->activeSelf());
    EXPECT_TRUE(copy->SparklerParticles_[4]->Particle_->activeSelf());
    ASSERT_TRUE(Pump([&] { return copy->CurrentState == STATE2_MATSUBA; }))
        << "the owner's 80 % hook reaches the copy";
    EXPECT_TRUE(copy->SparklerParticles_[1]->Particle_->activeSelf());
    EXPECT_EQ(b_->Sparkler(true)->CurrentState, STATE0_NONE)
        << "the other player's own sparkler stays unlit";
}

}  // namespace
}  // namespace game::test
