#pragma once
// Whole-file reads and writes that never leave a half-written file in place: every write goes
// to a temporary file in the destination's folder and is renamed over it once complete.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// A file being written: the bytes land in a temporary sibling and appear at the destination
// only on Commit. Destroying it uncommitted removes the temporary file.
class AtomicFile {
public:
    enum class Mode {
        Replace,      // an existing file at the destination is replaced
        NoOverwrite,  // Commit fails when the destination already exists
    };

    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the destination's folder when missing. False (logged) when no temporary file
    // could be made.
    bool Open(const std::filesystem::path& destination, Mode mode = Mode::Replace);
    bool IsOpen() const { return fd_ >= 0; }
    bool Write(std::span<const uint8_t> bytes);
    bool Write(std::string_view text);
    // Flushes to disk and moves the file into place. False (logged) on any failure; with
    // NoOverwrite, an existing destination is a quiet failure the caller can retry with
    // another name (DestinationExisted() tells it apart).
    bool Commit();
    void Discard();
    // After a NoOverwrite Commit found the name taken: try again under another name.
    void SetDestination(const std::filesystem::path& destination);
    bool DestinationExisted() const { return destinationExisted_; }
    const std::filesystem::path& Destination() const { return destination_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    bool destinationExisted_ = false;
    Mode mode_ = Mode::Replace;
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
};

// Writes the whole file through AtomicFile (Replace). False, logged, on failure.
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

// The whole file, or nothing when it is missing or unreadable (logged unless missing and
// quietIfMissing). Files over maxBytes are refused.
std::optional<std::string> ReadFileText(const std::filesystem::path& path,
                                        bool quietIfMissing = false,
                                        uint64_t maxBytes = 512ull << 20);

// Creates the folder and its parents; false (logged) when that fails.
bool EnsureFolder(const std::filesystem::path& folder);

}  // namespace engine
