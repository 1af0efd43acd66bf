// The decorative props: the sparkler lit once by "Fire1", and the explosion on every "Jump".

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/sparkler/decor/expload.h"
#include "game/sparkler/decor/sparkler.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace game {
namespace {

constexpr float DT = 0.02f;

void Press(engine::World& world, const char* key) {
    world.input().SetKey(key, true);
    world.Frame(DT);
    world.input().SetKey(key, false);
    world.Frame(DT);
}

float Burn(const Sparkler& prop) {
    auto* r = prop.sparklerMesh->GetComponent<engine::Renderer>();
    return r->sharedMaterial->GetTextureOffset(Sparkler::DETAIL_MAP).x;
}

TEST(SparklerProp, LightsOnceAndBurnsDownItsStick) {
    engine::Log::SetEcho(false);
    engine::World world(engine::WorldOptions{1, false});
    auto* prop = scenes::BuildSparklerProp(world)->GetComponent<Sparkler>();
    world.Frame(DT);
    EXPECT_FALSE(prop->sparklerFX->activeSelf());
    const float glowHeight = prop->burnGlowTop->transform()->localScale.y;
    EXPECT_FLOAT_EQ(glowHeight, 0.5f);

    world.input().SetMouseButton(0, true);  // "Fire1" is the primary button
    world.Frame(DT);
    world.input().SetMouseButton(0, false);
    EXPECT_EQ(prop->MatchLit, 1);
    EXPECT_TRUE(prop->sparklerFX->activeSelf());
    EXPECT_FLOAT_EQ(Burn(*prop), Sparkler::START_OFFSET);

    // The glow keeps its half height until the burn passes 0.06 (about 0.4 + 0.6 s).
    world.RunFor(0.8f, DT);
    EXPECT_FLOAT_EQ(prop->burnGlowTop->transform()->localScale.y, glowHeight);
    world.RunFor(1.5f, DT);
    EXPECT_GT(prop->burnGlowTop->transform()->localScale.y, glowHeight);

    // A second press while burning does nothing.
    const float before = Burn(*prop);
    Press(world, "left ctrl");
    EXPECT_NEAR(Burn(*prop), before + 2 * DT * Sparkler::BURN_RATE, 1e-4f);

    // About 23.5 s after the start the stick is burnt down and the flame is out.
    world.RunFor(23.5f, 0.1f);
    EXPECT_FALSE(prop->mainFX->activeSelf());
    EXPECT_FLOAT_EQ(prop->offset, 0);
    EXPECT_GT(Burn(*prop), Sparkler::END_OFFSET);
    EXPECT_NEAR(prop->burnGlowTop->transform()->localScale.y, 1.0f,
                0.011f);  // steps of 0.01 up to 1
    Press(world, "left ctrl");
    EXPECT_EQ(world.RoutineCount(), 0) << "a burnt prop is not lit again";
}

TEST(Expload, EveryJumpSpawnsOneMoreExplosionAtTheMarker) {
    engine::Log::SetEcho(false);
    engine::World world(engine::WorldOptions{1, false});
    auto* spawner = scenes::BuildExploadSpawner(world)->GetComponent<Expload>();
    spawner->ExploadPos->transform()->localPosition = {1, 2, 0};
    world.Frame(DT);
    for (int i = 0; i < 3; ++i) Press(world, "space");
    int count = 0;
    world.ForEachObject([&](engine::GameObject* go) {
        if (go->name != "Explosion") return;
        ++count;
        EXPECT_EQ(go->transform()->position(), (engine::Vector3{1, 2, 0}));
    });
    EXPECT_EQ(count, 3);
    spawner->ExploadObj = nullptr;  // no effect set: the press is ignored
    Press(world, "space");
}

}  // namespace
}  // namespace game
