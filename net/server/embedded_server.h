#pragma once
// The room service inside the game's own process: when no server is given, the game starts one
// on loopback so a single player needs no other program. It stops when this object goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "net/server/server.h"

namespace net {

class EmbeddedServer {
public:
    // Loads the settings from `dataDir` (server.json, files/); empty: the defaults, no files.
    explicit EmbeddedServer(std::filesystem::path dataDir = {});
    explicit EmbeddedServer(ServerConfig config);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Listens on 127.0.0.1:`port` (0 picks a free port). Returns the bound port, 0 on failure
    // (logged). Starts once.
    std::uint16_t Start(std::uint16_t port = 0);
    void Stop();

    bool IsRunning() const { return server_ && server_->IsRunning(); }
    std::uint16_t Port() const { return server_ ? server_->Port() : 0; }
    // "ws://127.0.0.1:PORT" while running, empty otherwise.
    std::string Url() const;
    // "127.0.0.1"
    static const char* Host() { return "127.0.0.1"; }
    Server* Get() { return server_.get(); }

private:
    std::unique_ptr<Server> server_;
};

}  // namespace net
