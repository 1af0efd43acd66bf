#pragma once
// CsvDataManager: holds the per-language word-list files (name-tag first and second words,
// cities) and hands out the file of the selected language. Entry i of each list belongs to
// the language at position i of the localization's available languages.

#include <memory>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/text_asset.h"
#include "game/services/scene_singleton.h"

namespace game {

class CsvDataManager : public SceneSingleton<CsvDataManager> {
public:
    using Files = std::vector<std::shared_ptr<engine::TextAsset>>;

    Files NameTagFirstFiles;
    Files NameTagSecondFiles;
    // The lists of this build; they replace the plain ones at wake.
    Files NameTagFirstFilesApp;
    Files NameTagSecondFilesApp;
    Files CityNameFiles;
    // The localization has finished starting; until then the getters hand out entry 0.
    bool IsFinishLocalizationInit = false;

    void Awake() override;
    void Start() override;

    // The city file of the selected language; null (logged) when the list has no such entry.
    std::shared_ptr<engine::TextAsset> GetCityNameData();
    // The city file of the selected language even before the localization has finished
    // starting (a language chosen already counts); null when the list has no such entry. For
    // labels only: what goes to other players uses the first (Japanese) list.
    std::shared_ptr<engine::TextAsset> GetShownCityNameData() const;
    // The first-word file for 0, the second-word file for any other value.
    std::shared_ptr<engine::TextAsset> GetNameTagData(int SelectID);

private:
    engine::Routine IsFinishLocalizationSettings();
    int GetCurrentLanguageNumber() const;
    std::shared_ptr<engine::TextAsset> GetNameTagFirstData();
    std::shared_ptr<engine::TextAsset> GetNameTagSecondData();
    std::shared_ptr<engine::TextAsset> FileOfLanguage(const Files& files, const char* list);
};

}  // namespace game
