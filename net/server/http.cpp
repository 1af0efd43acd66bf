/*
 * Turns a raw request target into a decoded path and answers it through small handler functions
 * that can be chained. Each maker captures its settings in a lambda; the lambda returns a
 * response, or nothing so that a caller can try another handler. File answers carry only a path
 * and a content type, and the bytes are not read here. The handlers look at the decoded path, so
 * ParseHttpTarget has to succeed before they run.
 */
#include "net/server/http.h"

#include <fstream>
#include <system_error>

#include "engine/core/log.h"

namespace net {
namespace fs = std::filesystem;
namespace {

// Gives -1 for anything but a hex digit, which is how ParseHttpTarget tells a bad escape from a
// zero digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

HttpResponse Status(int status, std::string body) {
    HttpResponse r;
    r.Status = status;
    r.Body = std::move(body);
    return r;
}

std::string ContentTypeOf(const fs::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".json") return "application/json";
    if (ext == ".csv") return "text/csv; charset=utf-8";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".wav") return "audio/wav";
    if (ext == ".ogg") return "audio/ogg";
    return "application/octet-stream";
}

// True when `path` lies inside `root` (both canonical).
bool IsInside(const fs::path& root, const fs::path& path) {
    // Compares whole components rather than characters, so /srv/files2 is not inside /srv/files.
    // The root itself counts as inside.
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p) return false;
    return true;
}

}  // namespace

bool ParseHttpTarget(const std::string& target, HttpRequest& out) {
    out.Target = target;
    const auto q = target.find('?');
    // Without a "?" q is npos, and substr then takes the whole target.
    const std::string rawPath = target.substr(0, q);
    out.Query = q == std::string::npos ? "" : target.substr(q + 1);
    out.Path.clear();
    for (std::size_t i = 0; i < rawPath.size(); ++i) {
        char c = rawPath[i];
        if (c == '%') {
            // Both digits must exist: "%41" at index 0 has size 3 and passes, "%4" has size 2 and
            // fails.
            if (i + 2 >= rawPath.size()) return false;
            const int hi = HexDigit(rawPath[i + 1]), lo = HexDigit(rawPath[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // "%2F" gives 2 * 16 + 15 = 47, a "/". Decoding happens once, so "%252e" becomes "%2e"
            // and not a dot. Handlers must check the decoded text, because separators and dots may
            // only appear here.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return false;
        out.Path += c;
    }
    return true;
}

HttpHandler MakeStaticFileHandler(fs::path root) {
    return [root = std::move(root)](const HttpRequest& request) -> std::optional<HttpResponse> {
        // An empty root switches file serving off: every request goes on to the next handler.
        if (root.empty() || request.Path.empty() || request.Path[0] != '/') return std::nullopt;
        const std::string relative = request.Path.substr(1);
        const fs::path rel(relative);
        // Refuse before touching the disk: no climbing, no absolute or drive paths, no NUL.
        if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos ||
            rel.is_absolute() || (!relative.empty() && relative[0] == '/'))
            return Status(403, "forbidden\n");
        // Only a component that is exactly ".." is refused; a name such as "a..b" passes.
        for (const auto& part : rel)
            if (part == "..") return Status(403, "forbidden\n");

        std::error_code ec;
        // The root is resolved on each request, with its own links followed, so that it can be
        // compared with the canonical file path below. A root that does not exist gives 404.
        const fs::path canonicalRoot = fs::canonical(root, ec);
        if (ec) return Status(404, "not found\n");
        const fs::path wanted = canonicalRoot / rel;
        if (!fs::exists(wanted, ec)) return Status(404, "not found\n");
        // Links are followed, but the file they reach must still lie inside the root.
        const fs::path real = fs::canonical(wanted, ec);
        if (ec || !IsInside(canonicalRoot, real)) return Status(403, "forbidden\n");
        // Directories end here too: "/" resolves to the root itself and gets 404, not a listing.
        if (!fs::is_regular_file(real, ec)) return Status(404, "not found\n");
        HttpResponse response;
        response.ContentType = ContentTypeOf(real);
        response.File = real;
        return response;
    };
}

std::string ToCsv(const std::vector<std::vector<std::string>>& rows) {
    std::string csv;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) csv += ',';
            csv += '"';
            // A quote inside a cell is doubled, so a"b is written as "a""b". Commas and line
            // breaks need no escape because every cell is quoted.
            for (char c : row[i]) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
            csv += '"';
        }
        csv += '\n';
    }
    return csv;
}

HttpHandler MakeVersionSheetHandler(std::string sheetId,
                                    std::vector<std::vector<std::string>> rows) {
    // The CSV text is built once, when the handler is made, and each answer copies it.
    return [sheetId = std::move(sheetId),
            csv = ToCsv(rows)](const HttpRequest& request) -> std::optional<HttpResponse> {
        static const std::string prefix = "/spreadsheets/d/", suffix = "/gviz/tq";
        const std::string& path = request.Path;
        // The strict size test requires at least one character of id and keeps prefix and suffix
        // from overlapping, so the subtraction below cannot wrap.
        if (path.size() <= prefix.size() + suffix.size() ||
            path.compare(0, prefix.size(), prefix) != 0 ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            return std::nullopt;
        const std::string id =
            path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        if (id.find('/') != std::string::npos) return std::nullopt;
        // With no sheet id configured, any id gets the sheet.
        if (!sheetId.empty() && id != sheetId) return Status(404, "no such sheet\n");
        HttpResponse response;
        response.ContentType = "text/csv; charset=utf-8";
        response.Body = csv;
        return response;
    };
}

HttpHandler MakeFileAliasHandler(std::vector<std::pair<std::string, fs::path>> aliases) {
    return
        [aliases = std::move(aliases)](const HttpRequest& request) -> std::optional<HttpResponse> {
            for (const auto& [urlPath, file] : aliases) {
                if (request.Path != urlPath) continue;
                std::error_code ec;
                if (!fs::is_regular_file(file, ec)) return std::nullopt;
                HttpResponse response;
                response.ContentType = ContentTypeOf(file);
                response.File = file;
                return response;
            }
            return std::nullopt;
        };
}

HttpHandler MakePrefixedFolderHandler(std::string prefix, fs::path folder) {
    HttpHandler files = MakeStaticFileHandler(std::move(folder));
    return [prefix = std::move(prefix),
            files](const HttpRequest& request) -> std::optional<HttpResponse> {
        const std::string& path = request.Path;
        // For the prefix "/site", the path "/site" gets 404, "/sitemap" goes to the next handler,
        // and "/site/a.css" is looked up as "/a.css" in the folder.
        if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        if (path.size() == prefix.size()) return Status(404, "not found\n");
        if (path[prefix.size()] != '/') return std::nullopt;
        // Only the copy's Path is rewritten; the file handler looks at nothing else in the
        // request.
        HttpRequest inner = request;
        inner.Path = path.substr(prefix.size());
        if (inner.Path.back() == '/') inner.Path += "index.html";
        return files(inner);
    };
}

HttpHandler MakeDefaultHttpHandler(const ServerConfig& config) {
    HttpHandler sheet = MakeVersionSheetHandler(config.VersionSheetId, config.VersionSheet);
    HttpHandler files = MakeStaticFileHandler(config.FilesRoot);
    return [sheet, files](const HttpRequest& request) -> std::optional<HttpResponse> {
        // The sheet must come first: with a root set, the file handler answers every path that
        // starts with "/", if only with 404, so nothing after it would be reached.
        if (auto r = sheet(request)) return r;
        return files(request);
    };
}

}  // namespace net
