#pragma once
// Plain HTTP GET answered on the room service's port, before any WebSocket upgrade.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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
    // When set, the body is this file, streamed from disk (Body is ignored). A request's Range
    // is answered for files.
    std::optional<std::filesystem::path> File;
    // Further header fields, e.g. {"Allow", "GET, HEAD"}.
    std::vector<std::pair<std::string, std::string>> Headers = {};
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
HttpHandler MakeVersionSheetHandler(std::string sheetId,
                                    std::vector<std::vector<std::string>> rows);

std::string ToCsv(const std::vector<std::vector<std::string>>& rows);

// Fixed URL paths answered from files wherever they lie, e.g. shipped assets the files folder
// does not hold. A path whose file is missing lets the next handler try.
HttpHandler MakeFileAliasHandler(
    std::vector<std::pair<std::string, std::filesystem::path>> aliases);
// A folder served below a URL prefix ("/site/<file>"); an address ending in "/" gives the
// folder's index.html. Addresses outside the prefix are left to the next handler.
HttpHandler MakePrefixedFolderHandler(std::string prefix, std::filesystem::path folder);
// The handlers the server answers with by default: version sheet, then files.
HttpHandler MakeDefaultHttpHandler(const ServerConfig& config);

}  // namespace net
