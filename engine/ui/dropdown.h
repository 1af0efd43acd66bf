#pragma once
// Dropdown: a button showing the chosen entry of a list of texts; a click opens the list over
// everything else, a click on an entry chooses it and closes the list.

#include <string>
#include <vector>

#include "engine/core/reactive_property.h"
#include "engine/ui/button.h"

namespace engine::ui {

class Text;
class Image;

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        OptionData() = default;
        OptionData(std::string t) : text(std::move(t)) {}
    };

    std::vector<OptionData> options;
    // Shows the chosen entry's text.
    Ref<Text> captionText;
    // Height of one entry of the open list, in canvas units; font size of its labels.
    float itemHeight = 56;
    int itemFontSize = 26;
    // Most entries visible at once; a longer list scrolls.
    int maxVisibleItems = 6;

    Event<int> onValueChanged;

    int value() const { return value_; }
    // Chooses an entry (clamped to the list) and notifies onValueChanged when it changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& entries);
    void ClearOptions();
    // Writes the chosen entry's text into captionText.
    void RefreshShownValue();

    bool IsExpanded() const { return list_.get() != nullptr; }
    void Show();
    void Hide();
    // The open list's object (an overlay canvas above the rest), null while closed.
    GameObject* listObject() const { return list_.get(); }

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(PointerEventData&) override;

private:
    void BuildList();
    void OnItemChosen(int index);
    int Clamp(int v) const;

    int value_ = 0;
    Ref<GameObject> list_;
};

}  // namespace engine::ui
