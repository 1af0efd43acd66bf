#pragma once
// InputField: one line of editable UTF-8 text. It takes focus on a click, receives typed text
// and input-method composition from the world's Input while focused, and reports changes and
// the end of an edit.

#include <string>

#include "engine/core/reactive_property.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Text;

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    enum class LineType { SingleLine, MultiLineSubmit };

    // Shows the text (and the composition while typing); the field's own label.
    Ref<Text> textComponent;
    // Shown while the text is empty.
    Ref<Graphic> placeholder;
    // Most UTF-16 code units the text may hold; 0 means no limit.
    int characterLimit = 0;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    // Caret blink period in seconds of real time.
    float caretBlinkRate = 0.85f;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    // Sets the text (cut to the limit) and notifies onValueChanged when it changed.
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);

    bool isFocused() const { return focused_; }
    // Gives the field the input focus (from the next frame on it takes typed text).
    void ActivateInputField();
    // Ends the edit: onEndEdit fires with the text.
    void DeactivateInputField();

    // The text drawn right now: the text plus the composition being typed.
    std::string displayText() const;
    const std::string& compositionString() const { return composition_; }
    bool caretVisible() const;

    void Start() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnPointerClick(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;

    // Applies typed text as if it came from the keyboard: printable text is inserted, "\b"
    // deletes the last character, "\n" or "\r" ends a single-line edit.
    void ProcessTypedText(const std::string& utf8);
    // Inserts the clipboard's text (line breaks dropped in a single-line field).
    void Paste();

private:
    void Insert(const std::string& utf8);
    void UpdateLabel();
    std::string Limit(const std::string& value) const;

    std::string text_;
    std::string composition_;
    bool focused_ = false;
    bool activatePending_ = false;
    double focusTime_ = 0;
};

}  // namespace engine::ui
