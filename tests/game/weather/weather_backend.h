#pragma once
// A real game backend (net::Server) on loopback for the weather, version and download tests:
// it answers the weather endpoint with a canned answer, the version sheet and the download
// paths from a temporary files folder, and counts every request by path. A world drives the
// real web client against it with fixed frame steps.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/secrets.h"
#include "game/routes/weather_clip_routes.h"
#include "game/services/install/install_settings.h"
#include "net/server/server.h"
#include "tests/engine/platform/temp_folder.h"
#include "tests/support/frame_driver.h"

namespace weather_test {

inline constexpr const char* KEY = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The shared temporary-folder helpers of the platform tests.
using engine::ReadAll;
using engine::TempFolder;
using engine::WriteAll;

struct Seen {
    std::string Path;
    std::string Query;
};

class Backend {
public:
    // Files are served from root/files; the sheet's rows come from `sheet`.
    explicit Backend(const std::filesystem::path& root,
                     std::vector<std::vector<std::string>> sheet = {{"Key", "Version"},
                                                                    {"AppVersion", "1.3"}}) {
        net::ServerConfig config;
        config.FilesRoot = root / "files";
        std::filesystem::create_directories(config.FilesRoot);
        config.VersionSheet = std::move(sheet);
        config.VersionSheetId = "";
        server_ = std::make_unique<net::Server>(config);
        // As yomibi-server and the game's own server do: the shipped clips at their download paths.
        server_->AddHttpFallback(game::MakeWeatherClipHandler(
            std::filesystem::path(YOMIBI_SOURCE_DIR) / "assets" / "video"));
        server_->SetHttpHandler(
            [this](const net::HttpRequest& request) -> std::optional<net::HttpResponse> {
                std::unique_lock lock(mutex_);
                seen_.push_back({request.Path, request.Query});
                if (request.Path == holdPath_) released_.wait(lock, [&] { return !holding_; });
                if (request.Path.rfind("/data/2.5/weather", 0) == 0) return weather_;
                return std::nullopt;
            });
        port_ = server_->Start("127.0.0.1", 0);
    }
    ~Backend() {
        Release();
        server_->Stop();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path FilesRoot(const std::filesystem::path& root) const {
        return root / "files";
    }

    void AnswerWeather(int status, std::string body) {
        std::lock_guard lock(mutex_);
        weather_.Status = status;
        weather_.ContentType = "application/json; charset=utf-8";
        weather_.Body = std::move(body);
    }
    // Requests for this path wait until Release().
    void Hold(std::string path) {
        std::lock_guard lock(mutex_);
        holdPath_ = std::move(path);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    int Count(const std::string& path) const {
        int n = 0;
        for (const auto& s : Requests()) n += s.Path == path;
        return n;
    }
    int Total() const { return static_cast<int>(Requests().size()); }

private:
    std::unique_ptr<net::Server> server_;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Seen> seen_;
    net::HttpResponse weather_;
    std::string holdPath_;
    bool holding_ = false;
};

// A world whose platform lives below `root` and whose outside services are the backend.
inline engine::PlatformServices& InstallPlatform(engine::World& world,
                                                 const std::filesystem::path& root,
                                                 const Backend& backend,
                                                 const std::string& key = KEY) {
    auto services = engine::PlatformServices::ForTests(root);
    game::InstallSettings settings(services->config);
    settings.SetWeatherHost(backend.Url());
    settings.SetWeatherKey(key);
    settings.SetSheetHost(backend.Url());
    settings.SetSheetDocumentId("1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde");
    settings.SetDownloadServer(backend.Url() + "/");
    return engine::PlatformServices::Install(world, std::move(services));
}

// Runs frames of dt until `done` holds; the real server answers in real time, so the bound
// is wall time (frames are not slept between).
inline bool RunUntil(engine::World& world, const std::function<bool()>& done, float dt = 0.02f,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return tests::RunUntil(
        world, done, std::numeric_limits<float>::infinity(), dt, [] {}, limit);
}

// A fixed local date, so the default table's month is known: 15 August 2026, noon.
inline std::chrono::system_clock::time_point AugustNoon() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 7;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace weather_test
