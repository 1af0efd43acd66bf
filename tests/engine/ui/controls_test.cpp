/*
 * Drives text fields, a dropdown and a scroll bar with simulated clicks, drags, keys and text,
 * then checks their values, labels and change notices. Each test builds its elements on the
 * fixture, connects the control to its label or content, and runs a frame before sending input.
 * Typed text and keys are queued on the world and take effect in the next frame, while setters
 * called directly act at once. At gives positions relative to the screen centre, (270, 480), with
 * y upwards; bare pairs are screen positions.
 */
#include "engine/platform/clipboard.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::ui::test {
namespace {

class ControlsTest : public UiFixture {
protected:
    // Builds a 300 by 60 field. The label and placeholder are children whose anchors run from {0,
    // 0} to {1, 1} with no extra size, so they fill it. Both have raycastTarget off, which leaves
    // the press to the background.
    InputField* MakeField(Vector2 position = {}) {
        Image* bg = Panel("Field", {300, 60}, position);
        auto* field = bg->gameObject()->AddComponent<InputField>();
        GameObject* labelGo = Element("Text", {0, 0}, {}, bg->gameObject(), {0, 0}, {1, 1});
        auto* label = labelGo->AddComponent<Text>();
        label->color = Color::Black();
        label->raycastTarget = false;
        field->textComponent = label;
        GameObject* phGo = Element("Placeholder", {0, 0}, {}, bg->gameObject(), {0, 0}, {1, 1});
        auto* ph = phGo->AddComponent<Text>();
        ph->text = "おなまえ";
        ph->raycastTarget = false;
        field->placeholder = ph;
        return field;
    }
    void Type(const std::string& utf8) {
        world.input().AddTextInput(utf8);
        Frame();
    }
};

TEST_F(ControlsTest, InputFieldFocusTypingAndEndOfEdit) {
    InputField* field = MakeField();
    std::vector<std::string> changes, ends;
    field->onValueChanged.Subscribe([&](const std::string& s) { changes.push_back(s); }, field);
    field->onEndEdit.Subscribe([&](const std::string& s) { ends.push_back(s); }, field);
    Frame();
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");

    Click(At({}));
    EXPECT_TRUE(field->isFocused());
    Type("ゆき");
    Type("ab");
    EXPECT_EQ(field->text(), "ゆきab");
    EXPECT_EQ(field->textComponent->text, "ゆきab");
    EXPECT_FALSE(field->placeholder->enabled());
    Type("\b");  // backspace removes one character, not one byte
    EXPECT_EQ(field->text(), "ゆきa");
    // One notice per call to Type, each with the whole text: two characters sent together count
    // once, and the text typed without focus gave none.
    EXPECT_EQ(changes, (std::vector<std::string>{"ゆき", "ゆきab", "ゆきa"}));

    Click({5, 5});  // a press elsewhere ends the edit
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"ゆきa"}));
    Type("x");
    EXPECT_EQ(field->text(), "ゆきa");

    // Enter ends a single-line edit too.
    field->ActivateInputField();
    // The line break ends the edit and isn't stored; z is added before onEndEdit runs.
    Type("z\n");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), "ゆきaz");
}

TEST_F(ControlsTest, SetTextWithoutNotifyAndCharacterLimitInUtf16Units) {
    InputField* field = MakeField();
    int changes = 0;
    field->onValueChanged.Subscribe([&](const std::string&) { ++changes; }, field);
    field->SetTextWithoutNotify("abc");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(field->textComponent->text, "abc");
    field->SetText("abc");  // unchanged: no notice
    EXPECT_EQ(changes, 0);
    field->SetText("");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(field->placeholder->enabled());

    field->characterLimit = 5;
    field->SetText("🎆🎆あい");  // two units per firework: the last whole character is dropped
    EXPECT_EQ(field->text(), "🎆🎆あ");
    Frame();
    field->ActivateInputField();
    Type("xyz");  // full: typing adds nothing
    EXPECT_EQ(field->text(), "🎆🎆あ");
}

TEST_F(ControlsTest, EndEditHandlerCanKeepTheFocusAndCompositionShowsWhileTyping) {
    InputField* field = MakeField();
    // A handler refusing the text empties the field and takes the focus straight back.
    field->onEndEdit.Subscribe(
        [&](const std::string& s) {
            // The handler takes the focus back while the edit is ending, so a field that cleared
            // its focus after calling onEndEdit would undo this.
            if (s == "bad") {
                field->SetTextWithoutNotify("");
                field->ActivateInputField();
            }
        },
        field);
    Frame();
    field->ActivateInputField();
    Type("bad\n");
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(events->currentSelectedGameObject(), field->gameObject());

    // Composed text is only previewed in the label; text() stays empty until the finished
    // character arrives as text input.
    world.input().SetComposition("ゆ");
    Frame();
    EXPECT_EQ(field->textComponent->text, "ゆ");
    EXPECT_EQ(field->text(), "");
    world.input().SetComposition("");
    Type("雪");
    EXPECT_EQ(field->textComponent->text, "雪");
}

TEST_F(ControlsTest, PasteComesFromThePlatformClipboardOnOneLine) {
    auto clipboard = std::make_shared<MemoryClipboard>();
    clipboard->SetText("ab\r\ncd");
    events->SetClipboard(clipboard);
    InputField* field = MakeField();
    Frame();
    field->ActivateInputField();
    // Both keys are down in the same frame, which makes the paste chord. The line break in the
    // clipboard text is dropped, not turned into a space.
    world.input().SetKey("left ctrl", true);
    world.input().SetKey("v", true);
    Frame();
    world.input().SetKey("left ctrl", false);
    world.input().SetKey("v", false);
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(ControlsTest, DropdownOpensAListAndAChosenEntryChangesTheValue) {
    Image* bg = Panel("Dropdown", {300, 60}, {0, 100});
    auto* dropdown = bg->gameObject()->AddComponent<Dropdown>();
    auto* caption =
        Element("Label", {0, 0}, {}, bg->gameObject(), {0, 0}, {1, 1})->AddComponent<Text>();
    caption->raycastTarget = false;
    dropdown->captionText = caption;
    dropdown->AddOptions(std::vector<std::string>{"日本語", "English", "Français"});
    std::vector<int> seen;
    dropdown->onValueChanged.Subscribe([&](int v) { seen.push_back(v); }, dropdown);
    Frame();
    EXPECT_EQ(caption->text, "日本語");

    Click(At({0, 100}));
    ASSERT_TRUE(dropdown->IsExpanded());
    // The list opens below the control; entries are itemHeight apart.
    float firstY = 480 + 100 - 30 - 4 - dropdown->itemHeight / 2;
    // y grows upwards: from 580 at the control's middle, 30 reaches its lower edge, 4 is the gap
    // and half an entry reaches the first entry's middle. Two entries further down is index 2.
    Click({270, firstY - 2 * dropdown->itemHeight});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text, "Français");
    EXPECT_EQ(seen, (std::vector<int>{2}));

    // Clicking outside the list closes it without a change.
    Click(At({0, 100}));
    ASSERT_TRUE(dropdown->IsExpanded());
    Click({270, 900});
    Frame();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(seen.size(), 1u);

    dropdown->SetValueWithoutNotify(0);
    EXPECT_EQ(caption->text, "日本語");
    dropdown->SetValue(99);  // clamped to the last entry
    EXPECT_EQ(dropdown->value(), 2);
    // The first 2 came from the click and the second from SetValue, which moved 0 to 2. Setting 0
    // without notice added nothing.
    EXPECT_EQ(seen, (std::vector<int>{2, 2}));
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text, "");
    Click(At({0, 100}));
    EXPECT_FALSE(dropdown->IsExpanded());  // nothing to choose from
}

TEST_F(ControlsTest, ScrollbarStepsAndDrivesAScrollRect) {
    GameObject* viewGo = Element("View", {300, 100});
    viewGo->AddComponent<Image>();
    viewGo->AddComponent<RectMask2D>();
    auto* scroll = viewGo->AddComponent<ScrollRect>();
    GameObject* contentGo = Element("Content", {900, 100}, {}, viewGo, {0, 0.5f}, {0, 0.5f});
    auto* content = contentGo->GetComponent<RectTransform>();
    // With pivot and anchors at the left middle, position 0 lines up the left edges of content and
    // view, at x 120.
    content->pivot = {0, 0.5f};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    GameObject* barGo = Element("Bar", {300, 20}, {0, -80});
    barGo->AddComponent<Image>();
    auto* bar = barGo->AddComponent<Scrollbar>();
    scroll->horizontalScrollbar = bar;
    std::vector<float> values;
    bar->onValueChanged.Subscribe([&](float v) { values.push_back(v); }, bar);
    Frame(2);
    EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-4);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);

    bar->SetValue(0.5f);  // content follows the bar
    // 600 of the content's 900 units lie outside the 300 wide view, so 0.5 shifts it left by 300.
    EXPECT_NEAR(content->WorldRect().x, 120 - 300, 1e-3);
    bar->SetValue(1.4f);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    EXPECT_NEAR(content->WorldRect().xMax(), 420, 1e-3);

    // Dragging the content moves it and the bar, clamped at the ends.
    Press(At({100, 0}));
    MoveTo(At({130, 0}));
    MoveTo(At({250, 0}));
    Release(At({250, 0}));
    // The drag starts with the bar at 1 and moves 150 to the right. All of it counts, the first 30
    // included, giving 1 - 0.25 = 0.75.
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1 - 150.0f / 600, 1e-3);
    EXPECT_NEAR(bar->value(), 1 - 150.0f / 600, 1e-3);

    bar->numberOfSteps = 3;
    bar->SetValue(0.3f);
    // Three steps allow 0, 0.5 and 1; 0.3 is nearest to 0.5.
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FALSE(values.empty());
}

}  // namespace
}  // namespace engine::ui::test
