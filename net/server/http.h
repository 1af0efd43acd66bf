#pragma once
// Plain HTTP GET answered on the room service's port, before any WebSocket upgrade.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/server/server_config.h"

namespace net {

struct HttpRequest {
    std::string Method;  // "GET", "HEAD", ...
    std::string Target;  // as sent: path and query, still percent-encoded
    std::string Path;    // percent-decoded path without the query
    std::string Query;   // after "?", still encoded
};

struct HttpResponse {
    int Status = 200;
    std::string ContentType = "text/plain; charset=utf-8";
    std::string Body;
    // When set, the body is this file, streamed from disk (Body is ignored).
    std::optional<std::filesystem::path> File;
};

// Answers a request, or returns nothing to let the next handler try.
using HttpHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

// Splits and percent-decodes the target. Returns false for a target that cannot be decoded
// (a bad escape or an encoded NUL).
bool ParseHttpTarget(const std::string& target, HttpRequest& out);

// Files below `root`, at the same relative path as the URL path. Answers 403 for paths that try
// to leave the root ("..", absolute paths, NUL, links out of the root), 404 for missing files.
HttpHandler MakeStaticFileHandler(std::filesystem::path root);

// "/spreadsheets/d/<id>/gviz/tq": the version sheet as CSV, every cell double-quoted.
HttpHandler MakeVersionSheetHandler(std::string sheetId, std::vector<std::vector<std::string>> rows);

std::string ToCsv(const std::vector<std::vector<std::string>>& rows);

// The three weather background clips at their download paths
// ("/Resources/movie_ingame_sunny/V_AppIngame_Sunny_1.mp4", ..._cloudy/..., ..._rainy/...),
// answered from `clipsFolder`/weather0.mp4, weather1.mp4 and weather2.mp4.
HttpHandler MakeWeatherClipHandler(std::filesystem::path clipsFolder);
// Where the shipped clips are: YOMIBI_ASSETS_DIR/video, else the source tree's assets/video.
std::filesystem::path DefaultWeatherClipsFolder();
// The game's web page: "/site/<file>" from `siteFolder`, "/site/" and "/site/en/" their index.
HttpHandler MakeSiteHandler(std::filesystem::path siteFolder);
std::filesystem::path DefaultSiteFolder();
// The handlers the server answers with by default: version sheet, then files, then the
// shipped weather clips for download paths the files folder does not hold.
HttpHandler MakeDefaultHttpHandler(const ServerConfig& config);

}  // namespace net
