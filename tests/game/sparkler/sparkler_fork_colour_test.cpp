// The forks of matsuba (branches, and their twigs) and of yanagi (twigs) take the look's
// colours of the sparks they fork from.

#include "engine/particles/particle_system.h"
#include "net/client/offline_room_client.h"
#include "sparkler_fixture.h"

namespace game::test {
namespace {

// Lights one blue sparkler in an offline world and checks that fork particles carry their look's
// start colours. The test joins a room, spawns the sparkler, runs two start-up frames and then
// overwrites the look before firing. Expected colours come from the look table, actual ones from
// the live particles of the sub-emitters, so both sides must be asked for the same look and stage
// slot.
constexpr float DT = 0.05f;

// Every live particle of `system` started in `want`.
void ExpectStartedIn(const engine::ParticleSystem& system, engine::Color want, const char* what) {
    // An empty system would pass the loop without comparing anything, so it has to fail here
    // first.
    ASSERT_GT(system.particleCount(), 0) << what;
    for (const engine::Particle& p : system.particles()) {
        EXPECT_NEAR(p.startColor.r, want.r, 1e-4f) << what;
        EXPECT_NEAR(p.startColor.g, want.g, 1e-4f) << what;
        EXPECT_NEAR(p.startColor.b, want.b, 1e-4f) << what;
        EXPECT_NEAR(p.startColor.a, want.a, 1e-4f) << what;
    }
}

TEST(SparklerForkColours, ForksTakeTheColoursOfTheirParentSparks) {
    engine::Log::SetEcho(false);
    engine::World world{engine::WorldOptions{5, false}};
    auto client = std::make_shared<net::OfflineRoomClient>(world);
    net::InstallRoomClient(world, client);
    RegisterSparkler(*client);
    scenes::BuildSparklerLookTable(world);
    client->ConnectUsingSettings();
    RunUntil(
        world, [&] { return client->IsConnectedAndReady(); }, 1);
    client->JoinOrCreateRoom("Room", {});
    RunUntil(
        world, [&] { return client->IsInRoom(); }, 1);
    auto* s = client->Instantiate(scenes::SPARKLER_PREFAB, {0, -0.5f, 0}, {})
                  ->GetComponent<SparklerController>();
    world.Frame(DT);
    world.Frame(DT);
    constexpr int BLUE = 4;
    // Written after the two start-up frames, so that the look chosen at start-up does not replace
    // it, and before Fire, which lights with the look in this record.
    s->SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = BLUE;
    s->DropProb = 0;
    auto* table = SparklerRandomParamData::Find(world);
    ASSERT_NE(table, nullptr);
    // The second argument is the zero-based stage slot, the same index as in StateSparklers: 1 for
    // matsuba, 2 for yanagi.
    const SparklerBaseParam matsuba = table->GetSparklerBaseParam(BLUE, 1);
    const SparklerBaseParam yanagi = table->GetSparklerBaseParam(BLUE, 2);
    ASSERT_GT(matsuba.MainStartColor.b, matsuba.MainStartColor.r + 0.2f) << "a blue look";
    ASSERT_GT(yanagi.LongStartColor.b, yanagi.LongStartColor.r + 0.2f) << "a blue look";

    engine::ParticleSystem* branches = s->StateSparklers.at(1)->SubParticleSystem_.get();
    ASSERT_NE(branches, nullptr);
    ASSERT_FALSE(branches->subEmitters.emitters.empty());
    // Matsuba forks twice: the twigs are a sub-emitter of the branches, one level deeper than
    // yanagi's.
    engine::ParticleSystem* twigs = branches->subEmitters.emitters[0].system.get();
    engine::ParticleSystem* willowTwigs = s->StateSparklers.at(2)->SubParticleSystem_.get();
    ASSERT_NE(twigs, nullptr);
    ASSERT_NE(willowTwigs, nullptr);

    s->Fire();
    // Both systems must hold live particles in the same frame, because both are read right after
    // the wait.
    ASSERT_TRUE(RunUntil(
        world, [&] { return branches->particleCount() > 0 && twigs->particleCount() > 0; }, 30));
    ExpectStartedIn(*branches, matsuba.MainStartColor, "matsuba's branches");
    ExpectStartedIn(*twigs, matsuba.MainStartColor, "matsuba's twigs");
    ASSERT_TRUE(RunUntil(
        world, [&] { return willowTwigs->particleCount() > 0; }, 40));
    ExpectStartedIn(*willowTwigs, yanagi.LongStartColor, "yanagi's twigs");
}

}  // namespace
}  // namespace game::test
