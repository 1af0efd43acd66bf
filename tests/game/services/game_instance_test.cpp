/*
 * Checks the identity string held in a GameInstance and the rule that one singleton per world
 * survives when scenes bring further copies. The identity tests write a tag and compare what the
 * four getters cut out of it. The lookup tests go through the static Instance(), which finds its
 * object in the world that a World::Scope has made current, so the scope must come before the
 * call. The scene tests register builder lambdas, load a scene, run a frame and then look at which
 * copy is left.
 */
#include "game/services/game_instance.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/scene_singleton.h"

namespace game {
namespace {

using engine::GameObject;
using engine::World;

// Sets the tag before adding the component, so whatever the component does on being added already
// finds a tagged object. The world owns the object; the pointer returned is only borrowed.
GameInstance* AddGameInstance(World& world, const std::string& name = "GameInstance") {
    GameObject* go = world.CreateGameObject(name);
    go->tag = GameInstance::TAG;
    return go->AddComponent<GameInstance>();
}

struct IdentityCase {
    const char* tag;
    const char* name;
    // The part before "/" without its "#" marks. The first "#" becomes a space when Latin words
    // meet, so "A#B#C/n" gives "A BC", while "陽気な#Reveler/n" joins with no space.
    const char* joined;
    const char* first;
    const char* second;
};

TEST(GameInstanceIdentity, SplitsTheIdentityString) {
    const IdentityCase cases[] = {
        {"騒がしい#祭人/はなこ", "はなこ", "騒がしい祭人", "騒がしい", "祭人"},
        {"", "", "", "", ""},
        {"騒がしい祭人", "", "騒がしい祭人", "騒がしい祭人", ""},  // the default: no "/", no "#"
        {"A#B/", "", "A B", "A", "B"},                             // empty name
        {"A#B/x/y", "x", "A B", "A", "B"},                         // name stops at the next "/"
        {"A#B#C/n", "n", "A BC", "A", "B"},                        // second stops at the next "#"
        {"Noisy#Reveler/Yomi", "Yomi", "Noisy Reveler", "Noisy",
         "Reveler"},  // Latin words: a space
        {"陽気な#Reveler/n", "n", "陽気なReveler", "陽気な", "Reveler"},
        {"/n", "n", "", "", ""},
        {"A/n#m", "n#m", "A", "A", ""},  // "#" after "/" is the name's
        {"#/", "", "", "", ""},
    };
    World world;
    auto* gi = AddGameInstance(world);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // One instance serves all rows, so a getter that kept a result from the row before would
        // fail here.
        gi->PlayerNameTag = c.tag;
        EXPECT_EQ(gi->GetPlayerName(), c.name);
        EXPECT_EQ(gi->GetPlayerNameTag(), c.joined);
        EXPECT_EQ(gi->GetPlayerNameTagFirst(), c.first);
        EXPECT_EQ(gi->GetPlayerNameTagSecond(), c.second);
    }
}

TEST(GameInstanceIdentity, SetPlayerNameTagWritesTheSingleInstance) {
    World world;
    // SetPlayerNameTag is static and is given no world, so the scope tells it where to look for
    // the instance.
    World::Scope scope(world);
    auto* gi = AddGameInstance(world);
    GameInstance::SetPlayerNameTag("陽気な#花火師/ゆき");
    EXPECT_EQ(gi->PlayerNameTag, "陽気な#花火師/ゆき");
    EXPECT_EQ(gi->GetPlayerName(), "ゆき");
}

TEST(GameInstanceLookup, MissingInstanceIsLoggedAndNull) {
    engine::Log::SetEcho(false);
    // The capture has to exist before the lookup, or the line it logs would be missed.
    engine::LogCapture cap;
    World world;
    World::Scope scope(world);
    EXPECT_EQ(GameInstance::Instance(), nullptr);
    EXPECT_TRUE(cap.Contains("Null GameInstance"));
    GameInstance::SetPlayerNameTag("x");  // nothing to write to: logged, no crash
}

TEST(GameInstanceLookup, EachWorldFindsItsOwn) {
    World a, b;
    GameInstance* ga;
    GameInstance* gb;
    {
        World::Scope scope(a);
        ga = AddGameInstance(a);
        EXPECT_EQ(GameInstance::Instance(), ga);
    }
    {
        World::Scope scope(b);
        gb = AddGameInstance(b);
        EXPECT_EQ(GameInstance::Instance(), gb);
    }
    // Both worlds are still alive and b was used last. Getting ga back shows that the lookup
    // follows the scope and not the latest instance added.
    World::Scope scope(a);
    EXPECT_EQ(GameInstance::Instance(), ga);
}

TEST(GameInstanceKeepOne, SecondSceneCopyRemovesItselfAndValuesSurvive) {
    World world;
    world.RegisterScene("10_Title", [](World& w) { AddGameInstance(w); });
    world.RegisterScene("Room", [](World& w) {
        // A name of its own lets the test ask later whether this very object is gone.
        auto* copy = AddGameInstance(w, "GameInstance (room copy)");
        // If the wrong copy survived, this value would show up in place of the player's tag.
        copy->PlayerNameTag = "room default";
        // Found again at the end to prove that the room was really built; otherwise a scene that
        // never loaded would also leave just one instance.
        w.CreateGameObject("Floor");
    });
    // Switched on by hand so that the false read after the first frame must be a change made by
    // loading or running the title scene, not a default.
    world.input().multiTouchEnabled = true;
    world.LoadScene("10_Title");
    world.Frame(0.01f);
    EXPECT_FALSE(world.input().multiTouchEnabled);

    World::Scope scope(world);
    GameInstance* first = GameInstance::Instance();
    ASSERT_NE(first, nullptr);
    first->PlayerNameTag = "騒がしい#祭人/はなこ";
    first->JoinRoomName = "花火の部屋";
    // Comparing pointers alone would also accept a new object at the old address, so a Ref taken
    // before the scene change is checked too.
    engine::Ref<GameInstance> firstRef(first);

    world.LoadScene("Room");
    world.Frame(0.01f);

    auto all = world.FindObjectsOfType<GameInstance>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(firstRef);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[0]->gameObject()->scene(), world.PersistentScene());
    EXPECT_EQ(all[0]->PlayerNameTag, "騒がしい#祭人/はなこ");
    EXPECT_EQ(all[0]->JoinRoomName, "花火の部屋");
    // The copy's whole object goes, whereas the plain SceneSingleton below takes only its
    // component away.
    EXPECT_EQ(world.Find("GameInstance (room copy)"), nullptr);
    EXPECT_NE(world.Find("Floor"), nullptr);
    EXPECT_EQ(GameInstance::Instance(), first);
}

// A singleton with a partner component on the same object, to see that only it goes.
class Registry : public SceneSingleton<Registry> {};
class Partner : public engine::Component {};

TEST(SceneSingleton, LaterCopyRemovesOnlyItselfAndTheFirstSurvives) {
    World world;
    world.RegisterScene("One",
                        [](World& w) { w.CreateGameObject("first")->AddComponent<Registry>(); });
    world.RegisterScene("Two", [](World& w) {
        GameObject* go = w.CreateGameObject("second");
        go->AddComponent<Registry>();
        // Shares the object with the second Registry, so it would vanish too if the duplicate
        // removed its object instead of itself.
        go->AddComponent<Partner>();
    });
    world.LoadScene("One");
    World::Scope scope(world);
    Registry* first = Registry::Instance();
    ASSERT_NE(first, nullptr);
    // No frame has run since the load, so the move to the persistent scene is already done when
    // LoadScene returns.
    EXPECT_EQ(first->gameObject()->scene(), world.PersistentScene());

    world.LoadScene("Two");
    world.Frame(0.01f);
    GameObject* second = world.Find("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<Registry>(), nullptr);
    EXPECT_NE(second->GetComponent<Partner>(), nullptr);
    EXPECT_EQ(world.FindObjectsOfType<Registry>().size(), 1u);
    EXPECT_EQ(Registry::Instance(), first);
}

TEST(SceneSingleton, NextCopyTakesOverOnceTheInstanceIsGone) {
    World world;
    World::Scope scope(world);
    Registry* first = world.CreateGameObject("first")->AddComponent<Registry>();
    EXPECT_EQ(Registry::Instance(), first);
    world.Destroy(first->gameObject());
    // Lets the destruction finish before the next copy is added; a copy that still met the old
    // instance would count as the later one.
    world.Frame(0.01f);
    Registry* next = world.CreateGameObject("next")->AddComponent<Registry>();
    // Gives a wrongly requested removal of the new copy time to happen before the checks.
    world.Frame(0.01f);
    EXPECT_EQ(Registry::Instance(), next);
    EXPECT_NE(next->GetComponent<Registry>(), nullptr);
}

TEST(SceneSingleton, MissingInstanceNamesTheType) {
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    World world;
    World::Scope scope(world);
    // The expected message starts with the class name, so each singleton type reports itself and
    // not a common base.
    EXPECT_EQ(Registry::Instance(), nullptr);
    EXPECT_TRUE(
        cap.Contains(engine::LogLevel::Error, "Registryを持つオブジェクトがシーンにありません"));
}

}  // namespace
}  // namespace game
