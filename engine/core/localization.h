#pragma once
// The localization facility: available languages, the selected one, a start-up operation that
// completes asynchronously, and a notice when the selection changes.

#include <string>
#include <vector>

#include "engine/core/reactive_property.h"
#include "engine/core/task.h"

namespace engine {

struct Locale {
    std::string code;  // "ja", "en"
    std::string name;  // shown to the player: "日本語", "English"
    bool operator==(const Locale&) const = default;
};

class Localization {
public:
    Localization();
    const std::vector<Locale>& AvailableLocales() const { return locales_; }
    void SetAvailableLocales(std::vector<Locale> locales);
    const Locale& SelectedLocale() const { return selected_; }
    // Selecting a language that is not available is logged and ignored.
    void SetSelectedLocale(const Locale& locale);
    void SetSelectedLocale(const std::string& code);
    // Position of the selected language among the available ones; 0 when it is not among them.
    int SelectedIndex() const;

    // Completes on the first frame after the world starts (the tables "load" asynchronously).
    Task<void> InitializationOperation() const { return init_.GetTask(); }
    bool IsInitialized() const { return init_.IsDone(); }
    void CompleteInitialization() { init_.SetResult(); }

    Event<const Locale&> SelectedLocaleChanged;

private:
    std::vector<Locale> locales_;
    Locale selected_;
    TaskSource<void> init_;
};

}  // namespace engine
