// yomibi-server --host 127.0.0.1 --port 7350 --data DIR [--config FILE] [--log-format json]
//               [--redis redis://H:P --public-url ws://H:P/]
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "game/routes/site_routes.h"
#include "game/routes/weather_clip_routes.h"
#include "net/cluster/cluster_node.h"
#include "net/server/server.h"

namespace {
namespace fs = std::filesystem;

// The settings list at the end comes from a default-constructed ServerConfig, so it shows defaults
// and not what a settings file holds. Callers choose the exit status: 0 after --help, 2 for bad
// arguments or a failed cluster join.
void Usage() {
    std::fprintf(
        stderr,
        "usage: yomibi-server [--host ADDRESS] [--port PORT] [--data DIR] [--config FILE] "
        "[--log-format text|json]\n"
        "                     [--redis redis://HOST:PORT --public-url ws://HOST:PORT/]\n"
        "  --host        address to listen on (default 127.0.0.1; 0.0.0.0 opens it to the LAN)\n"
        "  --port        port for WebSocket and HTTP (default 7350; 0 picks a free one)\n"
        "  --data        folder with server.json and the files to serve (default .)\n"
        "  --config      the settings file (default DATA/server.json)\n"
        "  --log-format  text (default) or json: one JSON object a line for log collectors\n"
        "  --redis       share rooms and lobby with the other servers on this Redis\n"
        "  --public-url  the address clients are sent to for this server's rooms\n"
        "  a cluster node drains on SIGTERM: no new rooms, listings withdrawn, clients told\n"
        "  HTTP: /metrics (Prometheus), /status (live status page), files from DATA/files/\n"
        "\nSettings of the settings file, with their defaults (every key is optional):\n%s",
        net::ServerConfig{}.Describe().c_str());
}

// A folder of the shipped assets ("video", "site"): YOMIBI_ASSETS_DIR/NAME, else the installed
// share folder beside the binary, else the source checkout this binary was built from.
fs::path AssetsFolder(const char* name) {
    // An empty variable counts as unset. A non-empty one wins without a check that the folder
    // exists.
    if (const char* assets = std::getenv("YOMIBI_ASSETS_DIR"); assets && *assets)
        return fs::path(assets) / name;
    std::error_code ec;
    // The link names the running binary, so the result does not depend on the working directory.
    // With the error code a failed read falls through to the source checkout instead of throwing.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two steps up leave the binary's own folder: /usr/local/bin/yomibi-server with "site"
        // gives /usr/local/share/yomibi-server/site.
        const fs::path installed =
            exe.parent_path().parent_path() / "share" / "yomibi-server" / name;
        if (fs::is_directory(installed, ec)) return installed;
    }
    return fs::path(YOMIBI_SOURCE_DIR) / "assets" / name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", data = ".", configFile, logFormat = "text", redis, publicUrl;
    long port = 7350;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(), 0;
        // Past --help every option takes a value, so a lone last argument is refused before its
        // name is looked at.
        if (i + 1 >= argc) return Usage(), 2;
        const std::string value = argv[++i];
        if (arg == "--host")
            host = value;
        else if (arg == "--data")
            data = value;
        else if (arg == "--redis")
            redis = value;
        else if (arg == "--public-url")
            publicUrl = value;
        else if (arg == "--config")
            configFile = value;
        else if (arg == "--log-format" && (value == "text" || value == "json"))
            logFormat = value;
        else if (arg == "--port") {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            // Text left after the digits, as in "73x0", is refused. The range makes the later cast
            // to 16 bits lossless.
            if (*end != '\0' || port < 0 || port > 65535) return Usage(), 2;
        } else
            return Usage(), 2;
    }

    // Block the stop signals before any thread starts so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before the server starts. A stop signal
    // that arrives during startup stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    net::ServerConfig config = net::ServerConfig::Load(data, configFile);
    // The command line overrides the settings file; an empty string means the option was not
    // given.
    if (!redis.empty()) config.RedisUrl = redis;
    if (!publicUrl.empty()) config.PublicUrl = publicUrl;
    // The name must be filled in before the JSON log format and the server take it from the
    // config.
    if (config.NodeName.empty()) config.NodeName = net::DefaultNodeName();
    if (logFormat == "json") engine::Log::SetFormat(engine::LogFormat::Json, config.NodeName);
    net::Server server(config);
    server.AddHttpRoute(game::MakeSiteHandler(AssetsFolder("site")));
    server.AddHttpFallback(game::MakeWeatherClipHandler(AssetsFolder("video")));
    if (!net::cluster::JoinCluster(server, config)) return Usage(), 2;
    const auto bound = server.Start(host, static_cast<std::uint16_t>(port));
    if (bound == 0) return 1;
    // Prints the port actually bound, which differs from the requested one for --port 0.
    std::printf("yomibi-server listening on %s:%u\n", host.c_str(), bound);
    // Stdout is buffered when it is a pipe, and main now blocks, so a waiting parent process would
    // not see the line without the flush.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    engine::Log::Info(std::string("yomibi-server: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                      ", stopping");
    // A cluster node drains on SIGTERM; a lone server stops as it always has.
    if (signal == SIGTERM && !config.RedisUrl.empty()) server.Drain(std::chrono::seconds(2));
    server.Stop();
    return 0;
}
