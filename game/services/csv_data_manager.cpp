/*
 * Turns the position of the selected locale among the available ones into an index into the
 * word-list vectors. Awake settles which name-tag lists are used, and Start launches a coroutine
 * that raises IsFinishLocalizationInit. Until then FileOfLanguage stays on entry 0, while
 * GetShownCityNameData looks the locale up regardless.
 */
#include "game/services/csv_data_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {

void CsvDataManager::Awake() {
    SceneSingleton::Awake();
    // Whatever the plain lists held before this point is lost; CityNameFiles has no such
    // counterpart and stays as set.
    NameTagFirstFiles = NameTagFirstFilesApp;
    NameTagSecondFiles = NameTagSecondFilesApp;
}

void CsvDataManager::Start() {
    StartCoroutine(IsFinishLocalizationSettings());
}

engine::Routine CsvDataManager::IsFinishLocalizationSettings() {
    co_await world().localization().InitializationOperation();
    IsFinishLocalizationInit = true;
}

int CsvDataManager::GetCurrentLanguageNumber() const {
    const auto& localization = world().localization();
    const auto& locales = localization.AvailableLocales();
    for (size_t i = 0; i < locales.size(); ++i)
        if (locales[i] == localization.SelectedLocale()) return static_cast<int>(i);
    // A selected locale that is not among the available ones counts as position 0.
    return 0;
}

std::shared_ptr<engine::TextAsset> CsvDataManager::FileOfLanguage(const Files& files,
                                                                  const char* list) {
    size_t index = 0;
    if (IsFinishLocalizationInit)
        index = static_cast<size_t>(GetCurrentLanguageNumber());
    else
        engine::Log::Warning("Not Finish IsFinishLocalizationInit");
    // With two files and the third language selected, index 2 is out of range, so the caller gets
    // null and has to check for it.
    if (index >= files.size()) {
        engine::Log::Error(std::string("No ") + list + " file for language position " +
                           std::to_string(index) + " (the list has " +
                           std::to_string(files.size()) + "); none handed out");
        return nullptr;
    }
    return files[index];
}

std::shared_ptr<engine::TextAsset> CsvDataManager::GetCityNameData() {
    return FileOfLanguage(CityNameFiles, "city");
}

std::shared_ptr<engine::TextAsset> CsvDataManager::GetShownCityNameData() const {
    const auto index = static_cast<size_t>(GetCurrentLanguageNumber());
    return index < CityNameFiles.size() ? CityNameFiles[index] : nullptr;
}

std::shared_ptr<engine::TextAsset> CsvDataManager::GetNameTagData(int SelectID) {
    return SelectID == 0 ? GetNameTagFirstData() : GetNameTagSecondData();
}

std::shared_ptr<engine::TextAsset> CsvDataManager::GetNameTagFirstData() {
    return FileOfLanguage(NameTagFirstFiles, "name-tag first-word");
}

std::shared_ptr<engine::TextAsset> CsvDataManager::GetNameTagSecondData() {
    return FileOfLanguage(NameTagSecondFiles, "name-tag second-word");
}

}  // namespace game
