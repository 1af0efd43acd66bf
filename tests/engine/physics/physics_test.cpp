#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

// Writes "E:other", "S:other", "X:other" for every trigger report it hears.
class Reports : public Component {
public:
    std::vector<std::string> lines;
    std::function<void(const std::string&, Collider*)> react;
    void Note(const char* k, Collider* o) {
        lines.push_back(std::string(k) + ":" + o->gameObject()->name);
        if (react) react(k, o);
    }
    void OnTriggerEnter(Collider* o) override { Note("E", o); }
    void OnTriggerStay(Collider* o) override { Note("S", o); }
    void OnTriggerExit(Collider* o) override { Note("X", o); }
};

using Lines = std::vector<std::string>;

struct PhysicsFixture : ::testing::Test {
    World world{WorldOptions{1, false}};

    template <class C>
    C* Make(const std::string& name, Vector3 at, bool trigger = true) {
        GameObject* go = world.CreateGameObject(name);
        go->transform()->localPosition = at;
        go->AddComponent<Reports>();
        auto* c = go->AddComponent<C>();
        c->isTrigger = trigger;
        return c;
    }
    static Lines& Of(Collider* c) { return c->GetComponent<Reports>()->lines; }
    void Step() { world.Frame(0.02f); }  // one fixed step per frame
};

TEST_F(PhysicsFixture, EnterOnceStayEachStepExitOnceOnBothSides) {
    auto* tip = Make<SphereCollider>("tip", {5, 0, 0});
    tip->radius = 0.2f;
    auto* flame = Make<BoxCollider>("flame", {0, 0, 0});
    Step();
    EXPECT_TRUE(Of(tip).empty());
    tip->transform()->localPosition = {0.6f, 0, 0};  // box half 0.5 + radius 0.2 reaches 0.7
    Step();
    Step();
    Step();
    tip->transform()->localPosition = {0.75f, 0, 0};
    Step();
    Step();
    EXPECT_EQ(Of(tip), (Lines{"E:flame", "S:flame", "S:flame", "X:flame"}));
    EXPECT_EQ(Of(flame), (Lines{"E:tip", "S:tip", "S:tip", "X:tip"}));
}

TEST_F(PhysicsFixture, DisablingDeactivatingOrDestroyingEndsContactWithOneExit) {
    auto* zone = Make<BoxCollider>("zone", {0, 0, 0});
    zone->size = {4, 4, 4};
    auto* a = Make<SphereCollider>("a", {0, 0, 0}, false);  // a solid body in a trigger
    auto* b = Make<CapsuleCollider>("b", {1, 0, 0}, false);
    auto* c = Make<SphereCollider>("c", {-1, 0, 0}, false);
    Step();
    a->SetEnabled(false);
    b->gameObject()->SetActive(false);
    world.Destroy(c->gameObject());
    Step();
    Step();
    // Destruction waits for the end of the frame: c still stays for that frame's step.
    EXPECT_EQ(Of(zone), (Lines{"E:a", "E:b", "E:c", "X:a", "X:b", "S:c", "X:c"}));
    EXPECT_EQ(Of(a), (Lines{"E:zone", "X:zone"}));
    EXPECT_EQ(Of(b), (Lines{"E:zone", "X:zone"}));
    // Switched back on inside, it enters again.
    a->SetEnabled(true);
    Step();
    EXPECT_EQ(Of(a).back(), "E:zone");
    EXPECT_EQ(world.GetService<PhysicsWorld>()->ContactCount(), 1);
}

TEST_F(PhysicsFixture, ReportHandlerThatSwitchesItsColliderOffGetsNoMoreReports) {
    auto* candle = Make<BoxCollider>("candle", {0, 0, 0});
    auto* tip1 = Make<SphereCollider>("tip1", {0, 0, 0});
    auto* tip2 = Make<SphereCollider>("tip2", {0.1f, 0, 0});
    // A stay that lights switches the candle off in the middle of the step.
    candle->GetComponent<Reports>()->react = [&](const std::string& k, Collider*) {
        if (k == "S") candle->SetEnabled(false);
    };
    Step();
    Step();
    Step();
    EXPECT_EQ(Of(candle), (Lines{"E:tip1", "E:tip2", "S:tip1", "X:tip1", "X:tip2"}));
    EXPECT_EQ(Of(tip2), (Lines{"E:candle", "E:tip1", "X:candle", "S:tip1", "S:tip1"}));
    EXPECT_EQ(Of(tip1).size(), 6u);
}

TEST_F(PhysicsFixture, NonTriggersSameBodyAndIgnoredLayersDoNotReport) {
    auto* solid1 = Make<SphereCollider>("s1", {0, 0, 0}, false);
    auto* solid2 = Make<SphereCollider>("s2", {0.1f, 0, 0}, false);
    // A child trigger under the same rigidbody is part of the body.
    auto* body = Make<BoxCollider>("body", {10, 0, 0}, false);
    body->gameObject()->AddComponent<Rigidbody>();
    GameObject* child = world.CreateGameObject("child", body->transform());
    child->AddComponent<Reports>();
    child->AddComponent<SphereCollider>()->isTrigger = true;
    // Layers 8 and 9 ignore each other.
    auto* l8 = Make<SphereCollider>("l8", {20, 0, 0});
    auto* l9 = Make<SphereCollider>("l9", {20, 0, 0});
    l8->gameObject()->layer = 8;
    l9->gameObject()->layer = 9;
    PhysicsWorld::Install(world).IgnoreLayerCollision(8, 9);
    Step();
    EXPECT_TRUE(Of(solid1).empty());
    EXPECT_TRUE(Of(solid2).empty());
    EXPECT_TRUE(Of(body).empty());
    EXPECT_TRUE(Of(l8).empty());
    PhysicsWorld::Install(world).IgnoreLayerCollision(8, 9, false);
    Step();
    EXPECT_EQ(Of(l8), (Lines{"E:l9"}));
}

TEST_F(PhysicsFixture, ShapePairsOverlapByTheirTrueShape) {
    struct Case {
        const char* what;
        Vector3 at;
        bool touch;
    };
    // A 2×0.2×1 box turned 45° against a sphere of radius 0.5, and a capsule along y against
    // the same box.
    auto* box = Make<BoxCollider>("box", {0, 0, 0});
    box->size = {2, 0.2f, 1};
    box->transform()->localRotation = Quaternion::Euler(0, 0, 45);
    auto* ball = Make<SphereCollider>("ball", {0, 0, 0});
    auto* pill = Make<CapsuleCollider>("pill", {0, 0, 0});
    pill->radius = 0.1f;
    pill->height = 1;
    const Case cases[] = {
        {"on the diagonal", {0.9f, 0.9f, 0}, true},                 // along the box's length
        {"off the corner of the bounds", {0.8f, -0.8f, 0}, false},  // across its thin side
        {"beside the thin side", {0.4f, -0.4f, 0}, true},
    };
    for (auto& c : cases) {
        ball->transform()->localPosition = c.at;
        EXPECT_EQ(PhysicsWorld::Overlaps(*box, *ball), c.touch) << c.what;
    }
    pill->transform()->localPosition = {1.2f, 0, 0};  // its segment passes right of the box
    EXPECT_FALSE(PhysicsWorld::Overlaps(*box, *pill));
    pill->transform()->localPosition = {0.7f, 0.4f, 0};
    EXPECT_TRUE(PhysicsWorld::Overlaps(*box, *pill));
    pill->transform()->localPosition = {0.3f, 0.0f, 0};
    EXPECT_TRUE(PhysicsWorld::Overlaps(*pill, *ball));
    auto* box2 = Make<BoxCollider>("box2", {1.6f, 0, 0});
    EXPECT_FALSE(PhysicsWorld::Overlaps(*box, *box2));  // bounds touch, the boxes do not
    box2->transform()->localPosition = {1.0f, 0.8f, 0};
    EXPECT_TRUE(PhysicsWorld::Overlaps(*box, *box2));
}

TEST_F(PhysicsFixture, CameraRayHitsTheNearestColliderOnTheMask) {
    GameObject* camObj = world.CreateGameObject("camera");
    camObj->transform()->localPosition = {0, 0, -10};
    auto* cam = camObj->AddComponent<Camera>();
    // Layers past the built-in ones are the game's: it numbers them, the engine names none.
    const int sparkler = 8, field = 9;
    EXPECT_EQ(LayerMask::GetMask("Default", "UI"), 1 | (1 << 5));
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(5), "UI");
    EXPECT_EQ(LayerMask::LayerToName(field), "");

    auto* stick = Make<CapsuleCollider>("stick", {1, 2, 0}, false);
    stick->gameObject()->layer = sparkler;
    auto* ground = Make<BoxCollider>("field", {0, 0, 5}, false);
    ground->size = {20, 20, 0.1f};
    ground->gameObject()->layer = field;

    Vector3 screen = cam->WorldToScreenPoint({1, 2.5f, 0});
    Ray ray = cam->ScreenPointToRay(screen);
    World::Scope scope(world);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, 1 << sparkler));
    EXPECT_EQ(hit.gameObject(), stick->gameObject());
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3);  // the front of the capsule, radius 0.5
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, 1 << field));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.distance, 14.65f, 1e-3);  // from the near plane at z = -9.7
    EXPECT_NEAR(hit.point.x, 1, 1e-3);
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 10, 1 << field));  // too short
    EXPECT_EQ(Physics::RaycastAll(ray, 100, ~0).size(), 2u);
    // A point beside the stick misses it; the default mask skips "Ignore Raycast".
    ray = cam->ScreenPointToRay(cam->WorldToScreenPoint({3, 2, 0}));
    EXPECT_FALSE(Physics::Raycast(ray, hit, 100, 1 << sparkler));
    ground->gameObject()->layer = LayerMask::NameToLayer("Ignore Raycast");
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    // Sphere from inside: distance 0.
    auto* bubble = Make<SphereCollider>("bubble", {3, 2, -10});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, bubble);
    EXPECT_EQ(hit.distance, 0);
}

}  // namespace
}  // namespace engine
