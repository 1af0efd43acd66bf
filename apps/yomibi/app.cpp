#include "apps/yomibi/app.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/share_sheet.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_system.h"
#include "engine/window/sdl_window.h"
#include "game/autoplay/room_watch.h"
#include "game/autoplay/visit_script.h"
#include "game/rooms/sample_scene.h"
#include "game/routes/site_routes.h"
#include "game/routes/weather_clip_routes.h"
#include "game/services/fade_manager.h"
#include "game/services/install/install_settings.h"
#include "game/services/scene_names.h"
#include "net/client/network_room_client.h"
#include "net/server/embedded_server.h"
#include "scenes/all/all_scenes.h"

namespace yomibi {
namespace {

namespace fs = std::filesystem;
using engine::Log;

constexpr float HEADLESS_DT = 1.0f / 60.0f;
constexpr float FAST_DT = 1.0f / 20.0f;
// The room's mid-burn picture waits at most this long more for the extra players to settle.
constexpr double BOTS_SETTLE_WAIT = 30.0;
// A scene's picture is taken this long after it appears, once its fade-in is over.
constexpr double SCENE_SHOT_DELAY = 2.5;
// The mid-burn picture of the room, this long into the burn.
constexpr double BURN_SHOT_DELAY = 10.0;

// Writes a PNG of each scene the player reaches, and of moments the script names.
class SceneShots {
public:
    explicit SceneShots(fs::path dir) : dir_(std::move(dir)) {}

    // A picture named `name` of the current scene at real time `at` (dropped if the scene changed).
    void Request(const std::string& name, double at, const std::string& scene) {
        pending_.push_back({name, at, scene});
    }

    void AfterFrame(engine::World& world) {
        const double now = world.time().unscaledTime;
        const std::string& scene = world.ActiveSceneName();
        if (scene != lastScene_ && !scene.empty()) {
            lastScene_ = scene;
            const int n = ++visits_[scene];
            // The start scene moves on by itself within moments: take it at once.
            const double delay = scene == game::SceneNames::Start ? 0.0 : SCENE_SHOT_DELAY;
            Request(n == 1 ? scene : scene + "-" + std::to_string(n), now + delay, scene);
        }
        auto* rs = engine::RenderSystem::Of(world);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (now < it->at || !rs) {
                ++it;
                continue;
            }
            if (it->scene != scene) {
                Log::Warning("screenshots: " + it->name + " skipped: the scene changed first");
                it = pending_.erase(it);
                continue;
            }
            const fs::path file = dir_ / (it->name + ".png");
            rs->RequestScreenshotFile(file.string());
            Log::Info("screenshots: " + file.string());
            it = pending_.erase(it);
        }
    }
    bool Pending() const { return !pending_.empty(); }

private:
    fs::path dir_;
    std::string lastScene_;
    std::map<std::string, int> visits_;
    struct Shot {
        std::string name;
        double at;
        std::string scene;
    };
    std::vector<Shot> pending_;
};

// One world with its platform, renderer, room client and every scene.
struct GameWorld {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::PlatformServices* platform = nullptr;
    std::shared_ptr<net::NetworkRoomClient> client;
    std::unique_ptr<game::autoplay::VisitScript> visit;
    bool started = false;
    // --bots-leave: the visit to play again, when this bot leaves and why it came back.
    game::autoplay::VisitOptions visitOptions;
    double leaveAt = -1;
    bool leaving = false;
    bool sawGoHome = false;
};

// Where the scripted player rests its lit sparkler, from where it lit it at the candle: out of
// the flame (so the next sparkler does not light there) and well inside the camera's dead zone.
constexpr float PLAYER_REST_OFFSET_X = -1.1f;

// Where extra player `i` rests its lit sparkler (room x). The player's camera stays centred
// (the view spans x -2.8 to 2.8) while the player rests at about 0.6, so the first two stand
// in its view more than a name plate's width (1 unit) from each other, the player, the
// candle's flame (1.7) and the spare sticks' bucket (-1.4 to -2.2); the third stands by the
// bucket, and later ones beyond the view on either side, as in a full room.
float BotRestX(int i) {
    constexpr float IN_VIEW[] = {-0.65f, 2.28f, -1.95f};
    constexpr int SEEN = static_cast<int>(std::size(IN_VIEW));
    if (i < SEEN) return IN_VIEW[i];
    const int j = i - SEEN;
    const float side = j % 2 == 0 ? -1.0f : 1.0f;
    return side * (3.4f + 1.2f * static_cast<float>(j / 2));
}

std::shared_ptr<engine::PlatformServices> MakePlatform(const AppOptions& o, const fs::path& root) {
    std::optional<fs::path> configFile;
    if (!o.ConfigFile.empty()) configFile = fs::path(o.ConfigFile);
    engine::Paths paths =
        root.empty() ? engine::Paths::FromEnvironment() : engine::Paths::UnderRoot(root);
    engine::InstallConfig config = game::InstallSettings::Load(paths.ConfigFolder(), configFile);
    return std::make_shared<engine::PlatformServices>(std::move(paths), std::move(config),
                                                      std::make_unique<engine::MemoryClipboard>(),
                                                      std::make_unique<engine::SystemBrowser>());
}

void WriteSummary(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    if (!out) Log::Warning("yomibi: the summary could not be written to " + file);
}

}  // namespace

struct App::Impl {
    AppOptions options;
    std::unique_ptr<net::EmbeddedServer> embedded;
    std::string host = "127.0.0.1";
    int port = 0;
    GameWorld player;
    std::vector<std::unique_ptr<GameWorld>> bots;
    std::unique_ptr<engine::window::SdlWindow> window;
    std::unique_ptr<SceneShots> shots;
    std::string sheetHost, downloadServer;  // as the player's config has them, for the bots
    double burnShotAt = -1;  // the mid-burn picture, once every extra player rests too

    std::unique_ptr<game::autoplay::RoomWatch> watch;
    int64_t botCycles = 0;
    int64_t goHomeSeen = 0;
    std::mt19937 leaveRandom{20260816};

    bool StartBackend(game::InstallSettings config);
    void CycleBot(GameWorld& bot);
    void SetUp(GameWorld& g, std::shared_ptr<engine::PlatformServices> platform);
    void AddBots();
    int Loop();
};

App::App(AppOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}
App::~App() = default;

// The room service: --server, else the config's room server, else one of our own on loopback.
bool App::Impl::StartBackend(game::InstallSettings config) {
    std::string url = options.Server;
    if (url.empty() && config.HasRoomServer()) url = config.RoomServer();
    if (!url.empty()) {
        if (!ParseServerUrl(url, host, port)) {
            Log::Error("yomibi: the room server '" + url + "' is not ws://HOST:PORT");
            return false;
        }
        // A yomibi-server answers the version sheet and serves the downloads on the same port.
        const std::string http = "http://" +
                                 (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
                                 ":" + std::to_string(port);
        config.UseBackendHttp(http);
        Log::Info("yomibi: playing on " + url);
        return true;
    }
    // The embedded backend also answers the version sheet and serves the shipped files.
    const fs::path assets = engine::Paths::FindAssetsFolder();
    net::ServerConfig serverConfig = net::ServerConfig::Load(assets / "server");
    if (serverConfig.FilesRoot.empty() || !fs::exists(serverConfig.FilesRoot))
        serverConfig.FilesRoot = assets;
    embedded = std::make_unique<net::EmbeddedServer>(std::move(serverConfig));
    embedded->Get()->AddHttpRoute(game::MakeSiteHandler(assets / "site"));
    embedded->Get()->AddHttpFallback(game::MakeWeatherClipHandler(assets / "video"));
    port = embedded->Start(0);
    if (port == 0) {
        Log::Error("yomibi: the embedded room server could not start");
        return false;
    }
    host = net::EmbeddedServer::Host();
    config.UseEmbeddedBackend(port);
    Log::Info("yomibi: embedded room server on " + embedded->Url());
    return true;
}

void App::Impl::SetUp(GameWorld& g, std::shared_ptr<engine::PlatformServices> platform) {
    engine::World& world = *g.world;
    engine::World::Scope scope(world);
    g.platform = &engine::PlatformServices::Install(world, std::move(platform));
    auto& render = engine::RenderSystem::Install(world);
    if (render.ScreenWidth() != options.Width || render.ScreenHeight() != options.Height)
        render.SetScreenSize(options.Width, options.Height);
    engine::ui::UiSystem::Install(world).fallbackScreenSize = {options.Width, options.Height};
    net::RoomClientSettings settings;
    settings.Host = host;
    settings.Port = static_cast<std::uint16_t>(port);
    g.client = std::make_shared<net::NetworkRoomClient>(world, settings);
    net::InstallRoomClient(world, g.client);
    scenes::RegisterAllScenes(world);
}

void App::Impl::AddBots() {
    const fs::path root =
        options.DataDir.empty()
            ? fs::temp_directory_path() / ("yomibi-bots-" + std::to_string(::getpid()))
            : fs::path(options.DataDir) / "bots";
    for (int i = 0; i < options.Bots; ++i) {
        auto bot = std::make_unique<GameWorld>();
        auto platform = MakePlatform(options, root / std::to_string(i + 1));
        game::InstallSettings settings(platform->config);
        settings.SetSheetHost(sheetHost);
        settings.SetDownloadServer(downloadServer);
        SetUp(*bot, platform);
        game::autoplay::VisitOptions v;
        v.Name = "Bot" + std::to_string(i + 1);
        v.RoomName = options.Room;
        // Without a scripted player the first bot opens the room the others join.
        v.MayCreateRoom = !options.Autoplay && i == 0;
        v.RoomWaitSeconds = 1e9;
        v.TimeoutSeconds = 1e9;
        v.TakePicture = false;
        v.GoToResult = false;
        v.StayInRoom = true;
        v.RestAtX = BotRestX(i);
        v.PicturesFolder = bot->platform->paths.PicturesFolder();
        bot->visitOptions = v;
        bot->visit = std::make_unique<game::autoplay::VisitScript>(*bot->world, v);
        {
            engine::World::Scope scope(*bot->world);
            bot->world->LoadScene(std::string(game::SceneNames::Start));
        }
        bots.push_back(std::move(bot));
    }
}

int App::Run() {
    Impl& m = *impl_;
    const AppOptions& o = m.options;
    Log::SetEcho(true);
    auto platform = MakePlatform(o, o.DataDir);
    game::InstallSettings settings(platform->config);
    if (!m.StartBackend(settings)) return 2;
    m.sheetHost = settings.SheetHost();
    m.downloadServer = settings.DownloadServer();

    if (!o.Headless) {
        engine::window::WindowOptions wo;
        wo.width = o.Width;
        wo.height = o.Height;
        wo.presenter = o.Presenter;
        m.window = std::make_unique<engine::window::SdlWindow>(wo);
        if (!m.window->Open(*m.player.world)) {
            std::fprintf(stderr,
                         "yomibi: no window could be opened. Play without one:\n"
                         "  yomibi --headless --autoplay\n"
                         "or under a virtual display:\n"
                         "  xvfb-run -s \"-screen 0 540x960x24\" yomibi\n");
            return 2;
        }
        platform->UseClipboard(m.window->MakeClipboard());
    }
    // A scripted share headless hands the picture to a sheet that only logs it: a test run opens
    // no application on the machine.
    engine::RecordingShareSheet* recordedShares = nullptr;
    if (o.Autoplay && o.Share && o.Headless) {
        auto sheet = std::make_unique<engine::RecordingShareSheet>();
        recordedShares = sheet.get();
        platform->shareSheet = std::move(sheet);
    }
    m.SetUp(m.player, platform);
    if (!o.Language.empty()) m.player.world->localization().SetSelectedLocale(o.Language);
    engine::World& world = *m.player.world;
    if (auto* events = world.FindObjectOfType<engine::ui::EventSystem>())
        events->SetClipboard(platform->clipboard);

    std::string first(game::SceneNames::Start);
    if (!o.Scene.empty()) {
        if (world.HasScene(o.Scene))
            first = o.Scene;
        else
            Log::Warning("yomibi: there is no scene \"" + o.Scene + "\"; starting at \"" + first +
                         "\"");
    }

    if (!o.ScreenshotsDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.ScreenshotsDir, ec);
        m.shots = std::make_unique<SceneShots>(fs::absolute(o.ScreenshotsDir));
    }
    if (o.Autoplay) {
        game::autoplay::VisitOptions v;
        v.Name = o.Name;
        v.RoomName = o.Room;
        v.LightFromOther = o.LightFromOther;
        v.TimeoutSeconds = o.Timeout;
        v.RestOffsetX = PLAYER_REST_OFFSET_X;
        // With extra players the picture by hand waits until they stand at their places.
        v.PictureWhen = [&m] {
            for (auto& bot : m.bots)
                if (!bot->visit->Resting()) return false;
            return true;
        };
        v.Share = o.Share;
        if (recordedShares)
            v.Shared = [recordedShares] {
                if (recordedShares->Requests.empty()) return false;
                engine::Log::Info("autoplay: shared " + recordedShares->Requests.back().FilePath);
                return true;
            };
        if (o.Fast) v.BurnSeconds = 12;  // the picture by hand and two automatic ones, then on
        v.PicturesFolder = m.player.platform->paths.PicturesFolder();
        if (m.shots) v.MinSceneSeconds = SCENE_SHOT_DELAY + 0.5;
        m.player.visit = std::make_unique<game::autoplay::VisitScript>(world, v);
        if (m.shots) {
            m.player.visit->OnStepStarted = [&m, &world](game::autoplay::VisitStep step) {
                const double now = world.time().unscaledTime;
                const std::string scene = world.ActiveSceneName();
                if (step == game::autoplay::VisitStep::TitleStart &&
                    scene.find(game::SceneNames::TitleMarker) != std::string::npos)
                    m.shots->Request(scene + "-filled", now, scene);
                if (step == game::autoplay::VisitStep::RoomBurn && scene == game::SceneNames::Room)
                    m.burnShotAt = now + BURN_SHOT_DELAY;
            };
        }
    }
    m.AddBots();
    if (o.Soak > 0) m.watch = std::make_unique<game::autoplay::RoomWatch>();
    {
        engine::World::Scope scope(world);
        world.LoadScene(first);
    }
    return m.Loop();
}

// --bots-leave: a bot that has stayed its time leaves the room for the title, as the go-home way
// does, and plays its visit again from there.
void App::Impl::CycleBot(GameWorld& bot) {
    engine::World& w = *bot.world;
    const double now = w.time().unscaledTime;
    if (!bot.leaving) {
        if (w.ActiveSceneName() == game::SceneNames::Room && !bot.sawGoHome) {
            auto* room = w.FindObjectOfType<game::SampleScene>();
            if (room && room->GoHomeUI && room->GoHomeUI->activeSelf()) {
                bot.sawGoHome = true;
                ++goHomeSeen;
                Log::Warning("soak: " + bot.visitOptions.Name +
                             " sees the go-home panel in the room without leaving");
            }
        }
        if (!bot.visit->InRoom() || w.ActiveSceneName() != game::SceneNames::Room) return;
        if (bot.leaveAt < 0) {
            std::uniform_real_distribution<double> stay(options.BotsLeave * 0.5, options.BotsLeave);
            bot.leaveAt = now + stay(leaveRandom);
            return;
        }
        if (now < bot.leaveAt) return;
        engine::World::Scope scope(w);
        auto* fader = game::FadeManager::Instance();
        if (!fader || fader->bIsShifting) return;
        fader->StartFadeInDisconnect(std::string(game::SceneNames::Title));
        bot.leaving = true;
        return;
    }
    if (w.IsSceneLoadPending() || w.ActiveSceneName().find("Title") == std::string::npos) return;
    bot.leaving = false;
    bot.sawGoHome = false;
    bot.leaveAt = -1;
    ++botCycles;
    bot.visit = std::make_unique<game::autoplay::VisitScript>(w, bot.visitOptions);
}

int App::Impl::Loop() {
    engine::World& world = *player.world;
    const float fixedDt = options.Fast ? FAST_DT : HEADLESS_DT;
    auto last = std::chrono::steady_clock::now();
    long frames = 0;
    int exitCode = 0;
    int drain = -1;  // frames left to run after the visit ended (so pending pictures get written)
    for (;;) {
        if (window && !window->PumpEvents()) break;
        float dt = fixedDt;
        if (window) {
            const auto now = std::chrono::steady_clock::now();
            dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
            last = now;
        }
        if (player.visit) {
            engine::World::Scope scope(world);
            player.visit->BeforeFrame();
        }
        world.Frame(dt);
        // Bots join once the player has a room (or at once when nobody plays by script).
        const bool botsGo = !player.visit || player.visit->InRoom();
        for (auto& bot : bots) {
            if (!botsGo && !bot->started) continue;
            bot->started = true;
            {
                // The script's lookups (the main camera) must see the bot's own world.
                engine::World::Scope scope(*bot->world);
                bot->visit->BeforeFrame();
            }
            bot->world->Frame(dt);
            if (options.BotsLeave > 0) CycleBot(*bot);
        }
        if (watch) {
            std::vector<engine::World*> worlds{&world};
            for (auto& bot : bots) worlds.push_back(bot->world.get());
            const double now = world.time().unscaledTime;
            watch->Sample(worlds, now);
            if (now >= options.Soak) {
                std::printf(
                    "%s; bots left and came back %lld times; saw the go-home panel unasked %lld "
                    "times\n",
                    watch->Summary().c_str(), static_cast<long long>(botCycles),
                    static_cast<long long>(goHomeSeen));
                std::fflush(stdout);
                exitCode =
                    watch->BurnsStuck() == 0 && watch->Disagreements() == 0 && goHomeSeen == 0 ? 0
                                                                                               : 1;
                break;
            }
        }
        if (shots && burnShotAt >= 0) {
            const double now = world.time().unscaledTime;
            bool settled = true;
            for (auto& bot : bots) settled = settled && bot->visit->Resting();
            if (now >= burnShotAt && (settled || now >= burnShotAt + BOTS_SETTLE_WAIT)) {
                if (!settled) Log::Warning("screenshots: the extra players are still walking");
                shots->Request("20_Room-burning", now, world.ActiveSceneName());
                burnShotAt = -1;
            }
        }
        if (shots) shots->AfterFrame(world);
        if (window) window->Present(dt);
        ++frames;

        if (player.visit && player.visit->Finished() && drain < 0) {
            if (!options.SummaryFile.empty())
                WriteSummary(options.SummaryFile, player.visit->Summary());
            if (player.visit->Succeeded()) {
                std::printf("%s\n", player.visit->SavedPicture().string().c_str());
                std::fflush(stdout);
                Log::Info("autoplay: the visit is complete");
            } else {
                std::fprintf(stderr, "%s\n", player.visit->Message().c_str());
                exitCode = 1;
            }
            drain = 3;
        }
        if (drain > 0 && !(shots && shots->Pending() && exitCode == 0 && drain < 2)) --drain;
        if (drain == 0) break;
        if (!player.visit && options.Headless && options.Frames >= 0 && frames >= options.Frames)
            break;
    }
    // Leave the room cleanly so the others see us go.
    if (player.client) player.client->Disconnect();
    for (auto& bot : bots) bot->client->Disconnect();
    return exitCode;
}

}  // namespace yomibi
