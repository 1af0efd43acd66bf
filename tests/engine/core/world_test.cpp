// Objects, components, scenes and the order of one frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Points at the running fixture's list, and is null between tests so that nothing is written to a
// list that is gone.
std::vector<std::string>* gCalls = nullptr;

// Records every lifecycle call it gets, prefixed with its own label.
class Recorder : public Component {
public:
    std::string label = "r";
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void FixedUpdate() override { Say("FixedUpdate"); }
    void LateUpdate() override { Say("LateUpdate"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
    void Say(const char* what) {
        // The fixture's world is destroyed after TearDown has cleared the pointer, so a component
        // may still be called then.
        if (gCalls) gCalls->push_back(label + "." + what);
    }
};

class Marker : public Component {};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    std::vector<std::string> calls;
    // Declared after calls and therefore destroyed before it.
    World world;
};

TEST_F(WorldTest, LifecycleCallsComeInOrder) {
    GameObject* go = world.CreateGameObject("a");
    go->AddComponent<Recorder>();
    // Both calls happen inside AddComponent; Start waits for the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    calls.clear();

    world.Frame(0.02f);  // fixed steps run before Start, so a new component's first is next frame
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    calls.clear();
    world.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    calls.clear();

    go->SetActive(false);
    // An inactive object gets no updates: the frame adds nothing to the OnDisable.
    world.Frame(0.02f);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
    calls.clear();

    go->SetActive(true);
    Ref<GameObject> ref = go;
    world.Destroy(go);
    EXPECT_TRUE(ref);  // destruction waits for the end of the frame
    world.Frame(0.02f);
    // Only the first and last calls are checked, because the frame in which the object dies still
    // runs its usual calls in between.
    EXPECT_EQ(calls.front(), "r.OnEnable");
    EXPECT_EQ(calls.back(), "r.OnDestroy");
    EXPECT_EQ(world.Find("a"), nullptr);
}

TEST_F(WorldTest, FixedStepsFollowGameTime) {
    world.CreateGameObject("a")->AddComponent<Recorder>();
    // A step of zero length runs Start without adding to the time saved up for fixed steps.
    world.Frame(0.0f);  // starts it
    calls.clear();
    auto fixedCount = [&] { return std::count(calls.begin(), calls.end(), "r.FixedUpdate"); };
    // Fixed steps are 0.02 s long: 0.05 s holds two of them and leaves 0.01 s.
    world.Frame(0.05f);  // two steps, 0.01 s carried over
    EXPECT_EQ(fixedCount(), 2);
    world.Frame(0.01f);  // the carry completes a third
    EXPECT_EQ(fixedCount(), 3);

    world.time().timeScale = 0.5f;
    calls.clear();
    world.Frame(0.04f);  // 0.02 s of game time
    // Fixed steps use scaled time, so 0.04 s at half scale makes one step, not two.
    EXPECT_EQ(fixedCount(), 1);
    EXPECT_NEAR(world.time().deltaTime, 0.02f, 1e-6);
    EXPECT_NEAR(world.time().unscaledDeltaTime, 0.04f, 1e-6);
}

TEST_F(WorldTest, RefsTestFalseOnceTheTargetIsGone) {
    GameObject* go = world.CreateGameObject("a");
    Ref<Marker> ref = go->AddComponent<Marker>();
    Ref<GameObject> goRef = go;
    ASSERT_TRUE(ref);
    world.Destroy(go);
    // The refs clear themselves when the target is really destroyed, which happens in this frame
    // and not in Destroy.
    world.Frame(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(WorldTest, ScenesReplaceEachOtherAndKeptObjectsSurvive) {
    // Registering only stores the builder; it runs when the scene is loaded.
    world.RegisterScene("one", [](World& w) {
        w.CreateGameObject("inOne")->tag = "T";
        GameObject* kept = w.CreateGameObject("kept");
        kept->AddComponent<Marker>();
        // Parented to the kept object before DontDestroyOnLoad, to see that children move along
        // with it.
        w.CreateGameObject("child", kept->transform());
        w.DontDestroyOnLoad(kept);
    });
    world.RegisterScene("two", [](World& w) { w.CreateGameObject("inTwo")->tag = "T"; });

    world.LoadScene("one");
    EXPECT_EQ(world.ActiveSceneName(), "one");
    EXPECT_NE(world.Find("inOne"), nullptr);

    world.Frame(0.02f);
    world.LoadScene("two");  // outside a frame: at once
    EXPECT_EQ(world.Find("inOne"), nullptr);
    EXPECT_NE(world.Find("inTwo"), nullptr);
    EXPECT_NE(world.Find("kept"), nullptr);
    EXPECT_NE(world.Find("child"), nullptr);               // the whole hierarchy went along
    EXPECT_NE(world.FindObjectOfType<Marker>(), nullptr);  // lookups cover the kept scene
    // Both scenes use the tag "T"; a count of one shows that the first scene's object has left the
    // lookup.
    EXPECT_EQ(world.FindGameObjectsWithTag("T").size(), 1u);
}

TEST_F(WorldTest, LoadInsideAFrameHappensAtItsEnd) {
    world.RegisterScene("one", [](World& w) { w.CreateGameObject("inOne"); });
    world.RegisterScene("two", [](World& w) { w.CreateGameObject("inTwo"); });
    world.LoadScene("one");
    class Loader : public Component {
    public:
        bool sawOldScene = false;
        void Update() override {
            world().LoadScene("two");
            // Asked right after the load call, to show that the old scene stays whole for the rest
            // of the frame.
            sawOldScene = world().Find("inOne") != nullptr;
        }
    };
    GameObject* go = world.CreateGameObject("loader");
    // Without this the loader would go with its scene, and the pointer read after the frame would
    // dangle.
    world.DontDestroyOnLoad(go);
    auto* loader = go->AddComponent<Loader>();
    world.Frame(0.02f);
    EXPECT_TRUE(loader->sawOldScene);
    EXPECT_EQ(world.ActiveSceneName(), "two");
}

TEST_F(WorldTest, UnknownSceneIsLoggedAndTheCurrentOneStays) {
    world.RegisterScene("one", [](World& w) { w.CreateGameObject("inOne"); });
    world.LoadScene("one");
    LogCapture log;
    // The name is checked against the registered scenes before anything is torn down, so a wrong
    // name costs no objects.
    world.LoadScene("nowhere");
    world.Frame(0.02f);
    EXPECT_EQ(world.ActiveSceneName(), "one");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "nowhere"));
}

TEST_F(WorldTest, DelayedDestroyCountsGameTime) {
    GameObject* go = world.CreateGameObject("a");
    world.time().timeScale = 0.5f;
    world.Destroy(go, 1.0f);
    // At half scale each frame adds 0.01 s of game time, so the 1 s delay runs out in the 100th
    // frame.
    for (int i = 0; i < 99; ++i) world.Frame(0.02f);  // 0.99 s of game time
    EXPECT_NE(world.Find("a"), nullptr);
    world.Frame(0.02f);
    EXPECT_EQ(world.Find("a"), nullptr);
}

TEST_F(WorldTest, HooksRunInTheirPhase) {
    std::vector<std::string> order;
    world.AddHook(Phase::FrameStart, [&](float) { order.push_back("FrameStart"); });
    world.AddHook(Phase::FixedStep, [&](float) { order.push_back("FixedStep"); });
    world.AddHook(Phase::Animate, [&](float) { order.push_back("Animate"); });
    world.AddHook(Phase::Render, [&](float) { order.push_back("Render"); });
    // AddHook returns an id, which is what RemoveHook needs later.
    const int present = world.AddHook(Phase::Present, [&](float) { order.push_back("Present"); });
    class U : public Component {
    public:
        std::vector<std::string>* order;
        void Update() override { order->push_back("Update"); }
    };
    // The list is set before the first frame because Update writes through the pointer.
    world.CreateGameObject("u")->AddComponent<U>()->order = &order;
    // One fixed step fits into 0.02 s, so "FixedStep" appears exactly once. Animation comes after
    // Update, so it sees what the components changed in the same frame.
    world.Frame(0.02f);
    EXPECT_EQ(order, (std::vector<std::string>{"FrameStart", "FixedStep", "Update", "Animate",
                                               "Render", "Present"}));
    world.RemoveHook(present);
    order.clear();
    world.Frame(0.02f);
    EXPECT_EQ(order.back(), "Render");
}

TEST_F(WorldTest, EachWorldIsCurrentDuringItsOwnFrame) {
    World other;
    class Who : public Component {
    public:
        World* seen = nullptr;
        // World::Current() is read from inside the frame, as game code without a world pointer
        // would do it.
        void Update() override { seen = World::Current(); }
    };
    auto* a = world.CreateGameObject("a")->AddComponent<Who>();
    auto* b = other.CreateGameObject("b")->AddComponent<Who>();
    world.Frame(0.02f);
    other.Frame(0.02f);
    EXPECT_EQ(a->seen, &world);
    EXPECT_EQ(b->seen, &other);
}

TEST(WorldCurrent, ADestroyedWorldIsNeverLeftCurrent) {
    auto first = std::make_unique<World>();
    // Kept only to compare addresses; it is not dereferenced after the reset.
    const World* gone = first.get();
    first.reset();
    EXPECT_NE(World::Current(), gone);
}

TEST_F(WorldTest, ChildrenFollowTheirParentsTransform) {
    GameObject* parent = world.CreateGameObject("p");
    GameObject* child = world.CreateGameObject("c", parent->transform());
    child->transform()->localPosition = {1, 0, 0};
    parent->transform()->SetPosition({0, 2, 0});
    // The parent moved after the child's local position was set, so the world position has to be
    // worked out from both: (1, 0) + (0, 2) = (1, 2).
    Vector3 p = child->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 2);
    parent->SetActive(false);
    // The child's own flag stays set, so it would be active again together with its parent.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
}

}  // namespace
}  // namespace engine
