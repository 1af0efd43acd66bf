// A stage group's colours: start colours only where their alpha is not 0, trail gradients on
// every system that has trails, absent systems skipped.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/particles/particle_system.h"
#include "game/sparkler/sparkler_particle_info.h"

namespace game::test {
namespace {

using engine::Color;
using engine::ParticleSystem;

// Gives five particle systems the same known colours, applies one parameter set to their group and
// reads back which colours changed. The fixture builds the group and its systems before each test,
// and every system starts from kOwnStart and kOwnTrail, so a value still equal to those was left
// alone. Each test fills a SparklerBaseParam, calls SetParticleParam once and compares through the
// start and trail readers. No test gives the glow a trail gradient.
class StageColours : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        group_ = world_.CreateGameObject("Stage")->AddComponent<SparklerParticleInfo>();
        // Each pair holds the address of a slot in the group, so one loop can create the system as
        // a child of the group and also store it there. A slot without a pair here would stay
        // unset.
        for (auto [slot, name] : {std::pair{&group_->MainParticleSystem_, "Main"},
                                  {&group_->LongParticleSystem_, "Long"},
                                  {&group_->GlowParticleSystem_, "Glow"},
                                  {&group_->ShortParticleSystem_, "Short"},
                                  {&group_->SubParticleSystem_, "Sub"}}) {
            auto* ps =
                world_.CreateGameObject(name, group_->transform())->AddComponent<ParticleSystem>();
            ps->main.startColor = kOwnStart;
            ps->trails.colorOverTrail = engine::MinMaxGradient(kOwnTrail);
            *slot = ps;
        }
    }
    static Color StartOf(const engine::Ref<ParticleSystem>& ps) {
        return ps->main.startColor.color();
    }
    // The gradients compared here are constant, so the point 0.5 stands for the whole trail. A
    // gradient that varies along the trail would need more sample points.
    static Color TrailOf(const engine::Ref<ParticleSystem>& ps) {
        return ps->trails.colorOverTrail.Evaluate(0.5f);
    }
    static GradientRef Trail(Color c) {
        return std::make_shared<engine::Gradient>(engine::Gradient::Constant(c));
    }

    static constexpr Color kOwnStart{0.1f, 0.2f, 0.3f, 1};
    static constexpr Color kOwnTrail{0.9f, 0.9f, 0.9f, 1};
    engine::World world_;
    // Members are built in order of declaration and destroyed in reverse, so the scope must stay
    // below the world it refers to.
    engine::World::Scope scope_{world_};
    SparklerParticleInfo* group_ = nullptr;
};

TEST_F(StageColours, StartColoursWithAlphaSetTheSystemsAndTrailsAlwaysApply) {
    SparklerBaseParam p;
    p.MainStartColor = {1, 0, 0, 1};
    p.MainTrailGradient = Trail({1, 0.5f, 0, 1});
    p.LongStartColor = {0, 1, 0, 0};  // alpha 0: the system keeps its own start colour
    p.LongTrailGradient = Trail({0, 0.5f, 1, 1});
    // Half transparent still counts as set: the rule is alpha not 0, not alpha 1. The colour
    // arrives whole, with its 0.5 alpha.
    p.GlowStartColor = {1, 1, 0, 0.5f};
    p.ShortStartColor = {0.2f, 0.2f, 1, 1};
    p.ShortTrailGradient = Trail({0.3f, 0.3f, 0.3f, 1});
    p.SubStartColor = {0, 0, 0, 0};
    p.SubTrailGradient = Trail({0.6f, 0, 0.6f, 1});
    group_->SetParticleParam(p);

    EXPECT_EQ(StartOf(group_->MainParticleSystem_), p.MainStartColor);
    EXPECT_EQ(StartOf(group_->LongParticleSystem_), kOwnStart);
    EXPECT_EQ(StartOf(group_->GlowParticleSystem_), p.GlowStartColor);
    EXPECT_EQ(StartOf(group_->ShortParticleSystem_), p.ShortStartColor);
    EXPECT_EQ(StartOf(group_->SubParticleSystem_), kOwnStart);

    EXPECT_EQ(TrailOf(group_->MainParticleSystem_), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(TrailOf(group_->LongParticleSystem_), Color(0, 0.5f, 1, 1))
        << "whatever the start colour's alpha";
    EXPECT_EQ(TrailOf(group_->GlowParticleSystem_), kOwnTrail) << "the glow has no trail";
    EXPECT_EQ(TrailOf(group_->ShortParticleSystem_), Color(0.3f, 0.3f, 0.3f, 1));
    EXPECT_EQ(TrailOf(group_->SubParticleSystem_), Color(0.6f, 0, 0.6f, 1));
}

TEST_F(StageColours, AGroupWithoutLongSparksSetsTheOthersAndSkipsIt) {
    // This clears only the group's reference, and it must happen before the parameters are
    // applied. The long values are still filled in below, so the call has something to write and
    // must skip it.
    group_->LongParticleSystem_ = nullptr;
    SparklerBaseParam p;
    // The chain gives all five start colours one value, which lets the loop below compare each
    // system with MainStartColor alone.
    p.MainStartColor = p.LongStartColor = p.GlowStartColor = p.ShortStartColor =
        p.SubStartColor = {0.5f, 0.4f, 0.3f, 1};
    p.MainTrailGradient = p.LongTrailGradient = p.ShortTrailGradient = p.SubTrailGradient =
        Trail({0, 0, 1, 1});
    group_->SetParticleParam(p);
    for (auto* ps : {&group_->MainParticleSystem_, &group_->GlowParticleSystem_,
                     &group_->ShortParticleSystem_, &group_->SubParticleSystem_})
        EXPECT_EQ(StartOf(*ps), p.MainStartColor);
    for (auto* ps :
         {&group_->MainParticleSystem_, &group_->ShortParticleSystem_, &group_->SubParticleSystem_})
        EXPECT_EQ(TrailOf(*ps), Color(0, 0, 1, 1));
}

TEST_F(StageColours, AllStartAlphasZeroChangeNoStartColourButStillSetTheFourTrails) {
    // No start colour is assigned, so the test relies on a default-built parameter set having
    // alpha 0 in all five. A visible default would fail the first loop.
    SparklerBaseParam p;
    p.MainTrailGradient = p.LongTrailGradient = p.ShortTrailGradient = p.SubTrailGradient =
        Trail({0, 1, 0, 1});
    group_->SetParticleParam(p);
    for (auto* ps :
         {&group_->MainParticleSystem_, &group_->LongParticleSystem_, &group_->GlowParticleSystem_,
          &group_->ShortParticleSystem_, &group_->SubParticleSystem_})
        EXPECT_EQ(StartOf(*ps), kOwnStart);
    for (auto* ps : {&group_->MainParticleSystem_, &group_->LongParticleSystem_,
                     &group_->ShortParticleSystem_, &group_->SubParticleSystem_})
        EXPECT_EQ(TrailOf(*ps), Color(0, 1, 0, 1));
}

}  // namespace
}  // namespace game::test
