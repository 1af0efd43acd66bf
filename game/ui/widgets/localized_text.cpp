/*
 * Picks label texts by the code of the selected locale, either through a component that rewrites
 * its label on each locale change or through a lookup for texts set at run time.
 */
#include "game/ui/widgets/localized_text.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace game {

void LocalizedText::Start() {
    Apply();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { Apply(); }, this);
}

std::string LocalizedText::Current() const {
    if (Texts.empty()) return {};
    const std::string& code = world().localization().SelectedLocale().code;
    for (const auto& [language, text] : Texts)
        if (language == code) return text;
    // With ja and en texts and the locale fr, no code matches and the ja text, being first, is
    // shown.
    return Texts.front().second;
}

void LocalizedText::Apply() {
    auto* label = GetComponent<engine::ui::Text>();
    if (!label || Texts.empty()) return;
    label->text = Current();
}

engine::ui::Text* Localize(engine::ui::Text* label, const std::string& english) {
    if (!label) return label;
    auto* localized = label->gameObject()->AddComponent<LocalizedText>();
    // The label's text is read here before Apply overwrites it, so it must still be the Japanese
    // one at this call.
    localized->Texts = {{"ja", label->text}, {"en", english}};
    localized->Apply();
    return label;
}

engine::ui::Button* Localize(engine::ui::Button* button, const std::string& english) {
    if (!button) return button;
    if (auto* label = button->gameObject()->GetComponentInChildren<engine::ui::Text>(true))
        Localize(label, english);
    return button;
}

bool IsEnglish(const engine::World& world) {
    return world.localization().SelectedLocale().code == "en";
}

// Returns one of the two arguments by reference, so a result from temporaries must be used within
// the same statement.
const std::string& InLanguage(const engine::World& world, const std::string& japanese,
                              const std::string& english) {
    return IsEnglish(world) ? english : japanese;
}

}  // namespace game
