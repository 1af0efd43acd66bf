/*
 * Runs a text field whose edits happen at the end of the text. While focused, OnUpdateSelected
 * polls the world's Input and feeds keys and typed text to ProcessTypedText, which goes through
 * Insert to change the text. UpdateLabel copies the text plus the pending composition into the
 * label, so it has to follow every change to either one. Start adds a child object to the label
 * that draws the caret. Selection and focus are kept in step: being selected activates the field
 * and being deselected ends the edit.
 */
#include "engine/ui/input_field.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/painter.h"
#include "engine/render/text_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf.h"

namespace engine::ui {
namespace {

// The blinking caret at the end of the field's text, and the underline of a composition.
class InputCaret : public Graphic {
public:
    Ref<InputField> field;

    void Paint(Painter& painter, const PaintContext&) const override {
        InputField* f = field.get();
        Text* label = f ? f->textComponent.get() : nullptr;
        if (!f || !label || !f->isFocused()) return;
        Font* font = label->ResolveFont();
        auto* rt = label->rectTransform();
        if (!font || !rt) return;
        Rect box = rt->rect();
        int size = std::max(1, label->fontSize);
        // Measures text and composition together, since the composition is the tail of the shown
        // string. In a centred box 200 wide with 80 of text, x0 is 60 in from the left; a
        // composition 30 wide is underlined from 50 to 80 past x0.
        float full = MeasureText(*font, f->displayText(), size).x;
        float composing =
            f->compositionString().empty() ? 0 : MeasureText(*font, f->compositionString(), size).x;
        int col = static_cast<int>(label->alignment) % 3;
        float x0 = box.x + (col == 0 ? 0 : col == 1 ? (box.width - full) / 2 : box.width - full);
        float lineH = static_cast<float>(size) * 1.25f;
        float y0 = box.y + (box.height - lineH) / 2;
        if (composing > 0)
            painter.FillRect({x0 + full - composing, y0, composing, 2}, label->color);
        if (f->caretVisible()) painter.FillRect({x0 + full + 1, y0, 2, lineH}, f->caretColor);
    }
};

bool ContainsBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

std::string InputField::Limit(const std::string& value) const {
    return characterLimit > 0 ? Utf16Truncate(value, characterLimit) : value;
}

void InputField::SetText(const std::string& value) {
    std::string v = Limit(value);
    // Compares after the cut, so a value that differs only beyond the limit triggers no
    // notification.
    if (v == text_) return;
    text_ = std::move(v);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    text_ = Limit(value);
    UpdateLabel();
}

std::string InputField::displayText() const {
    return text_ + composition_;
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    if (caretBlinkRate <= 0) return true;
    double t = world().time().unscaledTime - focusTime_;
    // Shown for the first half of each period: at a rate of 0.85 the caret is visible for 0.425
    // seconds, then hidden as long. Time counts from gaining focus, so it starts visible.
    return std::fmod(t, caretBlinkRate) < caretBlinkRate * 0.5;
}

void InputField::UpdateLabel() {
    if (auto* label = textComponent.get()) label->text = displayText();
    // The placeholder hides as soon as a composition begins, before any text is committed.
    if (auto* ph = placeholder.get()) ph->SetEnabled(text_.empty() && composition_.empty());
}

void InputField::Start() {
    UpdateLabel();
    if (auto* label = textComponent.get()) {
        auto* caretObject = world().CreateGameObject("Caret", label->transform());
        auto* rt = caretObject->AddComponent<RectTransform>();
        rt->StretchToParent();
        auto* caret = caretObject->AddComponent<InputCaret>();
        caret->field = this;
        // Keeps the caret, stretched over the label, from catching pointer hits.
        caret->raycastTarget = false;
    }
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    // Activating a field that already has focus keeps focusTime_, so the blink does not restart.
    if (!focused_) {
        focused_ = true;
        focusTime_ = world().time().unscaledTime;
    }
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject())
        es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the selection changes, so a nested call through OnDeselect returns at the
    // check above and onEndEdit is not fired twice for one edit. The uncommitted composition is
    // dropped and is not part of the reported text.
    focused_ = false;
    composition_.clear();
    UpdateLabel();
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
        es->SetSelectedGameObject(nullptr);
    // A handler may take the focus straight back (a refused name keeps the field open).
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    if (ClickCounts()) ActivateInputField();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::OnDisable() {
    // Runs before the base class handling, so disabling a focused field still reports the end of
    // the edit.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (!focused_ && !composition_.empty()) {
        composition_.clear();
        UpdateLabel();
    }
}

void InputField::Insert(const std::string& utf8) {
    if (readOnly || utf8.empty()) return;
    std::string clean;
    for (char32_t cp : DecodeUtf8(utf8))
        if (cp >= 0x20 && cp != 0x7F) clean += EncodeUtf8(cp);
    if (clean.empty()) return;
    std::string next = Limit(text_ + clean);
    // A field already at its limit ends up with the same text, so the change event stays silent.
    if (next == text_) return;
    text_ = std::move(next);
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

// Collects printable characters into a run and inserts it before each control character, which
// keeps the order of typing. "ab\bc" inserts "ab", deletes the "b", then inserts "c", leaving
// "ac". onValueChanged fires per run or deletion, not per character.
void InputField::ProcessTypedText(const std::string& utf8) {
    std::string run;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (!focused_) return;  // a handler ended the edit
        if (cp == '\b' || cp == '\n' || cp == '\r') {
            Insert(run);
            run.clear();
            if (cp == '\b') {
                if (!readOnly && !text_.empty()) {
                    text_ = DropLastCodePoint(text_);
                    UpdateLabel();
                    onValueChanged.Invoke(text_);
                }
            } else if (lineType == LineType::SingleLine) {
                // Submit comes before the end of the edit, so onSubmit handlers still see the
                // field focused. Anything typed after the break is discarded.
                onSubmit.Invoke(text_);
                DeactivateInputField();
                return;
            } else {
                // Outside single-line mode a line break becomes a space and the edit goes on.
                Insert(" ");
            }
            continue;
        }
        run += EncodeUtf8(cp);
    }
    Insert(run);
}

void InputField::Paste() {
    auto* es = EventSystem::current();
    IClipboard* clip = es ? es->clipboard() : nullptr;
    if (!clip || readOnly) return;
    std::string pasted = clip->GetText();
    if (lineType == LineType::SingleLine && ContainsBreak(pasted)) {
        std::string oneLine;
        // Working byte by byte is fine in UTF-8, because these two values never occur inside a
        // multi-byte character.
        for (char ch : pasted)
            if (ch != '\r' && ch != '\n') oneLine += ch;
        pasted = oneLine;
    }
    Insert(pasted);
}

void InputField::OnUpdateSelected() {
    if (!focused_) return;
    Input& in = world().input();
    bool ctrl = in.GetKey("left ctrl") || in.GetKey("right ctrl");
    if (ctrl && in.GetKeyDown("v")) Paste();
    if (in.GetKeyDown("backspace")) ProcessTypedText("\b");
    if (!in.inputString().empty()) ProcessTypedText(in.inputString());
    // Focus is tested again because the typed text above may have ended the edit.
    if (focused_ && (in.GetKeyDown("return") || in.GetKeyDown("enter"))) ProcessTypedText("\n");
    if (focused_ && in.compositionString() != composition_) {
        composition_ = in.compositionString();
        UpdateLabel();
    }
}

}  // namespace engine::ui
