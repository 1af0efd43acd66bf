/*
 * Owns one Server, built in the constructor but told to listen only by Start, and forwards calls
 * to it with the host fixed to loopback.
 */
#include "net/server/embedded_server.h"

namespace net {

EmbeddedServer::EmbeddedServer(std::filesystem::path dataDir)
    : server_(std::make_unique<Server>(dataDir.empty() ? ServerConfig{}
                                                       : ServerConfig::Load(dataDir))) {}

EmbeddedServer::EmbeddedServer(ServerConfig config)
    : server_(std::make_unique<Server>(std::move(config))) {}

EmbeddedServer::~EmbeddedServer() {
    // Runs before the member is destroyed, and even after an explicit Stop, so Server::Stop can be
    // called twice.
    Stop();
}

std::uint16_t EmbeddedServer::Start(std::uint16_t port) {
    return server_->Start(Host(), port);
}

void EmbeddedServer::Stop() {
    server_->Stop();
}

std::string EmbeddedServer::Url() const {
    if (!IsRunning()) return "";
    return std::string("ws://") + Host() + ":" + std::to_string(Port());
}

}  // namespace net
