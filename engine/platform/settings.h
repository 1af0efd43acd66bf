#pragma once
// The persistent settings store: string, int and float values by key in one JSON file in the
// config folder ("PLAYERNAME" lives here). Changes stay in memory until Save(), which writes
// the whole file atomically; destroying the store saves pending changes too.
// A missing file reads as empty; a corrupt one is logged, kept aside as "<file>.corrupt",
// and reads as empty.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
public:
    static constexpr const char* FILE_NAME = "settings.json";

    // Loads configFolder/settings.json.
    explicit Settings(const std::filesystem::path& configFolder);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A key holding another type answers the default (an int reads as a float, though).
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when something changed; false (logged) when the write failed, in which
    // case the changes stay pending for the next Save.
    bool Save();
    const std::filesystem::path& FilePath() const { return file_; }

private:
    void Load();
    template <class T>
    void Set(std::string_view key, T value);

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    bool dirty_ = false;
};

}  // namespace engine
