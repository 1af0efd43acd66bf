#pragma once
// Makes a server a node of the cluster its config names.

#include "net/server/server.h"
#include "net/server/server_config.h"

namespace net::cluster {

// Before server.Start. False (logged) when RedisUrl or PublicUrl is not usable; a config without
// RedisUrl leaves the server alone and returns true.
bool JoinCluster(Server& server, const ServerConfig& config);

}  // namespace net::cluster
