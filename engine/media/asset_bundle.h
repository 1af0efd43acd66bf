#pragma once
// Asset bundles: ZIP archives of assets addressed by their path inside the archive
// ("Assets/AssetBundlesources/movie/clip.mp4"). The kind of an asset follows its extension:
//   .txt .csv .json .xml .yaml .yml .md .html   text (a UTF-8 byte-order mark is dropped)
//   .png                                        an image, decoded into a texture
//   .mp4 .m4v .mov                              a video, unpacked into the cache folder so the
//                                               video player can open it as a file
//   anything else                               bytes
// A damaged archive or entry is logged and gives nothing; nothing here throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture2d.h"

namespace engine {

enum class AssetKind { Text, Bytes, Image, Video };
const char* ToString(AssetKind kind);

struct BundleAsset {
    AssetKind Kind = AssetKind::Bytes;
    std::string Path;            // as stored in the archive
    std::string Text;            // Text
    std::vector<uint8_t> Bytes;  // Bytes, and the PNG bytes of an Image
    Texture2DPtr Texture;        // Image
    std::filesystem::path File;  // Video: the unpacked file
};

class AssetBundle {
public:
    static constexpr uint64_t MAX_ENTRY_BYTES = 512ull << 20;

    // Nothing (logged) when the file is missing or not a readable ZIP archive. Videos are
    // unpacked below cacheFolder/bundles/<bundle file name>/.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file,
                                                     const std::filesystem::path& cacheFolder);
    // The same from bytes in memory (copied); `name` names the bundle in logs and the cache.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::span<const uint8_t> bytes,
                                                       std::string name,
                                                       const std::filesystem::path& cacheFolder);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& Name() const { return name_; }
    // The asset at this path (exact, else ignoring letter case); nothing (logged) when the
    // bundle has no such asset or it cannot be read.
    std::optional<BundleAsset> LoadAsset(std::string_view path);
    bool Contains(std::string_view path) const;
    std::vector<std::string> GetAllAssetNames() const;

private:
    struct Archive;
    AssetBundle(std::string name, std::filesystem::path cacheFolder,
                std::unique_ptr<Archive> archive);
    static std::shared_ptr<AssetBundle> Open(std::unique_ptr<Archive> archive, std::string name,
                                             const std::filesystem::path& cacheFolder);
    int64_t Find(std::string_view path) const;
    std::optional<std::vector<uint8_t>> ReadEntry(int64_t index, const std::string& path);
    bool UnpackVideo(const std::string& path, const std::vector<uint8_t>& bytes,
                     BundleAsset& asset);

    std::string name_;
    std::filesystem::path cacheFolder_;
    std::unique_ptr<Archive> archive_;
    std::vector<std::string> names_;
};

}  // namespace engine
