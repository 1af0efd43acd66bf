/*
 * Hides the language object once the localization is ready, turns a list index into a locale, and
 * fills a second drop-down from parsed cells.
 */
#include "game/ui/title/select_language.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/dropdown.h"
#include "game/services/word_list.h"

namespace game {

void SelectLanguage::Start() {
    StartCoroutine(HideWhenReady());
}

engine::Routine SelectLanguage::HideWhenReady() {
    co_await engine::WaitUntil([this] { return world().localization().IsInitialized(); });
    gameObject()->SetActive(false);
}

void SelectLanguage::LocaleSelected(int index) {
    auto& localization = world().localization();
    const auto& locales = localization.AvailableLocales();
    // With two locales only 0 and 1 pass; another index is logged and the language stays as it is.
    if (index < 0 || index >= static_cast<int>(locales.size())) {
        engine::Log::Error("SelectLanguage: no language at " + std::to_string(index));
        return;
    }
    localization.SetSelectedLocale(locales[index]);
}

void SetDropDownByCSV::Start() {
    auto* menu = dropdown.get();
    if (!menu) return;
    menu->ClearOptions();
    std::vector<std::string> cells;
    if (csvFile) cells = ParseWordList(csvFile->text);
    menu->AddOptions(cells);
    // Without a csvFile or any cells the menu stays cleared, and no random index is drawn from an
    // empty range.
    if (!cells.empty()) menu->SetValue(engine::Random::Range(0, static_cast<int>(cells.size())));
}

}  // namespace game
