#pragma once
// The folders the game reads and writes, after the XDG base-directory rules:
//   data      XDG_DATA_HOME/yomibi   (~/.local/share/yomibi): downloads, shared pictures
//   config    XDG_CONFIG_HOME/yomibi (~/.config/yomibi): settings, the install config
//   cache     XDG_CACHE_HOME/yomibi  (~/.cache/yomibi): files unpacked from asset bundles
//   pictures  XDG_PICTURES_DIR or ~/Pictures: the device gallery
//   assets    the shipped assets: YOMIBI_ASSETS_DIR, else assets/ next to the binary (or one
//             folder up), else the source tree's assets/
// Each can be overridden by environment (YOMIBI_DATA_DIR, YOMIBI_CONFIG_DIR,
// YOMIBI_CACHE_DIR, YOMIBI_PICTURES_DIR, YOMIBI_ASSETS_DIR) or by a setter; tests use
// Paths::UnderRoot to keep everything in a temporary folder.

#include <filesystem>

namespace engine {

class Paths {
public:
    using path = std::filesystem::path;

    // Folders resolved from the environment. Nothing is created on disk.
    static Paths FromEnvironment();
    // data, config, cache and pictures below root; assets resolved as usual.
    static Paths UnderRoot(const path& root);

    const path& DataFolder() const { return data_; }
    const path& ConfigFolder() const { return config_; }
    const path& CacheFolder() const { return cache_; }
    const path& PicturesFolder() const { return pictures_; }
    const path& AssetsFolder() const { return assets_; }

    void SetDataFolder(path folder) { data_ = std::move(folder); }
    void SetConfigFolder(path folder) { config_ = std::move(folder); }
    void SetCacheFolder(path folder) { cache_ = std::move(folder); }
    void SetPicturesFolder(path folder) { pictures_ = std::move(folder); }
    void SetAssetsFolder(path folder) { assets_ = std::move(folder); }

    // The shipped-assets folder on its own (the same search as FromEnvironment).
    static path FindAssetsFolder();

private:
    path data_, config_, cache_, pictures_, assets_;
};

}  // namespace engine
