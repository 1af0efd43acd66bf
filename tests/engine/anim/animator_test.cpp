/*
 * Drives an animator frame by frame with fixed time steps and checks which timeline hooks fire, in
 * which frame, and where the normalized time ends up. The fixture owns a world with one object; a
 * listener component sits on it from the start, and each fixture test adds its animator through
 * Make before stepping. Hooks travel from the animator to the components of its object, so the
 * listener's record is the evidence for order and count. Normalized time is measured in state
 * lengths, so a step adds dt times the speeds divided by the length. The last test exercises
 * curves alone, with no world.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "tests/support/frame_driver.h"

namespace engine {
namespace {

// Writes down every timeline hook it hears, with the animator's time at that moment.
class HookLog : public Component {
public:
    std::vector<std::string> hooks;
    // World frame numbers, pushed together with hooks, so index i in both describes the same hook.
    std::vector<int> frames;
    // Runs after the hook has been recorded, so a handler that switches things off still leaves
    // its own hook in the log. Calling an empty std::function throws, hence the test before the
    // call.
    std::function<void(const std::string&)> onHook;
    bool OnAnimationEvent(const std::string& hook) override {
        hooks.push_back(hook);
        frames.push_back(static_cast<int>(world().time().frameCount));
        if (onHook) onHook(hook);
        return true;
    }
};

struct AnimatorFixture : ::testing::Test {
    // Members initialise in declaration order: go needs world, and log needs go.
    World world{WorldOptions{1, false}};
    GameObject* go = world.CreateGameObject("anim");
    HookLog* log = go->AddComponent<HookLog>();
    Animator* anim = nullptr;

    // Has to come before Time() or any use of anim, which is null until then.
    void Make(std::shared_ptr<AnimatorController> c) { anim = go->AddComponent<Animator>(c); }
    void Frames(int n, float dt) { tests::RunFrames(world, n, dt); }
    float Time() const { return anim->GetCurrentAnimatorStateInfo().normalizedTime; }
};

// Event positions are fractions of the length, not seconds: with a length of 2 s, "Quarter" is due
// at 0.5 s and "EndParticle80" at 1.6 s. "Speed" defaults to 1, which leaves the playback rate
// unchanged.
std::shared_ptr<AnimatorController> Stage(float length, bool loop) {
    auto c = std::make_shared<AnimatorController>();
    c->AddFloat("Speed", 1);
    auto& s = c->AddState("Stage", length, loop);
    s.AddEvent(0.25f, "Quarter").AddEvent(0.8f, "EndParticle80").AddEvent(1.0f, "EndParticle100");
    return c;
}

TEST_F(AnimatorFixture, EventsFireOnceEachAtTheirCrossingInOrder) {
    Make(Stage(2.0f, false));
    // The ten frames past the end show that a held state does not fire its end event again.
    Frames(30, 0.1f);  // 3 s of a 2 s state
    EXPECT_EQ(log->hooks, (std::vector<std::string>{"Quarter", "EndParticle80", "EndParticle100"}));
    // 0.25 of 2 s is crossed in the fifth frame of 0.1 s, 0.8 in the 16th, the end in the 20th.
    EXPECT_EQ(log->frames, (std::vector<int>{5, 16, 20}));
    EXPECT_FLOAT_EQ(Time(), 1.0f);  // a state that does not loop holds at its end
}

TEST_F(AnimatorFixture, LoopingStateFiresEveryPassEvenWhenOneStepCrossesSeveral) {
    auto c = std::make_shared<AnimatorController>();
    c->AddFloat("Speed", 1);
    c->AddState("Loop", 1.0f, true).AddEvent(0.5f, "Half");
    Make(c);
    Frames(4, 0.25f);  // 0 -> 1: one crossing
    EXPECT_EQ(log->hooks.size(), 1u);
    anim->SetFloat("Speed", 10);
    // A step of 0.25 s at speed 10 adds 2.5 passes. The step lands exactly on 3.5, so an event at
    // the very end of a step counts as crossed.
    world.Frame(0.25f);  // 1 -> 3.5: crosses 1.5, 2.5 and 3.5
    EXPECT_EQ(log->hooks.size(), 4u);
    EXPECT_NEAR(Time(), 3.5f, 1e-4);  // keeps counting passes
}

TEST_F(AnimatorFixture, SpeedZeroFreezesAndNegativeSpeedPlaysBackwards) {
    Make(Stage(1.0f, false));
    anim->Play("Stage", 0, 0.9f);
    world.Frame(0.05f);  // entering at 0.9 fires nothing behind it
    // Cleared so that the checks below see only what the frozen and the reversed playback fire.
    log->hooks.clear();
    anim->SetFloat("Speed", 0);
    Frames(10, 0.1f);
    EXPECT_NEAR(Time(), 0.95f, 1e-5);
    EXPECT_TRUE(log->hooks.empty());

    anim->SetFloat("Speed", -1);
    // Two seconds backwards from 0.95 would reach below 0, where the time is clamped. The events
    // at 0.8 and 0.25 are passed in falling order; the one at 1.0 lies ahead of the starting point
    // and is not touched.
    Frames(20, 0.1f);
    EXPECT_EQ(log->hooks, (std::vector<std::string>{"EndParticle80", "Quarter"}));
    EXPECT_FLOAT_EQ(Time(), 0.0f);  // held at the start
}

TEST_F(AnimatorFixture, PlayAtNormalizedTimeStartsThereAndFiresAnEventSittingThere) {
    Make(Stage(1.0f, false));
    Frames(3, 0.1f);
    log->hooks.clear();
    anim->Play("Stage", 0, 0.8f);
    // Play moves the time at once, before a frame has run.
    EXPECT_FLOAT_EQ(Time(), 0.8f);
    world.Frame(0.1f);
    // A jump includes its own starting point: the event at 0.8 fires in the step from 0.8 to 0.9.
    EXPECT_EQ(log->hooks, (std::vector<std::string>{"EndParticle80"}));
    // Play without a time keeps a state that is already playing; above 1 is held at the end.
    anim->Play("Stage");
    EXPECT_NEAR(Time(), 0.9f, 1e-5);
    anim->Play("Stage", 0, 5.0f);
    EXPECT_FLOAT_EQ(Time(), 1.0f);
    // Constructed before the failing call, so that the warning is captured.
    LogCapture capture;
    EXPECT_FALSE(anim->Play("Missing"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Missing"));
}

TEST_F(AnimatorFixture, DisabledAnimatorStandsStillAndGameTimeIsScaled) {
    Make(Stage(1.0f, false));
    anim->SetEnabled(false);
    Frames(5, 0.1f);
    EXPECT_FLOAT_EQ(Time(), 0.0f);
    anim->SetEnabled(true);
    world.time().timeScale = 0.5f;
    Frames(4, 0.1f);
    // Four frames of 0.1 s at half scale give 0.2 s of a 1 s state; the five disabled frames
    // before added nothing.
    EXPECT_NEAR(Time(), 0.2f, 1e-5);
    // The speed field and the "Speed" parameter multiply.
    world.time().timeScale = 1;
    anim->speed = 2;
    anim->SetFloat("Speed", 1.5f);
    // 0.2 + 0.1 * 2 * 1.5 = 0.5.
    world.Frame(0.1f);
    EXPECT_NEAR(Time(), 0.5f, 1e-5);
}

TEST_F(AnimatorFixture, HandlerThatSwitchesTheAnimatorOffEndsTheStepsEvents) {
    Make(Stage(1.0f, false));
    auto* second = go->AddComponent<HookLog>();  // every component of the object hears hooks
    log->onHook = [&](const std::string& h) {
        if (h == "EndParticle80") anim->SetEnabled(false);
    };
    // Two seconds would be enough to finish the 1 s state, so the missing "EndParticle100" shows
    // that nothing fires after the switch-off.
    Frames(10, 0.2f);
    EXPECT_EQ(log->hooks, (std::vector<std::string>{"Quarter", "EndParticle80"}));
    // The hook that caused the switch-off still reaches both components; only later hooks are
    // dropped.
    EXPECT_EQ(second->hooks, log->hooks);
    EXPECT_FALSE(anim->enabled());
}

TEST_F(AnimatorFixture, ParametersChooseStatesAndTriggersAreUsedUp) {
    auto c = std::make_shared<AnimatorController>();
    c->AddInt("Pattern", 0);
    c->AddTrigger("Drop");
    c->AddBool("bIsDrop", false);
    c->AddState("Idle", 1, true);
    c->AddState("Pattern0", 1, true);
    c->AddState("Pattern1", 1, true);
    c->AddState("Drop", 0.5f, false).AddEvent(1.0f, "Dropped");
    c->AddState("Fallen", 1, false);
    c->AddTransition("Idle", "Pattern0").When(AnimatorConditionMode::Equals, "Pattern", 0);
    c->AddTransition("Idle", "Pattern1").When(AnimatorConditionMode::Equals, "Pattern", 1);
    c->AddTransition("Pattern0", "Pattern1").When(AnimatorConditionMode::Equals, "Pattern", 1);
    // No source state is set on this transition, and it is taken below while Pattern1 plays,
    // although nothing was added from Pattern1 to Drop.
    c->transitions.insert(c->transitions.begin(), AnimatorTransition{});
    c->transitions.front().to = "Drop";
    c->transitions.front().When(AnimatorConditionMode::If, "Drop");
    // Both ways out of Drop are open at its end once bIsDrop is true; the one listed first wins.
    // With bIsDrop false only the way to Idle is left.
    c->AddTransition("Drop", "Fallen").ExitTime(1.0f).When(AnimatorConditionMode::If, "bIsDrop");
    c->AddTransition("Drop", "Idle").ExitTime(1.0f);
    Make(c);

    // Pattern is 0 from the beginning, so the way from Idle to Pattern0 is open in the very first
    // frame.
    world.Frame(0.1f);
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Pattern0");
    anim->SetInteger("Pattern", 1);
    EXPECT_EQ(anim->GetInteger("Pattern"), 1);
    Frames(3, 0.1f);
    // Entered in the first of the three frames and played on from there, not restarted.
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Pattern1");
    // Three steps of 0.1 s all count, so the frame that enters a state also advances it.
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.3f, 1e-5);

    anim->SetBool("bIsDrop", true);
    anim->SetTrigger("Drop");
    world.Frame(0.1f);
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Drop");
    // GetBool on a trigger reads whether it is still pending.
    EXPECT_FALSE(anim->GetBool("Drop"));  // used up: Drop does not restart itself
    // Drop lasts 0.5 s and got its first 0.1 s in the frame that entered it, so it ends within
    // these five. Its event at 1.0 fires even though the state is left at that same point.
    Frames(5, 0.1f);
    EXPECT_EQ(log->hooks, (std::vector<std::string>{"Dropped"}));
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Fallen");

    LogCapture capture;
    anim->SetFloat("Nope", 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Nope"));
}

TEST_F(AnimatorFixture, ControllerIsSharedAndCurvesMoveTheObject) {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Fade", 1.0f, false)
        .AddCurve(AnimationCurve::Linear(0, 1, 1, 0),
                  [](GameObject& g, float v) { g.transform()->localScale = Vector3(v, v, v); });
    Make(c);
    auto* other = world.CreateGameObject("other");
    auto* anim2 = other->AddComponent<Animator>(c);
    // This controller has no "Speed" parameter, so the speed field alone sets the rate.
    anim2->speed = 0.5f;
    Frames(5, 0.1f);
    // The curve falls from 1 to 0 over the state. At 0.5 it gives 0.5; the half-speed animator is
    // at 0.25 and gets 0.75, so each animator keeps its own time on the shared controller.
    EXPECT_NEAR(go->transform()->localScale.x, 0.5f, 1e-5);
    EXPECT_NEAR(other->transform()->localScale.x, 0.75f, 1e-5);
    Frames(10, 0.1f);
    EXPECT_NEAR(go->transform()->localScale.x, 0.0f, 1e-5);
    // States added later (the vector moves) leave the animators on theirs.
    for (int i = 0; i < 50; ++i) c->AddState("Extra" + std::to_string(i));
    EXPECT_EQ(anim2->GetCurrentAnimatorStateInfo().name, "Fade");
    Frames(2, 0.1f);
    EXPECT_TRUE(anim2->Play("Extra49"));
}

TEST(AnimationCurveTest, HoldsOutsideKeysAndInterpolatesBetween) {
    // Keys are given out of time order on purpose: the results below hold only if the curve sorts
    // them.
    AnimationCurve c({{1, 10}, {0, 0}, {2, 0}});
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 5);
    EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 5);
    EXPECT_FLOAT_EQ(c.Evaluate(3), 0);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
    // Smoothstep, 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(AnimationCurve::EaseInOut(0, 0, 1, 1).Evaluate(0.25f), 0.15625f, 1e-6);
}

}  // namespace
}  // namespace engine
