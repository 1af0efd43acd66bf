#pragma once
// The operator's pages: /metrics for a Prometheus scraper and /status, a live page of the nodes
// and their rooms that polls /status/nodes.json. The page's HTML, CSS and script are built in.

#include <functional>
#include <string>

#include "net/server/http.h"

namespace net {

struct StatusSources {
    std::function<std::string()> MetricsText;  // the Prometheus exposition
    std::function<std::string()> NodesJson;    // StatusBoard::Json
};

HttpHandler MakeStatusPageHandler(StatusSources sources);

}  // namespace net
