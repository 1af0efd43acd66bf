// yomibi-server --host 127.0.0.1 --port 7350 --data DIR
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "net/server/server.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: yomibi-server [--host ADDRESS] [--port PORT] [--data DIR]\n"
                 "  --host  address to listen on (default 127.0.0.1; 0.0.0.0 opens it to the LAN)\n"
                 "  --port  port for WebSocket and HTTP (default 7350; 0 picks a free one)\n"
                 "  --data  folder with server.json and the files to serve from DATA/files/ (default .)\n"
                 "\nSettings of DATA/server.json, with their defaults (every key is optional):\n%s",
                 net::ServerConfig{}.Describe().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", data = ".";
    long port = 7350;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(), 0;
        if (i + 1 >= argc) return Usage(), 2;
        const std::string value = argv[++i];
        if (arg == "--host") host = value;
        else if (arg == "--data") data = value;
        else if (arg == "--port") {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return Usage(), 2;
        } else return Usage(), 2;
    }

    // Block the stop signals before any thread starts so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    net::Server server(net::ServerConfig::Load(data));
    const auto bound = server.Start(host, static_cast<std::uint16_t>(port));
    if (bound == 0) return 1;
    std::printf("yomibi-server listening on %s:%u\n", host.c_str(), bound);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    engine::Log::Info(std::string("yomibi-server: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
    server.Stop();
    return 0;
}
