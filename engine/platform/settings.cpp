/*
 * Holds the settings as one JSON object in memory, loaded on construction and written back whole.
 * Setters and deletes raise a dirty flag when they change something, and Save does nothing while
 * the flag is clear. Loading admits strings and numbers only, and the typed getters check the kind
 * again on each read.
 */
#include "engine/platform/settings.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {

Settings::Settings(const std::filesystem::path& configFolder) : file_(configFolder / FILE_NAME) {
    Load();
}

// A failed write here is logged, but the pending changes are lost with the object.
Settings::~Settings() {
    Save();
}

void Settings::Load() {
    auto text = ReadFileText(file_, /*quietIfMissing=*/true);
    if (!text) {
        Log::Info("No settings file at " + file_.string() + "; starting with empty settings");
        return;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // Text that fails to parse yields a discarded value, which is no object, so this covers both
    // bad JSON and a valid document of another kind, such as an array.
    if (!parsed.is_object()) {
        auto aside = file_;
        aside += ".corrupt";
        std::error_code ec;
        std::filesystem::rename(file_, aside, ec);
        Log::Warning("Settings file " + file_.string() +
                     " is not readable as settings; starting with empty settings" +
                     (ec ? std::string() : " (the old file is kept as " + aside.string() + ")"));
        return;
    }
    // Dropping a key does not set dirty_, so the file keeps it until a later change is saved.
    for (auto& [key, value] : parsed.items()) {
        if (value.is_string() || value.is_number())
            values_[key] = value;
        else
            Log::Warning("Settings key \"" + key + "\" holds no string or number; dropped");
    }
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return std::string(defaultValue);
    return it->get<std::string>();
}

int Settings::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer()) return defaultValue;
    auto value = it->get<int64_t>();
    // A stored 3000000000 fits int64_t but exceeds the 2147483647 of a 32-bit int, so the default
    // is returned instead of a truncated number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(value);
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number()) return defaultValue;
    return it->get<float>();
}

template <class T>
void Settings::Set(std::string_view key, T value) {
    auto it = values_.find(key);
    // 1 and 1.0 compare equal in this library, so the type is checked too; otherwise SetFloat with
    // 1 over a stored integer 1 would leave the integer in place.
    if (it != values_.end() && *it == nlohmann::json(value) &&
        it->type() == nlohmann::json(value).type())
        return;
    values_[std::string(key)] = value;
    dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}
void Settings::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void Settings::SetFloat(std::string_view key, float value) {
    // JSON has no form for infinity or NaN; the library would write null, which Load drops.
    if (!std::isfinite(value)) {
        Log::Warning("Settings key \"" + std::string(key) + "\" refused a non-finite float");
        return;
    }
    // Widening float to double is exact, so GetFloat narrows it back to the same value.
    Set(key, static_cast<double>(value));
}

bool Settings::HasKey(std::string_view key) const {
    return values_.contains(key);
}

void Settings::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Settings::DeleteAll() {
    if (values_.empty()) return;
    values_ = nlohmann::json::object();
    dirty_ = true;
}

bool Settings::Save() {
    if (!dirty_) return true;
    // Replace invalid UTF-8 rather than throw: a setting must never take the game down.
    std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!WriteFileAtomic(file_, text + "\n")) {
        Log::Error("Settings were not saved to " + file_.string() + "; they stay pending");
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
