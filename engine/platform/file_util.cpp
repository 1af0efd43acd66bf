/*
 * Writes files so that the destination name shows either its old content or the complete new one,
 * and reads whole files into memory. An AtomicFile goes through Open, any number of Writes and
 * then Commit, which flushes the data, gives it its final name and syncs the folder, in that
 * order. The temporary file sits in the destination's folder because rename and link work only
 * within one file system. A failed write is remembered in failed_, so a later Commit discards the
 * file instead of publishing part of it.
 */
#include "engine/platform/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Makes the rename durable too: without this a crash can lose the new directory entry.
void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which means the current folder.
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    ::fsync(dirFd);
    ::close(dirFd);
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped. On failure
// errno is left as write() set it, for the caller's message.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal interrupted the call before anything was written; the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Open(const fs::path& destination, Mode mode) {
    // An object can be reused: an earlier file that was not committed is dropped first.
    Discard();
    failed_ = false;
    destinationExisted_ = false;
    mode_ = mode;
    destination_ = destination;
    fs::path folder = destination.parent_path();
    if (!folder.empty() && !EnsureFolder(folder)) return false;
    // Hidden so a picture viewer or the cache never sees the half-written file.
    std::string pattern = (folder / ("." + destination.filename().string() + ".tmp-XXXXXX"));
    // mkostemp writes the chosen name over the XXXXXX, so it needs a writable buffer ending in a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Log::Error("Could not create a temporary file for " + destination.string() + ": " +
                   ErrnoText(errno) + "; nothing written");
        return false;
    }
    // mkstemp makes 0600; a normal data file gets the usual permissions.
    ::fchmod(fd_, 0644);
    // Set only once the file exists, so Discard never unlinks a name that was not created.
    temporary_ = name.data();
    return true;
}

bool AtomicFile::Write(std::span<const uint8_t> bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
        Log::Error("Could not write " + destination_.string() + ": " + ErrnoText(errno) +
                   "; the file is left as it was");
        // Part of the bytes may already be in the temporary file, so further writes and Commit are
        // refused until the next Open.
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::Commit() {
    // An empty temporary_ means nothing was opened, or the file was already committed or
    // discarded.
    if (temporary_.empty() || failed_) {
        Discard();
        return false;
    }
    // On a retry after a taken name the descriptor is already flushed and closed, so this step is
    // skipped.
    if (fd_ >= 0) {
        // The data must be on disk before the name changes; otherwise a crash could leave the new
        // name pointing at incomplete content.
        bool synced = ::fsync(fd_) == 0;
        // Kept because close() may change errno before the message is built.
        int syncError = errno;
        ::close(fd_);
        fd_ = -1;
        if (!synced) {
            Log::Error("Could not flush " + destination_.string() + ": " + ErrnoText(syncError) +
                       "; the file is left as it was");
            Discard();
            return false;
        }
    }
    // Cleared for each attempt, so a retry does not report the previous name's answer.
    destinationExisted_ = false;
    if (mode_ == Mode::Replace) {
        if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
            Log::Error("Could not move " + destination_.string() +
                       " into place: " + ErrnoText(errno) + "; the file is left as it was");
            Discard();
            return false;
        }
    } else {
        // link() refuses an existing name atomically, unlike rename().
        if (::link(temporary_.c_str(), destination_.c_str()) == 0) {
            ::unlink(temporary_.c_str());
        } else if (errno == EEXIST) {
            destinationExisted_ = true;
            return false;  // the temporary file stays for a retry under another name
        } else {
            // A file system without hard links: check, then rename (a small race we accept).
            std::error_code ec;
            if (fs::exists(destination_, ec)) {
                destinationExisted_ = true;
                return false;
            }
            if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
                Log::Error("Could not move " + destination_.string() +
                           " into place: " + ErrnoText(errno) + "; nothing written");
                Discard();
                return false;
            }
        }
    }
    // The temporary name is gone by now; clearing it keeps the destructor from trying to unlink
    // it.
    temporary_.clear();
    SyncFolder(destination_.parent_path());
    return true;
}

// Changes only the target of the next Commit. The temporary file stays where Open made it, so the
// new path must be on the same file system.
void AtomicFile::SetDestination(const fs::path& destination) {
    destination_ = destination;
}

// Can be called repeatedly, as each part is reset once released. failed_ is left alone; only Open
// clears it.
void AtomicFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes) {
    AtomicFile file;
    // The chain stops at the first failure, and the destructor then removes the temporary file.
    return file.Open(path) && file.Write(bytes) && file.Commit();
}

bool WriteFileAtomic(const fs::path& path, std::string_view text) {
    AtomicFile file;
    return file.Open(path) && file.Write(text) && file.Commit();
}

std::optional<std::string> ReadFileText(const fs::path& path, bool quietIfMissing,
                                        uint64_t maxBytes) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        if (!quietIfMissing) Log::Warning("File " + path.string() + " does not exist");
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        Log::Warning("File " + path.string() + " is not a regular file; not read");
        return std::nullopt;
    }
    auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        Log::Warning("File " + path.string() + " is too large or unreadable; not read");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    // Reading fails if the file has shrunk since its size was taken; bytes added since then are
    // not read. An empty file succeeds and gives an empty string, which differs from nothing.
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        Log::Warning("Could not read " + path.string() + "; treated as missing");
        return std::nullopt;
    }
    return text;
}

bool EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // Another process may have created the folder in the meantime, so an error counts only if
    // there is still no folder.
    if (ec && !fs::is_directory(folder)) {
        Log::Error("Could not create the folder " + folder.string() + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace engine
