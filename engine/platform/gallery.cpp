/*
 * Saves a picture into an album folder under the first free name. SaveImage writes the bytes once,
 * to a temporary file, and then tries candidate names until a Commit succeeds, so a taken name
 * costs another attempt at naming and not another write.
 */
#include "engine/platform/gallery.h"

#include <string>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr int MAX_NAME_TRIES = 10000;

// The last path component with control characters dropped; `fallback` when nothing usable is left.
std::string SafeName(std::string_view text, std::string_view fallback) {
    std::string name(text);
    // Both kinds of slash count, so "a/b\c.png" gives "c.png". A name ending in a slash leaves
    // nothing and gets the fallback.
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    // "." and ".." would name a folder and not an entry inside it.
    if (clean.empty() || clean == "." || clean == "..") return std::string(fallback);
    return clean;
}

// For "cat.png", attempt 1 gives "cat.png" and attempt 2 gives "cat (2).png".
fs::path Candidate(const fs::path& folder, const fs::path& name, int attempt) {
    if (attempt == 1) return folder / name;
    return folder / (name.stem().string() + " (" + std::to_string(attempt) + ")" +
                     name.extension().string());
}

}  // namespace

std::optional<fs::path> Gallery::SaveImage(std::span<const uint8_t> bytes, std::string_view album,
                                           std::string_view fileName) {
    fs::path folder = folder_ / SafeName(album, "Yomibi");
    fs::path name = SafeName(fileName, "picture.png");
    AtomicFile file;
    if (!file.Open(folder / name, AtomicFile::Mode::NoOverwrite) || !file.Write(bytes)) {
        Log::Error("The picture " + name.string() + " was not saved to the gallery");
        return std::nullopt;
    }
    for (int attempt = 1; attempt <= MAX_NAME_TRIES; ++attempt) {
        file.SetDestination(Candidate(folder, name, attempt));
        if (file.Commit()) {
            Log::Info("Saved the picture to " + file.Destination().string());
            return file.Destination();
        }
        // After any other failure Commit has discarded the temporary file, so another name could
        // not succeed.
        if (!file.DestinationExisted()) break;
    }
    Log::Error("The picture " + name.string() + " was not saved to the gallery");
    return std::nullopt;
}

}  // namespace engine
