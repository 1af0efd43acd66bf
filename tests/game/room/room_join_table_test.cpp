// Three screens of the room scene against a real server on loopback: a third player joins while
// a sparkler burns, at every stage, for slow, plain and fast looks and with a screen in slow
// play. On every screen the burn ends and the respawn follows, and every screen agrees with the
// owner on the sparkler's state, look, mesh and material within a second of each change.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "game/rooms/sample_scene.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/candle_manager.h"
#include "game/sparkler/look_rules.h"
#include "game/sparkler/sparkler_controller.h"
#include "game/sparkler/sparkler_particle_info.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "game/weather/data/weather_entity.h"
#include "net/client/network_room_client.h"
#include "net/client/network_view.h"
#include "net/server/server.h"
#include "scenes/room/room_scene.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace game::test {
namespace {

constexpr float DT = 0.1f;
// How long any screen may disagree with the owner about its sparkler.
constexpr float AGREE_WITHIN = 1.0f;

struct Screen {
    explicit Screen(uint64_t seed)
        : world(engine::WorldOptions{.seed = seed, .randomSeed = false}) {}
    engine::World world;
    std::shared_ptr<net::NetworkRoomClient> client;

    SparklerController* Own() {
        for (auto* s : world.FindObjectsOfType<SparklerController>())
            if (s->IsMine()) return s;
        return nullptr;
    }
    SparklerController* InstanceOf(int32_t viewId) {
        for (auto* s : world.FindObjectsOfType<SparklerController>(true))
            if (s->networkView && s->networkView->ViewID() == viewId) return s;
        return nullptr;
    }
    SparklerRandomParamData* Table() { return SparklerRandomParamData::Find(world); }
};

// What a screen shows of one sparkler, in terms every screen can compare.
struct Seen {
    int state = -1, look = -1, mesh = -1;
    std::string material;
    bool operator==(const Seen&) const = default;
};

Seen SeenOn(Screen& screen, const SparklerController& s) {
    Seen seen{s.CurrentState(), s.ColorIndex(), -1, ""};
    if (auto* table = screen.Table())
        for (size_t i = 0; i < table->Mesh_.size(); ++i)
            if (table->Mesh_[i] == s.ModelMesh()) seen.mesh = static_cast<int>(i);
    // A screen that fades the stick works on its own instance of the material.
    if (auto m = s.ModelSharedMaterial())
        seen.material = m->name.substr(0, m->name.find(" (Instance)"));
    return seen;
}

std::string Describe(const Seen& s) {
    return "state " + std::to_string(s.state) + ", look " + std::to_string(s.look) + ", mesh " +
           std::to_string(s.mesh) + ", material \"" + s.material + "\"";
}

struct JoinCase {
    const char* name;
    int look;        // its last digit sets the speed: 0 is 0.5, 5 is 1.0, 9 is 1.4
    int stage;       // the stage during which the third player joins
    float slowPlay;  // the second screen's time scale
};

class RoomScreens : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        server_ = std::make_unique<net::Server>();
        port_ = server_->Start("127.0.0.1", 0);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        screens_.clear();
        server_->Stop();
    }

    // A screen that opens the room scene: it connects and enters the development room.
    Screen& Enter(const std::function<void(Screen&)>& beforeJoin = {}) {
        auto& s = *screens_.emplace_back(std::make_unique<Screen>(screens_.size() + 11));
        engine::World::Scope scope(s.world);
        s.client = std::make_shared<net::NetworkRoomClient>(
            s.world, net::RoomClientSettings{"127.0.0.1", port_, 0});
        net::InstallRoomClient(s.world, s.client);
        scenes::RegisterRoomScene(s.world);
        for (const char* name : {"30_Result", "10_Title"})
            s.world.RegisterScene(name, [](engine::World& w) { w.CreateGameObject("content"); });
        s.world.LoadScene(std::string(game::SceneNames::Room));
        if (beforeJoin) beforeJoin(s);
        EXPECT_TRUE(Pump([&] { return s.Own() && s.Own()->ColorIndex() >= 0; }));
        // Long runs draw nothing.
        if (auto* camera = engine::Camera::main()) camera->cullingMask = 0;
        for (auto* canvas : s.world.FindObjectsOfType<engine::ui::Canvas>())
            canvas->SetEnabled(false);
        return s;
    }

    // Zero-length frames until `done`: messages are delivered, game time stands still.
    template <class F>
    bool Pump(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& s : screens_) s->world.Frame(0);
            if (done()) return true;
            std::this_thread::yield();
        }
        return done();
    }

    // One fixed frame on every screen, then the agreement check: every screen's view of the
    // owner's sparkler matches the owner's own within AGREE_WITHIN seconds.
    void Frame(Screen& owner, int32_t viewId) {
        for (auto& s : screens_) s->world.Frame(DT);
        // Messages of this frame reach the others before the next one, as over a real network.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        for (auto& s : screens_) s->world.Frame(0);
        const Seen truth = SeenOn(owner, *owner.Own());
        for (size_t i = 0; i < screens_.size(); ++i) {
            Screen& s = *screens_[i];
            if (&s == &owner) continue;
            SparklerController* copy = s.InstanceOf(viewId);
            if (!copy) continue;
            const Seen seen = SeenOn(s, *copy);
            if (seen == truth) {
                disagreeSince_[i] = -1;
                continue;
            }
            if (disagreeSince_[i] < 0) disagreeSince_[i] = now_;
            if (now_ - disagreeSince_[i] > AGREE_WITHIN)
                ADD_FAILURE() << "screen " << i << " has shown " << Describe(seen)
                              << " for over a second; the owner shows " << Describe(truth)
                              << " (at " << now_ << " s)";
            if (now_ - disagreeSince_[i] > AGREE_WITHIN)
                disagreeSince_[i] = now_;  // one report a second
        }
        now_ += DT;
    }

    std::unique_ptr<net::Server> server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Screen>> screens_;
    std::vector<float> disagreeSince_ = std::vector<float>(3, -1);
    float now_ = 0;
};

class RoomJoinTable : public RoomScreens, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(RoomJoinTable, EveryScreenEndsTheBurnRespawnsAndAgrees) {
    const JoinCase c = GetParam();
    Screen& a = Enter();
    Screen& b = Enter();
    ASSERT_TRUE(Pump([&] {
        return b.InstanceOf(a.Own()->networkView->ViewID()) &&
               a.InstanceOf(b.Own()->networkView->ViewID());
    }));
    SparklerController* own = a.Own();
    const int32_t id = own->networkView->ViewID();
    // The owner's look for this case, told to the others like a respawn's.
    own->SparklerNetworkInfo_.SparklerRandomInfo_->ColorIndex = c.look;
    own->SetModelMesh(a.Table()->GetMeshOfLook(c.look));
    own->SendRPCMaterialColor(own->MaterialID, c.look, false);
    ASSERT_TRUE(Pump([&] { return b.InstanceOf(id)->ColorIndex() == c.look; }));
    b.world.time().timeScale = c.slowPlay;

    own->Fire();
    ASSERT_EQ(own->CurrentState(), STATE1_BOTAN);
    // Join late in the stage, where a restart at the model's time lands past the hand-over.
    const float speed = LookAnimationSpeed(c.look, c.stage - 1, "");
    const float stageSeconds = scenes::StageLength(c.stage - 1) / speed;
    for (int i = 0; i < 2000 && own->CurrentState() != c.stage; ++i) Frame(a, id);
    ASSERT_EQ(own->CurrentState(), c.stage);
    for (float t = 0; t < stageSeconds * 0.7f && own->CurrentState() == c.stage; t += DT)
        Frame(a, id);
    ASSERT_EQ(own->CurrentState(), c.stage) << "the join comes before the hand-over";

    Screen& joiner = Enter();
    ASSERT_TRUE(Pump(
        [&] { return joiner.InstanceOf(id) && joiner.InstanceOf(id)->CurrentState() == c.stage; }));
    EXPECT_EQ(own->CurrentState(), c.stage) << "the join does not move the owner's sparkler";

    // On to the end and the fresh sparkler on every screen.
    std::vector<bool> ended(3, false), respawned(3, false);
    const float limit =
        150;  // the slowest burn takes 94 s, the slow-play screen's end and respawn 12 s more
    for (float t = 0; t < limit; t += DT) {
        Frame(a, id);
        for (size_t i = 0; i < screens_.size(); ++i) {
            SparklerController* s = screens_[i]->InstanceOf(id);
            if (s->BurnOver()) ended[i] = true;
            if (ended[i] && !s->BurnOver() && s->CurrentState() == STATE0_NONE) respawned[i] = true;
        }
        if (respawned[0] && respawned[1] && respawned[2]) break;
    }
    for (size_t i = 0; i < screens_.size(); ++i) {
        EXPECT_TRUE(ended[i]) << "screen " << i << " never ended the burn";
        EXPECT_TRUE(respawned[i]) << "screen " << i << " never showed the fresh sparkler";
    }
    // A second more: the fresh sparkler waits unlit on every screen with the owner's new look.
    for (float t = 0; t < AGREE_WITHIN + DT; t += DT) Frame(a, id);
    const Seen truth = SeenOn(a, *own);
    EXPECT_EQ(truth.state, STATE0_NONE);
    for (Screen* s : {&b, &joiner})
        EXPECT_EQ(SeenOn(*s, *s->InstanceOf(id)), truth)
            << Describe(SeenOn(*s, *s->InstanceOf(id)));
}

TEST_F(RoomScreens, ArrivingPlayersTakeFreePlacesInTheRow) {
    Screen& a = Enter();
    Screen& b = Enter();
    Screen& c = Enter();
    ASSERT_TRUE(Pump([&] { return c.world.FindObjectsOfType<SparklerController>().size() == 3; }));
    std::vector<float> xs;
    for (Screen* s : {&a, &b, &c}) {
        const engine::Vector3 p = s->Own()->transform()->position();
        EXPECT_FLOAT_EQ(p.y, scenes::RoomLayout::SPAWN.y) << "the spawn height stays";
        EXPECT_GT(std::fabs(p.x - scenes::RoomLayout::CANDLE.x), 0.5f) << "clear of the candle";
        for (float x : xs) EXPECT_GT(std::fabs(p.x - x), 1.0f) << "a name plate's width apart";
        xs.push_back(p.x);
        // Every screen brings the sparkler back to its owner's place.
        for (Screen* viewer : {&a, &b, &c})
            EXPECT_FLOAT_EQ(viewer->InstanceOf(s->Own()->networkView->ViewID())->SpawnPosition.x,
                            p.x);
    }
}

TEST_F(RoomScreens, TheCandleStaysColdForAPlayerWhoEntersWhileAnotherBurns) {
    Screen& a = Enter();
    a.Own()->Fire();
    for (int i = 0; i < 10; ++i) Frame(a, a.Own()->networkView->ViewID());
    Screen& b = Enter();
    auto* candle = b.world.FindObjectOfType<CandleManager>();
    ASSERT_NE(candle, nullptr);
    for (float t = 0; t < CandleManager::ARM_DELAY + 2; t += DT) {
        Frame(a, a.Own()->networkView->ViewID());
        ASSERT_FALSE(candle->BoxCollider_->enabled()) << "armed at " << t << " s while not offered";
    }
}

TEST_F(RoomScreens, AJoinDuringTheFadeOutAfterADropRelightsNothing) {
    Screen& a = Enter();
    Screen& b = Enter();
    SparklerController* own = a.Own();
    const int32_t id = own->networkView->ViewID();
    ASSERT_TRUE(Pump([&] { return b.InstanceOf(id) != nullptr; }));
    own->Fire();
    for (int i = 0; i < 20; ++i) Frame(a, id);
    engine::Vector3 p = own->transform()->position();
    own->transform()->SetPosition({p.x, -2, p.z});  // below the drop line
    for (int i = 0; i < 100 && !(own->BurnOver() && b.InstanceOf(id)->BurnOver()); ++i)
        Frame(a, id);
    ASSERT_TRUE(own->BurnOver());
    ASSERT_TRUE(b.InstanceOf(id)->BurnOver());

    Screen& c = Enter();
    ASSERT_TRUE(Pump([&] { return c.InstanceOf(id) != nullptr; }));
    for (Screen* s : {&a, &b}) {
        SparklerController* seen = s->InstanceOf(id);
        EXPECT_FALSE(seen->CenterSparkler->isPlaying()) << "the gone ball stays gone";
        EXPECT_FALSE(seen->SparklerSound_->isPlaying()) << "no crackle with the stick gone";
        EXPECT_FLOAT_EQ(seen->ModelAlpha(), SparklerController::ALPHA_GONE)
            << (s == &a ? "owner" : "copy") << " state " << seen->CurrentState();
    }
    // One respawn follows, not two.
    for (float t = 0; t < 6; t += DT) Frame(a, id);
    EXPECT_EQ(own->RepopNum, 1);
    EXPECT_EQ(own->CurrentState(), STATE0_NONE);
}

WeatherEntity Record(const char* icon, float temp) {
    WeatherEntity r;
    r.weather.push_back({"", icon});
    r.main.temp = temp;
    r.main.humidity = 70;
    r.name = "Tokyo";
    return r;
}

// As the loader delivers a record.
void Deliver(Screen& s, const WeatherEntity& r) {
    GameInstance* gi = GameInstance::Instance(s.world);
    gi->WeatherRecord = std::make_shared<const WeatherEntity>(r);
    ++gi->WeatherRecordCount;
    gi->GetWeatherInfo(r);
}

TEST_F(RoomScreens, OneRoomOneWeatherTheCreatorsUntilAFreshRecordUpdatesEveryone) {
    Screen& a = Enter([](Screen& s) { Deliver(s, Record("01n", 18)); });
    Screen& b = Enter([](Screen& s) { Deliver(s, Record("10n", 9)); });
    auto shows = [](Screen& s) {
        GameInstance* gi = GameInstance::Instance(s.world);
        return gi->Temperature + " " + std::to_string(gi->WeatherID);
    };
    ASSERT_TRUE(Pump([&] { return shows(b) == "18℃ 0"; }))
        << "the joiner shows the room's weather, not " << shows(b);
    EXPECT_EQ(shows(a), "18℃ 0");
    auto* rain = b.world.FindObjectOfType<SampleScene>()->RainSound_.get();
    EXPECT_FALSE(rain->isPlaying()) << "a clear room has no rain";

    // A fresh record on any screen is news for the whole room, rain included.
    Deliver(a, Record("09d", 12));
    ASSERT_TRUE(Pump([&] { return shows(b) == "12℃ 2"; })) << shows(b);
    EXPECT_EQ(shows(a), "12℃ 2");
    EXPECT_TRUE(rain->isPlaying());
    Screen& c = Enter([](Screen& s) { Deliver(s, Record("03d", 30)); });
    ASSERT_TRUE(Pump([&] { return shows(c) == "12℃ 2"; })) << shows(c);
}

const JoinCase kCases[] = {
    {"SlowLookStage1", 10, 1, 1},    {"SlowLookStage2", 10, 2, 1},
    {"SlowLookStage3", 10, 3, 1},    {"SlowLookStage4", 10, 4, 1},
    {"PlainLookStage1", 15, 1, 1},   {"PlainLookStage2", 15, 2, 1},
    {"PlainLookStage3", 15, 3, 1},   {"PlainLookStage4", 15, 4, 1},
    {"FastLookStage1", 19, 1, 1},    {"FastLookStage2", 19, 2, 1},
    {"FastLookStage3", 19, 3, 1},    {"FastLookStage4", 19, 4, 1},
    {"SlowPlayStage1", 15, 1, 0.3f}, {"SlowPlayStage2", 15, 2, 0.3f},
    {"SlowPlayStage3", 15, 3, 0.3f}, {"SlowPlayStage4", 15, 4, 0.3f},
};

INSTANTIATE_TEST_SUITE_P(Joins, RoomJoinTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JoinCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace game::test
