#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "tests/support/frame_driver.h"

namespace engine {
namespace {

struct ParticleFixture : ::testing::Test {
    World world{WorldOptions{7, false}};

    // A system that emits nothing by itself until the test configures it.
    ParticleSystem* Make(const char* name, Transform* parent = nullptr) {
        GameObject* go = world.CreateGameObject(name, parent);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->randomSeed = 1234;
        ps->emission.rateOverTime = 0;
        ps->main.startLifetime = 10;
        ps->main.startSpeed = 1;
        return ps;
    }
    void Frames(int n, float dt = 0.02f) { tests::RunFrames(world, n, dt); }
};

TEST_F(ParticleFixture, RateBurstsLifetimeAndTheEndOfAOneShotSystem) {
    auto* ps = Make("sparks");
    ps->main.duration = 1;
    ps->main.loop = false;
    ps->main.startLifetime = 0.5f;
    ps->main.maxParticles = 100;
    ps->emission.rateOverTime = 50;
    ps->emission.SetBursts({{0.0f, 20}, {0.5f, 5, 3, 0.1f}});
    world.Frame(0.02f);
    EXPECT_EQ(ps->particleCount(), 21);  // the burst at 0 and one of the stream
    EXPECT_TRUE(ps->isPlaying());
    Frames(14);  // 0.3 s: the first burst's sparks are still alive
    EXPECT_EQ(ps->particleCount(), 20 + 15);
    Frames(10);  // 0.5 s: burst sparks died at 0.5, the stream keeps 25 alive, one cycle of 5
    EXPECT_EQ(ps->particleCount(), 25 + 5);
    Frames(25);  // 1.0 s: emission is over, the three cycles of the second burst happened
    EXPECT_FALSE(ps->isEmitting());
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleFixture, MaxParticlesCapsAndStartDelayWaits) {
    auto* ps = Make("capped");
    ps->main.maxParticles = 7;
    ps->main.startDelay = 0.1f;
    ps->emission.SetBursts({{0.0f, 30}});
    Frames(4);
    EXPECT_EQ(ps->particleCount(), 0);
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 7);
    // An absurd rate and a zero duration still only fill the room there is.
    ps->emission.rateOverTime = 1e9f;
    ps->main.duration = 0;
    ps->main.maxParticles = 50;
    Frames(3);
    EXPECT_EQ(ps->particleCount(), 50);
}

TEST_F(ParticleFixture, SameSeedSameParticlesOtherSeedOthers) {
    auto run = [](uint32_t seed) {
        World w{WorldOptions{99, false}};
        auto* ps = w.CreateGameObject("p")->AddComponent<ParticleSystem>();
        ps->randomSeed = seed;
        ps->main.startSpeed = MinMaxCurve(1, 5);
        ps->main.startLifetime = MinMaxCurve(1, 2);
        ps->shape.shapeType = ParticleSystemShapeType::Sphere;
        ps->emission.rateOverTime = 40;
        ps->noise.enabled = true;
        for (int i = 0; i < 30; ++i) w.Frame(0.02f);
        std::vector<float> xs;
        for (auto& p : ps->particles()) xs.push_back(p.position.x);
        return xs;
    };
    auto a = run(5), b = run(5), c = run(6);
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleFixture, PlayAndStopReachChildrenUnlessAskedNot) {
    auto* parent = Make("center");
    auto* child = Make("child", parent->transform());
    for (auto* ps : {parent, child}) {
        ps->main.playOnAwake = false;
        ps->emission.rateOverTime = 50;
    }
    world.Frame(0.02f);
    EXPECT_FALSE(parent->isPlaying());
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    parent->Play();
    Frames(10);
    EXPECT_EQ(child->particleCount(), 10);
    parent->Stop();
    EXPECT_FALSE(child->isEmitting());
    Frames(10);
    EXPECT_EQ(child->particleCount(), 10);  // in flight: they finish their lives
    EXPECT_TRUE(parent->IsAlive());
    parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_FALSE(parent->IsAlive());
}

TEST_F(ParticleFixture, DeactivatedObjectClearsAndPlaysAgainWhenActivated) {
    auto* ps = Make("stage");
    ps->emission.rateOverTime = 50;
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 10);
    ps->gameObject()->SetActive(false);
    Frames(5);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    Frames(4);
    EXPECT_EQ(ps->particleCount(), 4);
    // Game time: slow play slows the sparks, a paused game stops them.
    world.time().timeScale = 0;
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(ParticleFixture, GravityAndWorldSpaceLeaveParticlesBehindAMovingEmitter) {
    auto* local = Make("local");
    auto* worldSpace = Make("world");
    for (auto* ps : {local, worldSpace}) {
        ps->shape.enabled = false;  // from the origin along +z
        ps->main.gravityModifier = 1;
        ps->emission.SetBursts({{0.0f, 1}});
    }
    worldSpace->main.simulationSpace = ParticleSystemSimulationSpace::World;
    world.Frame(0.02f);
    local->transform()->localPosition = {3, 0, 0};
    worldSpace->transform()->localPosition = {3, 0, 0};
    Frames(50);  // a second after its birth
    const Particle& a = local->particles()[0];
    const Particle& b = worldSpace->particles()[0];
    EXPECT_NEAR(a.velocity.y, -9.81f, 0.05f);
    EXPECT_NEAR(a.velocity.z, 1.0f, 1e-4);
    EXPECT_NEAR(local->ParticleWorldPosition(a).x, 3.0f, 1e-4);  // carried along
    EXPECT_NEAR(worldSpace->ParticleWorldPosition(b).x, 0.0f, 1e-4);
    EXPECT_NEAR(b.position.y, -0.5f * 9.81f, 0.2f);
}

TEST_F(ParticleFixture, ColoursOverLifetimeAndGradients) {
    Gradient g({{Color::Red(), 0}, {Color::Blue(), 1}}, {{1, 0}, {0, 1}});
    struct Case {
        float t;
        Color want;
    };
    for (const Case& c : {Case{-1, {1, 0, 0, 1}}, Case{0.25f, {0.75f, 0, 0.25f, 0.75f}},
                          Case{1, {0, 0, 1, 0}}, Case{2, {0, 0, 1, 0}}}) {
        Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.want.r, 1e-5) << c.t;
        EXPECT_NEAR(got.b, c.want.b, 1e-5) << c.t;
        EXPECT_NEAR(got.a, c.want.a, 1e-5) << c.t;
    }
    g.mode = GradientMode::Fixed;
    EXPECT_EQ(g.Evaluate(0.5f).b, 1.0f);
    EXPECT_EQ(Gradient().Evaluate(0.3f), Color::White());
    EXPECT_EQ(MinMaxGradient(Color::Red(), Color::Blue()).Evaluate(0, 0.5f),
              Color(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(MinMaxCurve(2, 4).Evaluate(0, 0.25f), 2.5f);
    EXPECT_EQ(MinMaxCurve(2, AnimationCurve::Linear(0, 0, 1, 1)).Evaluate(0.5f), 1.0f);

    auto* ps = Make("coloured");
    ps->main.startColor = Color(1, 0.5f, 0, 1);
    ps->main.startLifetime = 1;
    ps->main.startSize = 2;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color = Gradient({{Color::White(), 0}}, {{1, 0}, {0, 1}});
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.size = MinMaxCurve(1, AnimationCurve::Linear(0, 1, 1, 0));
    ps->emission.SetBursts({{0.0f, 1}});
    Frames(26);  // half its life
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.normalizedAge(), 0.5f, 0.03f);
    Color c = ps->CurrentColor(p);
    EXPECT_NEAR(c.g, 0.5f, 1e-5);
    EXPECT_NEAR(c.a, 0.5f, 0.03f);
    EXPECT_NEAR(ps->CurrentSize(p), 1.0f, 0.06f);
}

TEST_F(ParticleFixture, TrailsKeepRecentPointsOnlyAndRatioChoosesWhoHasOne) {
    auto* ps = Make("trails");
    ps->shape.enabled = false;
    ps->main.startSpeed = 5;
    ps->trails.enabled = true;
    ps->trails.lifetime = 0.1f;
    ps->trails.minVertexDistance = 0.01f;
    ps->trails.maxPoints = 8;
    ps->emission.SetBursts({{0.0f, 1}});
    world.Frame(0.02f);
    TrailPointSample pts[8];
    EXPECT_GE(ps->GetTrail(0, pts), 1);
    Frames(20);
    int n = ps->GetTrail(0, pts);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 6);                                      // 0.1 s of 0.02 s steps
    EXPECT_GT(pts[0].position.z, pts[n - 1].position.z);  // newest first
    EXPECT_NEAR(pts[0].position.z, ps->particles()[0].position.z, 1e-4);

    auto* none = Make("no-trails");
    none->trails.enabled = true;
    none->trails.ratio = 0;
    none->emission.SetBursts({{0.0f, 10}});
    world.Frame(0.02f);
    EXPECT_EQ(none->particleCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(none->GetTrail(i, pts), 0);
}

TEST_F(ParticleFixture, SubEmittersBranchFromWhereParentsDie) {
    auto* parent = Make("spark");
    parent->transform()->localPosition = {2, 1, 0};  // births and deaths away from the origin
    parent->shape.enabled = false;
    parent->main.startLifetime = 0.1f;
    parent->main.startSpeed = 10;
    parent->main.startColor = Color::Green();
    parent->emission.SetBursts({{0.0f, 3}});
    auto* branch = Make("branch", parent->transform());
    branch->main.simulationSpace = ParticleSystemSimulationSpace::World;
    branch->main.startLifetime = 1;
    branch->main.startSpeed = 0;
    branch->shape.radius = 0;
    branch->emission.enabled = false;
    branch->emission.SetBursts({{0.0f, 4}});  // the count each death emits
    parent->subEmitters.AddSubEmitter(branch, ParticleSystemSubEmitterType::Death, InheritColor);
    Frames(3);
    EXPECT_EQ(branch->particleCount(), 0);
    Frames(4);
    EXPECT_EQ(parent->particleCount(), 0);
    ASSERT_EQ(branch->particleCount(), 12);
    for (auto& p : branch->particles()) {
        EXPECT_EQ(p.startColor, Color::Green());
        EXPECT_NEAR(p.position.z, 1.0f, 0.25f);  // 10 units/s for about 0.1 s
        EXPECT_NEAR(p.position.x, 2.0f, 1e-4);   // in the world, where the spark died
        EXPECT_NEAR(p.position.y, 1.0f, 1e-4);
    }
    // Destroying the sub system leaves the parent working.
    world.Destroy(branch->gameObject());
    parent->Stop();
    parent->Play();
    Frames(10);
    EXPECT_EQ(parent->particleCount(), 0);
}

// Headless drawing through the real camera and render system.
struct DrawFixture : ParticleFixture {
    RenderSystem& rs = RenderSystem::Install(world);
    Camera* cam = nullptr;
    void SetUp() override {
        GameObject* c = world.CreateGameObject("Main Camera");
        c->tag = "MainCamera";
        c->transform()->localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();  // 96 pixels per unit on 540x960
        cam->backgroundColor = Color::Black();
    }
    Color32 At(Vector3 worldPoint) const {
        Vector3 s = cam->WorldToScreenPoint(worldPoint);
        return rs.Screen().GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

TEST_F(DrawFixture, GlowIsAdditiveBrightAtTheCentreAndFadesOut) {
    auto* ps = Make("glow");
    ps->shape.enabled = false;
    ps->main.startSpeed = 0;
    ps->main.startSize = 0.5f;  // 48 px across, glow radius 48 px
    ps->main.startColor = Color(1, 0.4f, 0, 1);
    ps->emission.SetBursts({{0.0f, 2}});  // two on one spot add up
    world.Frame(0.02f);
    Color32 centre = At({0, 0, 0}), mid = At({0.25f, 0, 0}), out = At({0.6f, 0, 0});
    EXPECT_EQ(centre.r, 255);
    EXPECT_GT(centre.g, 100);
    EXPECT_EQ(centre.b, 0);
    EXPECT_GT(mid.r, 0);
    EXPECT_LT(mid.r, centre.r);
    EXPECT_LT(mid.g, centre.g);
    EXPECT_EQ(out, Color32(0, 0, 0, 255));

    // Through the painter for another blend mode: still a glow where the particles are.
    ps->renderer()->blendMode = BlendMode::Alpha;
    world.Frame(0.02f);
    EXPECT_GT(At({0, 0, 0}).r, 100);
    EXPECT_EQ(At({0.6f, 0, 0}), Color32(0, 0, 0, 255));
}

TEST_F(DrawFixture, TrailsDrawTheirPathInTheTrailColoursInEveryDirection) {
    const Vector3 velocities[] = {{4, 0, 0}, {0, -4, 0}, {-3, 3, 0}, {1, 3.5f, 0}};
    for (Vector3 v : velocities) {
        auto* ps = Make("streak");
        ps->main.startSize = 0.02f;  // a dot: the trail shows
        ps->trails.enabled = true;
        ps->trails.lifetime = 0.5f;
        ps->trails.minVertexDistance = 0.02f;
        ps->trails.sizeAffectsWidth = false;
        ps->trails.widthOverTrail = 0.03f;  // about 3 pixels
        ps->trails.colorOverTrail =
            Gradient({{Color::Blue(), 0}, {Color::Blue(), 1}}, {{1, 0}, {1, 1}});
        EmitParams at;
        at.hasPosition = at.hasVelocity = true;
        at.velocity = v;
        ps->Emit(at, 1);
        Frames(10);  // 0.2 s
        std::string where = "velocity " + std::to_string(v.x) + "," + std::to_string(v.y);
        ASSERT_NEAR(ps->particles()[0].position.x, v.x * 0.2f, 0.01f) << where;
        for (float f : {0.25f, 0.5f, 0.75f}) {
            Color32 c = At(v * (0.2f * f));
            EXPECT_GT(c.b, 60) << where << " at " << f;
            EXPECT_EQ(c.r, 0) << where;
        }
        Vector3 side{-v.y, v.x, 0};
        EXPECT_EQ(At(v * 0.1f + side.Normalized() * 0.15f), Color32(0, 0, 0, 255)) << where;
        EXPECT_EQ(At(v * 0.3f), Color32(0, 0, 0, 255)) << where;  // nothing ahead
        world.Destroy(ps->gameObject());
        world.Frame(0.02f);
    }
}

// Glows and trails half off the picture are cut at its edges: nothing wraps round to the far
// side of the rows next to them.
TEST_F(DrawFixture, GlowsAndTrailsAtThePictureEdgesAreCutThere) {
    struct Case {
        const char* where;
        Vector3 from, velocity;
        float acrossX;  // the column on the far side to stay black
    };
    // The view is 2.8125 units either side of the centre and 5 up and down.
    const Case cases[] = {
        {"left edge", {-2.8125f, 0, 0}, {0, 3, 0}, 2.81f},
        {"right edge", {2.8125f, 0, 0}, {0, -3, 0}, -2.81f},
        {"top right corner", {2.8125f, 4.95f, 0}, {-3, 0, 0}, -2.81f},
    };
    for (const Case& c : cases) {
        auto* ps = Make("edge");
        ps->main.startSize = 0.3f;  // glow radius about 29 px
        ps->main.startColor = Color(1, 0, 0, 1);
        ps->trails.enabled = true;
        ps->trails.lifetime = 0.5f;
        ps->trails.minVertexDistance = 0.02f;
        ps->trails.sizeAffectsWidth = false;
        ps->trails.widthOverTrail = 0.02f;  // about 2 pixels: a thin line
        // Two on one spot: their glows are stamped together.
        for (int k = 0; k < 2; ++k) {
            EmitParams at;
            at.hasPosition = at.hasVelocity = true;
            at.position = c.from;
            at.velocity = c.velocity;
            ps->Emit(at, 1);
        }
        Frames(5);  // 0.1 s: 0.3 units along the edge
        Vector3 head = ps->particles()[0].position;
        Vector3 inward = c.from.x > 0 ? Vector3{-0.02f, 0, 0} : Vector3{0.02f, 0, 0};
        for (float f : {0.3f, 0.6f, 1.0f}) {  // the trail's first point is one step on
            Vector3 p = c.from + (head - c.from) * f;
            EXPECT_GT(At(p + inward).r, 40) << c.where << " at " << f;
            for (float dy : {-0.2f, 0.0f, 0.2f}) {
                Vector3 far{c.acrossX, std::min(p.y + dy, 4.99f), 0};
                EXPECT_EQ(At(far), Color32(0, 0, 0, 255))
                    << c.where << " far side at " << f << ", " << dy;
            }
        }
        world.Destroy(ps->gameObject());
        world.Frame(0.02f);
    }
}

}  // namespace
}  // namespace engine
