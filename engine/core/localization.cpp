/*
 * Keeps the list of offered languages and the selected one, and fires SelectedLocaleChanged when
 * the selection moves. Selecting by code looks up the stored entry and hands it to the other
 * overload, so both ways share one check.
 */
#include "engine/core/localization.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

Localization::Localization()
    : locales_{{"ja", "日本語"}, {"en", "English"}}, selected_{"ja", "日本語"} {}

// Leaves the selection alone and fires no event, even when the new list lacks the selected
// language.
void Localization::SetAvailableLocales(std::vector<Locale> locales) {
    locales_ = std::move(locales);
}

void Localization::SetSelectedLocale(const Locale& locale) {
    if (std::find(locales_.begin(), locales_.end(), locale) == locales_.end()) {
        Log::Warning("Locale not available: " + locale.code);
        return;
    }
    if (locale == selected_) return;
    // Stored before the event, so a listener that asks SelectedLocale() gets the new language.
    selected_ = locale;
    SelectedLocaleChanged.Invoke(selected_);
}

void Localization::SetSelectedLocale(const std::string& code) {
    for (const auto& l : locales_)
        if (l.code == code) return SetSelectedLocale(l);
    Log::Warning("Locale not available: " + code);
}

int Localization::SelectedIndex() const {
    for (size_t i = 0; i < locales_.size(); ++i)
        if (locales_[i] == selected_) return static_cast<int>(i);
    return 0;
}

}  // namespace engine
