#pragma once
// LocalizedText: a label whose text follows the selected language. It holds one text per
// language code and shows the one of the selected language (the first one when it has none).
//
//   game::Localize(label, "Take a picture");  // the label's current text is the Japanese one

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class World;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class LocalizedText : public engine::Component {
public:
    std::vector<std::pair<std::string, std::string>> Texts;  // language code, text

    void Start() override;
    void Apply();
    // The text of the selected language; "" when there are none.
    std::string Current() const;
};

// Makes `label` follow the language: its current text becomes the Japanese one, `english` the
// English one. Applied at once, so a label built after a language change is right from the
// first frame.
engine::ui::Text* Localize(engine::ui::Text* label, const std::string& english);
// The same for a button's label (its first text).
engine::ui::Button* Localize(engine::ui::Button* button, const std::string& english);

// The text of the selected language for texts set at run time: `english` when English is
// selected, `japanese` otherwise.
const std::string& InLanguage(const engine::World& world, const std::string& japanese,
                              const std::string& english);
bool IsEnglish(const engine::World& world);

}  // namespace game
