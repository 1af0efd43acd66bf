/*
 * Resolves the game's folders through chains of fallbacks. The home folder is found first, since
 * the XDG defaults lie below it; data, config and cache then get the app folder name appended, and
 * a YOMIBI_ variable replaces the finished path. Shipped assets take a separate search near the
 * executable and in the source tree.
 */
#include "engine/platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/log.h"

#ifndef YOMIBI_SOURCE_DIR
#define YOMIBI_SOURCE_DIR ""
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr const char* APP_FOLDER = "yomibi";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // The user database covers a process started without HOME.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    Log::Warning("No home folder is known; using the current folder instead");
    return fs::current_path();
}

// An XDG variable only counts when it holds an absolute path.
fs::path XdgBase(const char* variable, const fs::path& fallback) {
    // An unset variable becomes an empty path, which is not absolute, so it takes the fallback
    // too.
    fs::path value = Env(variable);
    return value.is_absolute() ? value : fallback;
}

// Reads XDG_PICTURES_DIR from user-dirs.dirs: `XDG_PICTURES_DIR="$HOME/Pictures"`.
fs::path PicturesFromUserDirs(const fs::path& configHome, const fs::path& home) {
    // A missing file makes the first getline fail, so the result is empty and the caller moves on
    // to its own default.
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // For "$HOME/Pictures" the substring from 5 is "/Pictures"; relative_path drops the
        // leading slash, because joining an absolute path would discard home.
        if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
        if (fs::path(value).is_absolute()) return value;
    }
    return {};
}

// Unlike XdgBase, this accepts a relative path; only an unset or empty variable keeps the
// fallback.
fs::path Override(const char* variable, fs::path fallback) {
    fs::path value = Env(variable);
    return value.empty() ? std::move(fallback) : value;
}

bool IsFolder(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

Paths Paths::FromEnvironment() {
    fs::path home = HomeFolder();
    fs::path dataHome = XdgBase("XDG_DATA_HOME", home / ".local/share");
    fs::path configHome = XdgBase("XDG_CONFIG_HOME", home / ".config");
    fs::path cacheHome = XdgBase("XDG_CACHE_HOME", home / ".cache");
    fs::path pictures = XdgBase("XDG_PICTURES_DIR", {});
    if (pictures.empty()) pictures = PicturesFromUserDirs(configHome, home);
    if (pictures.empty()) pictures = home / "Pictures";

    Paths paths;
    paths.data_ = Override("YOMIBI_DATA_DIR", dataHome / APP_FOLDER);
    paths.config_ = Override("YOMIBI_CONFIG_DIR", configHome / APP_FOLDER);
    paths.cache_ = Override("YOMIBI_CACHE_DIR", cacheHome / APP_FOLDER);
    paths.pictures_ = Override("YOMIBI_PICTURES_DIR", pictures);
    paths.assets_ = FindAssetsFolder();
    return paths;
}

Paths Paths::UnderRoot(const path& root) {
    Paths paths;
    paths.data_ = root / "data";
    paths.config_ = root / "config";
    paths.cache_ = root / "cache";
    paths.pictures_ = root / "pictures";
    paths.assets_ = FindAssetsFolder();
    return paths;
}

Paths::path Paths::FindAssetsFolder() {
    fs::path fromEnv = Env("YOMIBI_ASSETS_DIR");
    if (!fromEnv.empty()) {
        // An explicit setting wins even when it is no folder: the problem is logged and the path
        // still returned, so the search below does not hide a mistyped value.
        if (!IsFolder(fromEnv))
            Log::Warning("YOMIBI_ASSETS_DIR " + fromEnv.string() + " is not a folder");
        return fromEnv;
    }
    fs::path exeFolder = ExecutableFolder();
    if (!exeFolder.empty()) {
        // For a binary in /opt/game/bin this tries /opt/game/bin/assets, /opt/game/assets, then
        // /opt/game/share/yomibi/assets.
        for (const fs::path& candidate :
             {exeFolder / "assets", exeFolder.parent_path() / "assets",
              exeFolder.parent_path() / "share" / APP_FOLDER / "assets"})
            if (IsFolder(candidate)) return candidate;
    }
    fs::path source = fs::path(YOMIBI_SOURCE_DIR) / "assets";
    if (IsFolder(source)) return source;
    Log::Warning("No shipped-assets folder found; set YOMIBI_ASSETS_DIR");
    // Returned although it is no folder, so a non-empty result does not prove that the assets
    // exist.
    return source;
}

}  // namespace engine
