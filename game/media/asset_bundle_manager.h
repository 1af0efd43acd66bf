#pragma once
// AssetBundleManager: fetches large media from the game's download server the first time it
// is needed and keeps it in the persistent data folder for good; later runs use the local
// copy without touching the network.
//
// Asset names have the form "<first>/<second>", e.g. "movie_ingame_sunny/V_AppIngame_Sunny_1.mp4".
//   videos:  downloaded from <download server>Resources/<whole name>, stored as data/<second>
//   bundles: downloaded from BaseBundleURL + <first>, stored as data/<first>; the asset inside
//            is BaseBundlePath + <whole name>
// A file is fetched only when no file of that name exists. Downloads land in a temporary file
// that is renamed into place once complete, so a transfer cut off halfway is never kept.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/media/asset_bundle.h"
#include "engine/platform/web_request.h"
#include "game/services/scene_singleton.h"

namespace game {

class AssetBundleManager : public SceneSingleton<AssetBundleManager> {
public:
    static constexpr const char* DEFAULT_BUNDLE_PATH = "Assets/AssetBundlesources/";

    // Prefix of bundle download addresses: the download server + "AssetBundleResources/"
    // (from the install config at wake when left empty).
    std::string BaseBundleURL_;
    // Prefix of the asset paths inside a bundle.
    std::string BaseBundlePath_ = DEFAULT_BUNDLE_PATH;
    // Asset name -> bundle name, written each time a bundle name is derived.
    std::map<std::string, std::string> assetBundleNameCache;
    // Asset name -> the bundle loaded for it.
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> assetBundleCache;

    void Awake() override;

    // The video base address: the download server + "Resources/".
    std::string VideoBaseUrl() const;
    std::filesystem::path DataFolder() const;

    // Completes once the video file is present locally, or after a failed download (only
    // logged).
    engine::Task<void> DownloadVideoFromWeb(std::string assetName);

    // The asset of type T (std::string for text, engine::Texture2DPtr for images,
    // std::vector<uint8_t> for bytes, std::filesystem::path for an unpacked video, or the
    // engine::BundleAsset itself); nothing when the download failed or the kind differs.
    template <class T>
    engine::Task<std::optional<T>> LoadResourceFromAll(std::string assetName);
    // The download-or-load-from-disk step; onFinishCallBack is accepted and not called.
    engine::Task<std::optional<engine::BundleAsset>> LoadResourceFromAllAsyncCoroutine(
        std::string bundleUrl, std::string assetName, std::function<void()> onFinishCallBack = {});
    engine::Task<std::optional<engine::BundleAsset>> LoadAssetFromAll(std::string assetName);

    bool IsLoadedAssetBundle(const std::string& assetName);
    std::string GetAssetBundleNameFromAssetName(const std::string& assetName);

    // Downloads under way, for a progress display.
    const std::vector<engine::WebRequestPtr>& ActiveDownloads() const { return active_; }

    // "<first>/<second>" split at every "/".
    static std::vector<std::string> SplitName(const std::string& assetName);

private:
    std::string DownloadServer() const;
    void Forget(const engine::WebRequestPtr& request);
    // A bundle file already opened for another asset of the same bundle.
    std::shared_ptr<engine::AssetBundle> OpenBundle(const std::string& bundleName,
                                                    const std::filesystem::path& file);

    std::vector<engine::WebRequestPtr> active_;
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> bundlesByName_;
};

namespace detail {
template <class T>
std::optional<T> AssetAs(engine::BundleAsset&& asset);
template <>
inline std::optional<engine::BundleAsset> AssetAs(engine::BundleAsset&& asset) {
    return std::move(asset);
}
template <>
inline std::optional<std::string> AssetAs(engine::BundleAsset&& asset) {
    if (asset.Kind == engine::AssetKind::Text) return std::move(asset.Text);
    return std::nullopt;
}
template <>
inline std::optional<engine::Texture2DPtr> AssetAs(engine::BundleAsset&& asset) {
    if (asset.Kind == engine::AssetKind::Image) return std::move(asset.Texture);
    return std::nullopt;
}
template <>
inline std::optional<std::vector<uint8_t>> AssetAs(engine::BundleAsset&& asset) {
    if (asset.Kind == engine::AssetKind::Bytes) return std::move(asset.Bytes);
    return std::nullopt;
}
template <>
inline std::optional<std::filesystem::path> AssetAs(engine::BundleAsset&& asset) {
    if (asset.Kind == engine::AssetKind::Video) return std::move(asset.File);
    return std::nullopt;
}
}  // namespace detail

template <class T>
engine::Task<std::optional<T>> AssetBundleManager::LoadResourceFromAll(std::string assetName) {
    auto asset = co_await LoadAssetFromAll(assetName);
    if (!asset) co_return std::nullopt;
    engine::AssetKind kind = asset->Kind;
    auto typed = detail::AssetAs<T>(std::move(*asset));
    if (!typed)
        engine::Log::Error("LoadResourceFromAll: " + assetName + " is " + engine::ToString(kind) +
                           ", not the type asked for");
    co_return typed;
}

}  // namespace game
