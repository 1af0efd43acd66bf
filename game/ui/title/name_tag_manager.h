#pragma once
// NameTagManager: the tag page. Two tabs hold the chosen first and second part of the name
// tag; below them the words of the active tab's list. Deciding hands both parts to the title
// controller. ButtonNameTag is one word button.

#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class NameTagManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::ui::Text>> SelectTagText_;   // the word slots
    std::array<engine::Ref<engine::ui::Text>, 2> SelectedText_;  // 0 first part, 1 second part
    std::array<engine::Ref<engine::ui::Image>, 2> SelectedImage_;
    std::array<engine::SpritePtr, 2> SelectedImageSprite_;  // 0 active look, 1 inactive look
    int CurrentSelectID = 0;

    void Start() override;

    // A tab click: the part gets a new random word and its list is shown.
    void OnClickedSelectButton(int SelectID);
    void SelectTag(const std::string& TagName);
    void ReLoadText(const std::string& TagName);
    void DecisionTag(const std::string& First, const std::string& Second);
    void DecisionTagByText();

    // The current language's words of a part.
    std::vector<std::string> WordList(int part) const;
    // A word of a part in the current language: the word at the same place of the current
    // list when some language's list holds it; "" when none does.
    std::string InCurrentLanguage(int part, const std::string& word) const;

private:
    void Repaint(const std::vector<std::string>& words, int part);
    std::string Label(int part) const;
    void SetLabel(int part, const std::string& text);
    // After a language change: both chosen words in the new language, the list redrawn.
    void Translate();
};

class ButtonNameTag : public engine::Component {
public:
    void Start() override;
    void OnClick();
};

}  // namespace game
