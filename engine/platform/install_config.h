#pragma once
// The install config: the install's own settings, text by "section.key", read from a small
// TOML file, yomibi.toml (the part of TOML detail/toml_subset.h reads). The engine knows no
// entry; the game reads its entries through a typed view of its own.
//
//   [section]
//   key = "value"        # the entry "section.key"
//
// An entry the file does not set reads as the default the program gave it, if any. Values of
// entries marked secret are registered with the log's masking.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InstallConfig {
public:
    static constexpr const char* FILE_NAME = "yomibi.toml";

    // The file named by the flag, else YOMIBI_CONFIG, else configFolder/yomibi.toml. A missing
    // file gives an empty config (logged).
    static InstallConfig Load(const std::filesystem::path& configFolder,
                              const std::optional<std::filesystem::path>& flagPath = std::nullopt);
    // The file alone (no environment). Bad lines and values that are no "string" are logged
    // and skipped.
    static InstallConfig LoadFile(const std::filesystem::path& file);
    static InstallConfig Parse(std::string_view text, std::string_view origin = "config");

    // The value the file (or Set) gave the entry, else its default, else `fallback`.
    std::string Get(std::string_view entry, std::string_view fallback = "") const;
    // True when the file (or Set) gave the entry a value, e.g. "sheet.host".
    bool IsSet(std::string_view entry) const;
    void Set(std::string_view entry, std::string value);
    // The value read while the entry is not set.
    void SetDefault(std::string_view entry, std::string value);
    // Registers the entry's value with the log's masking, now and after every Set.
    void MarkSecret(std::string_view entry);

    // The entries that are set, by name.
    std::vector<std::string> SetEntries() const;
    // The file the entries were read from; empty when none was.
    const std::filesystem::path& Source() const { return source_; }

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::map<std::string, std::string, std::less<>> defaults_;
    std::set<std::string, std::less<>> secrets_;
    std::filesystem::path source_;
};

}  // namespace engine
