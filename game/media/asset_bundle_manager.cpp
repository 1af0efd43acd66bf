/*
 * Maps an asset name to a file in the data folder, downloads that file on first use, and yields
 * either a video on disk or an asset read out of a bundle. Both download paths run alike: look on
 * disk, start the request, keep it in active_ while the coroutine waits, then drop it and check
 * the outcome. Bundle loads enter through LoadAssetFromAll, which answers from assetBundleCache
 * when it can and otherwise derives the address and goes on through
 * LoadResourceFromAllAsyncCoroutine to OpenBundle. Unless the bundle address prefix was set by
 * hand, Awake has to run before the first bundle download.
 */
#include "game/media/asset_bundle_manager.h"

#include <algorithm>
#include <system_error>

#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "game/services/install/install_settings.h"

namespace game {
namespace {

// The error_code overload turns a failed lookup into false instead of an exception, so an
// unreachable path counts as a missing file. A directory of that name gives false too.
bool FileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

void AssetBundleManager::Awake() {
    if (!CheckInstance()) return;
    if (BaseBundleURL_.empty()) BaseBundleURL_ = DownloadServer() + "AssetBundleResources/";
}

std::string AssetBundleManager::DownloadServer() const {
    if (auto* platform = world().GetService<engine::PlatformServices>())
        return InstallSettings(platform->config).DownloadServer();
    return {};
}

std::string AssetBundleManager::VideoBaseUrl() const {
    return DownloadServer() + "Resources/";
}

std::filesystem::path AssetBundleManager::DataFolder() const {
    // The fallback keeps the folder resolvable without platform services, so files already on disk
    // can still be opened; only a download needs the service.
    if (auto* platform = world().GetService<engine::PlatformServices>())
        return platform->paths.DataFolder();
    return engine::Paths::FromEnvironment().DataFolder();
}

// Returns at least one part, so callers may read [0] unchecked, while [1] needs a size test. "a/b"
// gives {"a", "b"}, "a" gives {"a"}, and "a/" gives {"a", ""}.
std::vector<std::string> AssetBundleManager::SplitName(const std::string& assetName) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = assetName.find('/', start);
        parts.push_back(assetName.substr(
            start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

void AssetBundleManager::Forget(const engine::WebRequestPtr& request) {
    std::erase(active_, request);
}

engine::Task<void> AssetBundleManager::DownloadVideoFromWeb(std::string assetName) {
    std::string address = VideoBaseUrl() + assetName;
    auto parts = SplitName(assetName);
    if (parts.size() < 2) {
        // The name has no file part: there is nothing to store, so nothing is fetched.
        engine::Log::Error("DownloadVideoFromWeb: '" + assetName +
                           "' has no '/'; nothing downloaded");
        co_return;
    }
    // Only the second part names the local file, so second parts must be unique across folders:
    // two names that share one would share the file.
    std::filesystem::path local = DataFolder() / parts[1];
    if (FileExists(local)) co_return;
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform) {
        engine::Log::Error("DownloadVideoFromWeb: no web client; " + assetName + " not downloaded");
        co_return;
    }
    engine::WebRequestPtr request = platform->web.Download(address, local);
    // Listed before the wait so that ActiveDownloads() shows it in flight. Forget runs before the
    // success test, so a failed request leaves the list as well.
    active_.push_back(request);
    engine::Log::Info("Start DL: " + address);
    co_await request;
    Forget(request);
    if (!request->Succeeded()) engine::Log::Error(request->Error());
}

// Needs both the bundle file on disk and a cache entry under the whole asset name. A second asset
// of an opened bundle is therefore false at first and takes the load path, where OpenBundle reuses
// the bundle.
bool AssetBundleManager::IsLoadedAssetBundle(const std::string& assetName) {
    std::filesystem::path file = DataFolder() / SplitName(assetName)[0];
    engine::Log::Info("IsLoad: " + file.string());
    return FileExists(file) && assetBundleCache.count(assetName) > 0;
}

std::string AssetBundleManager::GetAssetBundleNameFromAssetName(const std::string& assetName) {
    std::string bundle = SplitName(assetName)[0];
    engine::Log::Info(bundle);
    assetBundleNameCache[assetName] = bundle;
    return bundle;
}

engine::Task<std::optional<engine::BundleAsset>> AssetBundleManager::LoadAssetFromAll(
    std::string assetName) {
    if (IsLoadedAssetBundle(assetName)) {
        std::string path = BaseBundlePath_ + assetName;
        engine::Log::Info("Loaded: " + path);
        // The check above found this key, so operator[] cannot insert an empty entry here.
        co_return assetBundleCache[assetName]->LoadAsset(path);
    }
    std::string bundleName = GetAssetBundleNameFromAssetName(assetName);
    std::string bundleUrl = BaseBundleURL_ + bundleName;
    auto result = co_await LoadResourceFromAllAsyncCoroutine(bundleUrl, assetName);
    co_return result;
}

std::shared_ptr<engine::AssetBundle> AssetBundleManager::OpenBundle(
    const std::string& bundleName, const std::filesystem::path& file) {
    // One bundle file is opened once, whichever of its assets asked first.
    auto it = bundlesByName_.find(bundleName);
    if (it != bundlesByName_.end() && it->second) return it->second;
    std::filesystem::path cache;
    if (auto* platform = world().GetService<engine::PlatformServices>())
        cache = platform->paths.CacheFolder();
    else
        cache = engine::Paths::FromEnvironment().CacheFolder();
    auto bundle = engine::AssetBundle::LoadFromFile(file, cache);
    // Only a successful open is remembered, so after a failure the next call tries the file again.
    if (bundle) bundlesByName_[bundleName] = bundle;
    return bundle;
}

// The strings are taken by value because assetName is read again after the waits, when a caller's
// string could be gone. The result is empty without a web client for a needed download, after a
// failed transfer, or when the bundle does not open.
engine::Task<std::optional<engine::BundleAsset>>
AssetBundleManager::LoadResourceFromAllAsyncCoroutine(std::string bundleUrl, std::string assetName,
                                                      std::function<void()> onFinishCallBack) {
    (void)onFinishCallBack;
    engine::Log::Info("request: " + bundleUrl);
    std::string bundleName = SplitName(assetName)[0];
    std::filesystem::path file = DataFolder() / bundleName;
    engine::Log::Info(file.string());
    if (!FileExists(file)) {
        auto* platform = world().GetService<engine::PlatformServices>();
        if (!platform) {
            engine::Log::Error("LoadResourceFromAll: no web client; " + bundleUrl +
                               " not downloaded");
            co_return std::nullopt;
        }
        engine::WebRequestPtr request = platform->web.Download(bundleUrl, file);
        active_.push_back(request);
        engine::Log::Info("Start DL: " + bundleUrl);
        co_await request;
        Forget(request);
        if (!request->Succeeded()) {
            engine::Log::Error(request->Error());
            co_return std::nullopt;
        }
        // Yields once between the finished download and the opening; a bundle already on disk
        // skips this and opens without suspending.
        co_await engine::NextFrame();
    }
    auto bundle = OpenBundle(bundleName, file);
    if (!bundle) co_return std::nullopt;
    // Keyed by the whole asset name because IsLoadedAssetBundle looks it up that way; several keys
    // can share one bundle.
    assetBundleCache[assetName] = bundle;
    co_return bundle->LoadAsset(BaseBundlePath_ + assetName);
}

}  // namespace game
