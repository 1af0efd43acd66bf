/*
 * SetUp gives a test a running server on a port the system picks and an empty settings folder.
 * StartWorld then builds a world over both, loads the title scene and steps two frames. Worlds
 * started later in the same test reuse the folder and the port, so one run can see what an earlier
 * run stored there. Frame and Until move game time in steps of DT, and Until also polls the
 * clients in others. The lookups search the current world at each call, so StartWorld has to come
 * first and their pointers must not be kept across StopWorld.
 */
#pragma once
// The title scene in a world of its own, with a real room server on loopback, the real
// settings file in a temporary folder, and other players as plain protocol clients.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/render_texture.h"
#include "engine/ui/ui.h"
#include "game/rooms/lobby/connect_lobby.h"
#include "game/rooms/lobby/room_list_entry.h"
#include "game/rooms/lobby/room_select_manager.h"
#include "game/rooms/lobby/select_city_manager.h"
#include "game/services/game_instance.h"
#include "game/services/scene_names.h"
#include "game/ui/title/name_tag_manager.h"
#include "game/ui/title/title_ui_manager.h"
#include "net/client/network_room_client.h"
#include "net/server/server.h"
#include "scenes/room/room_scene.h"
#include "scenes/title/title_scene.h"
#include "tests/net/net_test_util.h"
#include "tests/support/frame_driver.h"

namespace game::test {

// Joins the chosen room with its city, as the room scene does.
class JoinChosenRoom : public engine::Component {
public:
    // Leaves without joining when there is no game instance or no room client, so the scene can
    // also load in a world started without a server.
    void Start() override {
        auto* gi = GameInstance::Instance();
        auto* client = net::CurrentRoomClient();
        if (!gi || !client) return;
        net::RoomOptions options;
        // The limit travels as one byte, so a value above 255 would wrap: 256 becomes 0.
        options.MaxPlayers = static_cast<std::uint8_t>(gi->MaxRoomPlayerNum);
        options.CustomRoomProperties["CityName"] = gi->CreateRoomCityName;
        options.CustomRoomPropertiesForLobby = {"CityName"};
        client->JoinOrCreateRoom(gi->JoinRoomName, options);
    }
};

// The random number in the name keeps test processes that run side by side apart. The generator is
// seeded once per process, so a second call with the same tag still gets a new name.
inline std::filesystem::path FreshFolder(const std::string& tag) {
    static std::mt19937_64 rng{std::random_device{}()};
    auto dir = std::filesystem::temp_directory_path() /
               ("yomibi-title-" + tag + "-" + std::to_string(rng()));
    std::filesystem::create_directories(dir);
    return dir;
}

class TitleFixture : public ::testing::Test {
protected:
    // Fifty frames make one second of game time, so Frame(16) covers 0.32 s.
    static constexpr float DT = 0.02f;

    void SetUp() override {
        engine::Log::SetEcho(false);
        root = FreshFolder("run");
        server = std::make_unique<net::Server>(net::ServerConfig{});
        // Port 0 asks the system for a free port, and Start returns the one it got; 0 as the
        // result counts as failure.
        port = server->Start("127.0.0.1", 0);
        ASSERT_NE(port, 0);
    }
    // The world and the other players go before the server they are connected to, and the folder
    // goes last, when the world no longer uses it. With the error code a failed delete does not
    // throw out of the teardown.
    void TearDown() override {
        StopWorld();
        others.clear();
        if (server) server->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A fresh world (one run of the game) over the same settings folder and server.
    // Drawing every frame is slow under the sanitizers: only the screen tests draw.
    void StartWorld(bool withServer = true, bool draw = false, bool realRoom = false) {
        // The old world has to be gone before its replacement is built, because scope and platform
        // refer to it.
        StopWorld();
        // The seed rises with each world, 7 and then 8 within one test, so runs differ from each
        // other but repeat the same way next time.
        world = std::make_unique<engine::World>(engine::WorldOptions{seed++, false});
        scope = std::make_unique<engine::World::Scope>(*world);
        platform =
            &engine::PlatformServices::Install(*world, engine::PlatformServices::ForTests(root));
        if (withServer)
            net::InstallRoomClient(*world, std::make_shared<net::NetworkRoomClient>(
                                               *world, net::RoomClientSettings{"127.0.0.1", port}));
        // This replaces the old texture only after StopWorld has removed the UI that pointed to
        // it.
        screen = engine::RenderTexture::CreateScreen(540, 960);
        auto& ui = engine::ui::UiSystem::Install(*world);
        ui.SetScreen(screen.get());
        ui.drawInRenderHook = draw;
        scenes::RegisterTitleScene(*world);
        world->RegisterScene(std::string(game::SceneNames::Room), [](engine::World& w) {
            w.CreateGameObject("RoomScene")->AddComponent<JoinChosenRoom>();
        });
        if (realRoom) {
            scenes::RegisterRoomScene(*world);
            scenes::RegisterSparklerPrefab(*world);
        }
        world->LoadScene("10_Title_App");
        Frame(2);
    }
    // The scope was made from the world, so it ends first, and platform is cleared so it does not
    // dangle. Calling this with no world does nothing.
    void StopWorld() {
        scope.reset();
        world.reset();
        platform = nullptr;
    }

    void Frame(int n = 1) { tests::RunFrames(*world, n, DT); }
    // Steps frames (polling the other players) until `done` holds; bounded in frames and time.
    bool Until(const std::function<bool()>& done, int maxFrames = 4000) {
        // Two limits apply and the first one reached ends the wait: 3999 steps of 0.02 s, or 79.98
        // s of game time, by default, and 20 s of real time.
        return tests::RunUntil(
            *world, done, (maxFrames - 1) * DT, DT,
            [&] {
                // These clients belong to no world, so without this call they would handle no
                // messages while the test waits.
                for (auto& p : others) p->Net.Poll();
            },
            std::chrono::seconds(20));
    }

    // Another player in a room with a "CityName" property shown in the lobby (or none).
    net::test::Player& Occupant(const std::string& room, const std::string* city,
                                int maxPlayers = 20) {
        // Players sit behind pointers so that a returned reference stays valid when the vector
        // grows.
        others.push_back(std::make_unique<net::test::Player>());
        net::test::Player& p = *others.back();
        p.Net.Connect("127.0.0.1", port);
        // Until steps the world, so StartWorld must have run before an occupant is added.
        EXPECT_TRUE(Until([&] { return p.Seen.Connected; })) << "no welcome";
        net::RoomOptions options;
        options.MaxPlayers = static_cast<std::uint8_t>(maxPlayers);
        if (city) {
            options.CustomRoomProperties["CityName"] = *city;
            options.CustomRoomPropertiesForLobby = {"CityName"};
        }
        p.Net.JoinOrCreateRoom(room, options);
        EXPECT_TRUE(Until([&] { return p.Seen.Joined; })) << "not joined " << room;
        return p;
    }
    net::test::Player& Occupant(const std::string& room, const std::string& city) {
        return Occupant(room, &city);
    }

    template <class T>
    T* Find() const {
        return world->FindObjectOfType<T>(true);
    }
    GameInstance* gi() const { return GameInstance::Instance(); }
    RoomSelectManager* rooms() const { return Find<RoomSelectManager>(); }
    TitleUIManager* title() const { return Find<TitleUIManager>(); }
    SelectCityManager* cities() const { return Find<SelectCityManager>(); }
    NameTagManager* tags() const { return Find<NameTagManager>(); }

    RoomListEntry* Row(const std::string& name) const {
        for (auto& r : rooms()->RoomListEntryUI)
            if (r && r->RoomName() == name) return r.get();
        return nullptr;
    }
    // Row stops at the first match and would hide a room listed twice; this counts each row with
    // the name.
    int RowCount(const std::string& name) const {
        int n = 0;
        for (auto& r : rooms()->RoomListEntryUI)
            if (r && r->RoomName() == name) ++n;
        return n;
    }
    std::string Capacity(const std::string& name) const {
        auto* r = Row(name);
        return r && r->RoomCapacityText_ ? r->RoomCapacityText_->text : "(no row)";
    }
    // The control whose object has this name, found across the scene.
    template <class T = engine::ui::Button>
    T* Control(const std::string& objectName) const {
        T* found = nullptr;
        // The walk cannot stop early, so found keeps the first hit. An object with the right name
        // but no T is passed over and the search goes on.
        world->ForEachObject([&](engine::GameObject* go) {
            if (!found && go->name == objectName) found = go->GetComponent<T>();
        });
        return found;
    }
    // A pointer click at the centre of an element (through the event system).
    void ClickOn(engine::GameObject* go) {
        auto* rt = go->GetComponent<engine::ui::RectTransform>();
        engine::Rect r = rt->WorldRect();
        engine::Vector2 p{r.x + r.width / 2, r.y + r.height / 2};
        world->input().SetPointerPosition(p);
        // Press and release fall in separate frames, so the event system sees the button go down
        // and then up.
        world->input().SetMouseButton(0, true);
        Frame();
        world->input().SetMouseButton(0, false);
        Frame();
    }
    void Type(engine::ui::InputField* field, const std::string& text) {
        field->ActivateInputField();
        // The old text is cleared silently, so listeners do not see an empty value before the
        // typed one.
        field->SetTextWithoutNotify("");
        field->ProcessTypedText(text);
        field->DeactivateInputField();
    }

    std::filesystem::path root;
    std::unique_ptr<net::Server> server;
    std::uint16_t port = 0;
    std::uint64_t seed = 7;
    std::unique_ptr<engine::World> world;
    // Declared after world, so it is destroyed before it even without StopWorld.
    std::unique_ptr<engine::World::Scope> scope;
    engine::PlatformServices* platform = nullptr;
    std::unique_ptr<engine::RenderTexture> screen;
    std::vector<std::unique_ptr<net::test::Player>> others;
};

}  // namespace game::test
