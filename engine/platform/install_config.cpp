/*
 * Keeps an install's text settings in two layers: values_, from the file or Set, and defaults_,
 * from the program. Load picks the path, LoadFile reads it, and Parse turns its text into entries,
 * logging whatever it leaves out. Get looks through the layers in that order, while IsSet and
 * SetEntries see only values_. The names in secrets_ decide which values are also passed to
 * Secrets.
 */
#include "engine/platform/install_config.h"

#include <cstdlib>
#include <variant>

#include "engine/core/log.h"
#include "engine/platform/detail/toml_subset.h"
#include "engine/platform/file_util.h"
#include "engine/platform/secrets.h"

namespace engine {

InstallConfig InstallConfig::Parse(std::string_view text, std::string_view origin) {
    InstallConfig config;
    auto doc = detail::ParseTomlSubset(text);
    for (const auto& error : doc.errors)
        Log::Warning("Install config " + std::string(origin) + ", " + error + "; line skipped");
    for (const auto& [entry, value] : doc.values) {
        // Integers and booleans parse but are not kept: port = 80 is ignored with a warning, port
        // = "80" is stored.
        if (!std::holds_alternative<std::string>(value)) {
            Log::Warning("Install config " + std::string(origin) + ": " + entry +
                         " must be a \"string\"; ignored");
            continue;
        }
        config.values_[entry] = std::get<std::string>(value);
    }
    return config;
}

InstallConfig InstallConfig::LoadFile(const std::filesystem::path& file) {
    // The cap is 1 MiB (1 << 20 bytes). A larger or unreadable file also gives nothing and leads
    // to an empty config.
    auto text = ReadFileText(file, /*quietIfMissing=*/true, 1 << 20);
    if (!text) {
        Log::Info("No install config at " + file.string() + "; using the built-in services");
        return InstallConfig();
    }
    InstallConfig config = Parse(*text, file.string());
    config.source_ = file;
    Log::Info("Install config read from " + file.string());
    return config;
}

InstallConfig InstallConfig::Load(const std::filesystem::path& configFolder,
                                  const std::optional<std::filesystem::path>& flagPath) {
    std::filesystem::path file = configFolder / FILE_NAME;
    // An empty flag or an empty variable counts as not given, and the next choice applies.
    if (flagPath && !flagPath->empty())
        file = *flagPath;
    else if (const char* env = std::getenv("YOMIBI_CONFIG"); env && *env)
        file = env;
    return LoadFile(file);
}

std::string InstallConfig::Get(std::string_view entry, std::string_view fallback) const {
    // A value set to empty text still counts as set and hides the default.
    if (auto it = values_.find(entry); it != values_.end()) return it->second;
    if (auto it = defaults_.find(entry); it != defaults_.end()) return it->second;
    return std::string(fallback);
}

bool InstallConfig::IsSet(std::string_view entry) const {
    return values_.find(entry) != values_.end();
}

void InstallConfig::Set(std::string_view entry, std::string value) {
    // Must come before the move below, which may leave `value` without its text.
    if (secrets_.count(entry)) Secrets::Add(value);
    values_.insert_or_assign(std::string(entry), std::move(value));
}

void InstallConfig::SetDefault(std::string_view entry, std::string value) {
    defaults_.insert_or_assign(std::string(entry), std::move(value));
}

// The name is remembered even when the entry has no value yet, so marking works before or after
// the value is set.
void InstallConfig::MarkSecret(std::string_view entry) {
    secrets_.emplace(entry);
    if (auto it = values_.find(entry); it != values_.end()) Secrets::Add(it->second);
}

std::vector<std::string> InstallConfig::SetEntries() const {
    std::vector<std::string> entries;
    for (const auto& [entry, value] : values_) entries.push_back(entry);
    return entries;
}

}  // namespace engine
