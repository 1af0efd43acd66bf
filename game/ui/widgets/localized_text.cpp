#include "game/ui/widgets/localized_text.h"

#include "engine/core/world.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace game {

void LocalizedText::Start() {
    Apply();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { Apply(); }, this);
}

void LocalizedText::Apply() {
    auto* label = GetComponent<engine::ui::Text>();
    if (!label || Texts.empty()) return;
    const std::string& code = world().localization().SelectedLocale().code;
    label->text = Texts.front().second;
    for (const auto& [language, text] : Texts)
        if (language == code) label->text = text;
}

}  // namespace game
