/*
 * Reads assets out of zip archives opened from a file or from memory. Both loaders pass an open
 * Archive to Open, which records the entry names in archive order; from then on an entry is known
 * by its index. LoadAsset chains the steps: Find turns a path into an index, ReadEntry brings the
 * bytes out and checks them, and the extension decides whether they become text, a texture, a
 * cache file or plain bytes. A failure on the way is logged and comes back as null or nullopt.
 */
#include "engine/media/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for most negative values, which bytes of non-ASCII
    // text can have as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

AssetKind KindOf(std::string_view path) {
    // Only the last extension counts, in upper or lower case: clips/Intro.MP4 is Video, and
    // data.json.gz falls through to Bytes.
    std::string ext = Lower(fs::path(path).extension().string());
    for (const char* e : {".txt", ".csv", ".json", ".xml", ".yaml", ".yml", ".md", ".html"})
        if (ext == e) return AssetKind::Text;
    if (ext == ".png") return AssetKind::Image;
    if (ext == ".mp4" || ext == ".m4v" || ext == ".mov") return AssetKind::Video;
    return AssetKind::Bytes;
}

// A file name that is safe in the cache folder: letters, digits and . _ - only.
std::string CacheName(std::string_view text) {
    // Folders are dropped first, so clips/My Intro.mp4 gives My_Intro.mp4.
    std::string name = fs::path(text).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    // A name of dots only, such as .., would mean a folder rather than a file.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "asset";
    return name;
}

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

struct AssetBundle::Archive {
    zip_t* zip = nullptr;
    std::vector<uint8_t> bytes;  // backs an archive opened from memory
    ~Archive() {
        // Closes without writing anything back. The destructor body runs before the members go, so
        // bytes still backs the archive here.
        if (zip) zip_discard(zip);
    }
};

const char* ToString(AssetKind kind) {
    switch (kind) {
        case AssetKind::Text:
            return "Text";
        case AssetKind::Bytes:
            return "Bytes";
        case AssetKind::Image:
            return "Image";
        case AssetKind::Video:
            return "Video";
    }
    return "?";
}

AssetBundle::AssetBundle(std::string name, fs::path cacheFolder, std::unique_ptr<Archive> archive)
    : name_(std::move(name)), cacheFolder_(std::move(cacheFolder)), archive_(std::move(archive)) {}

// Defaulted here because unique_ptr can delete an Archive only where the type is complete.
AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const fs::path& file,
                                                       const fs::path& cacheFolder) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        Log::Warning("Asset bundle " + file.string() + " does not exist");
        return nullptr;
    }
    auto archive = std::make_unique<Archive>();
    int error = 0;
    archive->zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive->zip) {
        Log::Warning("Asset bundle " + file.string() + " is not a readable archive (" +
                     ZipErrorText(error) + "); not loaded");
        return nullptr;
    }
    return Open(std::move(archive), file.filename().string(), cacheFolder);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::span<const uint8_t> bytes,
                                                         std::string name,
                                                         const fs::path& cacheFolder) {
    auto archive = std::make_unique<Archive>();
    // libzip reads from this buffer without copying it, so the Archive keeps its own copy for as
    // long as zip is open. The 0 passed below leaves freeing it to the vector.
    archive->bytes.assign(bytes.begin(), bytes.end());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &error);
    if (source) archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive->zip) {
        Log::Warning("Asset bundle " + name + " is not a readable archive (" +
                     zip_error_strerror(&error) + "); not loaded");
        // A successful open takes over the source; after a failed one it is still ours to free.
        if (source) zip_source_free(source);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    return Open(std::move(archive), std::move(name), cacheFolder);
}

std::shared_ptr<AssetBundle> AssetBundle::Open(std::unique_ptr<Archive> archive, std::string name,
                                               const fs::path& cacheFolder) {
    std::shared_ptr<AssetBundle> bundle(
        new AssetBundle(std::move(name), cacheFolder, std::move(archive)));
    zip_int64_t count = zip_get_num_entries(bundle->archive_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(bundle->archive_->zip, static_cast<zip_uint64_t>(i), 0);
        // An unreadable name becomes an empty entry, so positions in names_ keep matching the
        // archive's indices.
        bundle->names_.push_back(entry ? entry : "");
    }
    Log::Info("Asset bundle " + bundle->name_ + " loaded with " + std::to_string(count) +
              " entries");
    return bundle;
}

int64_t AssetBundle::Find(std::string_view path) const {
    if (path.empty() || path.back() == '/') return -1;
    // An exact match wins over one that differs in case: with Logo.png listed before logo.png,
    // asking for logo.png gives the second and LOGO.PNG the first.
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == path) return static_cast<int64_t>(i);
    std::string lower = Lower(path);
    for (size_t i = 0; i < names_.size(); ++i)
        if (Lower(names_[i]) == lower) return static_cast<int64_t>(i);
    return -1;
}

bool AssetBundle::Contains(std::string_view path) const {
    return Find(path) >= 0;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& n : names_)
        if (!n.empty() && n.back() != '/') names.push_back(n);
    return names;
}

std::optional<std::vector<uint8_t>> AssetBundle::ReadEntry(int64_t index, const std::string& path) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        Log::Warning("Asset bundle " + name_ + ": " + path + " " + why + "; not loaded");
        return std::nullopt;
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    auto i = static_cast<zip_uint64_t>(index);
    if (zip_stat_index(archive_->zip, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return fail("has no readable size");
    // The declared size is tested before a buffer of that size is allocated.
    if (stat.size > MAX_ENTRY_BYTES) return fail("is too large");
    zip_file_t* file = zip_fopen_index(archive_->zip, i, 0);
    if (!file) return fail(std::string("cannot be opened (") + zip_strerror(archive_->zip) + ")");
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    size_t got = 0;
    while (got < bytes.size()) {
        // One read may return fewer bytes than asked, so the loop goes on until the buffer is
        // full, the entry ends or an error comes.
        zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // One more read reaches the end, where the checksum is compared.
    uint8_t extra = 0;
    // 0 means the entry ends exactly at its declared size; 1 means more data follows, and -1 an
    // error or a short read. An empty entry passes and gives an empty vector, not nullopt.
    zip_int64_t tail = got == bytes.size() ? zip_fread(file, &extra, 1) : -1;
    // Copied before zip_fclose, which frees the file object that owns the text.
    std::string error = zip_file_strerror(file);
    zip_fclose(file);
    if (got != bytes.size() || tail != 0) return fail("is damaged (" + error + ")");
    return bytes;
}

bool AssetBundle::UnpackVideo(const std::string& path, const std::vector<uint8_t>& bytes,
                              BundleAsset& asset) {
    // A bundle pack.zip with the entry clips/Intro.mp4 lands in bundles/pack.zip/Intro.mp4 under
    // the cache folder.
    asset.File = cacheFolder_ / "bundles" / CacheName(name_) / CacheName(path);
    std::error_code ec;
    // Unpacked earlier from the same bytes: keep it (the player may have it open).
    if (fs::is_regular_file(asset.File, ec) && fs::file_size(asset.File, ec) == bytes.size()) {
        auto existing = ReadFileText(asset.File, true, MAX_ENTRY_BYTES);
        // Where char is signed, byte 0xE9 reads as -23, so the file's side is cast before it is
        // compared.
        if (existing && std::equal(existing->begin(), existing->end(), bytes.begin(),
                                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
            return true;
    }
    if (!WriteFileAtomic(asset.File, bytes)) {
        Log::Warning("Asset bundle " + name_ + ": " + path + " could not be unpacked; not loaded");
        return false;
    }
    return true;
}

std::optional<BundleAsset> AssetBundle::LoadAsset(std::string_view path) {
    int64_t index = Find(path);
    if (index < 0) {
        Log::Warning("Asset bundle " + name_ + " holds no asset " + std::string(path));
        return std::nullopt;
    }
    BundleAsset asset;
    // Takes the archive's spelling, which may differ in case from the request.
    asset.Path = names_[static_cast<size_t>(index)];
    asset.Kind = KindOf(asset.Path);
    auto bytes = ReadEntry(index, asset.Path);
    if (!bytes) return std::nullopt;
    switch (asset.Kind) {
        case AssetKind::Text: {
            // Skips a leading UTF-8 byte order mark, EF BB BF, so it does not become part of the
            // text.
            size_t skip = bytes->size() >= 3 && (*bytes)[0] == 0xEF && (*bytes)[1] == 0xBB &&
                                  (*bytes)[2] == 0xBF
                              ? 3
                              : 0;
            asset.Text.assign(bytes->begin() + static_cast<std::ptrdiff_t>(skip), bytes->end());
            break;
        }
        case AssetKind::Image:
            asset.Texture = std::make_shared<Texture2D>();
            if (!asset.Texture->LoadImage(*bytes)) {
                Log::Warning("Asset bundle " + name_ + ": " + asset.Path +
                             " is no PNG image; not loaded");
                return std::nullopt;
            }
            asset.Texture->name = fs::path(asset.Path).stem().string();
            // An image keeps its PNG bytes beside the decoded texture.
            asset.Bytes = std::move(*bytes);
            break;
        case AssetKind::Video:
            // Only the file path goes out; asset.Bytes stays empty and the buffer is released on
            // return.
            if (!UnpackVideo(asset.Path, *bytes, asset)) return std::nullopt;
            break;
        case AssetKind::Bytes:
            asset.Bytes = std::move(*bytes);
            break;
    }
    return asset;
}

}  // namespace engine
