/*
 * Creates the title scene's interface elements directly in the world and returns the object or
 * component the caller goes on to configure. Rect is the base: Panel puts an Image on it and Label
 * a Text, while Button and Input combine a Panel with child Labels. Stretch is the variant that
 * takes its size from the parent. Nothing is remembered here between calls, and both Localize
 * overloads forward to the game's own function.
 */
#include "scenes/title/ui_kit.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/play_sound_button.h"

namespace scenes::title_ui {

using engine::GameObject;
using engine::Vector2;

GameObject* Rect(engine::World& world, const std::string& name, GameObject* parent,
                 Vector2 position, Vector2 size) {
    // A null parent makes a root object.
    GameObject* go = world.CreateGameObject(name, parent ? parent->transform() : nullptr);
    auto* rt = go->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return go;
}

GameObject* Stretch(engine::World& world, const std::string& name, GameObject* parent) {
    GameObject* go = world.CreateGameObject(name, parent ? parent->transform() : nullptr);
    go->AddComponent<engine::ui::RectTransform>()->StretchToParent();
    return go;
}

engine::ui::Image* Panel(engine::World& world, const std::string& name, GameObject* parent,
                         Vector2 position, Vector2 size, engine::Color color, float radius) {
    auto* image = Rect(world, name, parent, position, size)->AddComponent<engine::ui::Image>();
    image->color = color;
    image->cornerRadius = radius;
    return image;
}

engine::ui::Text* Label(engine::World& world, const std::string& name, GameObject* parent,
                        Vector2 position, Vector2 size, const std::string& text, int fontSize,
                        engine::Color color, engine::ui::TextAnchor alignment) {
    auto* label = Rect(world, name, parent, position, size)->AddComponent<engine::ui::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    // Labels let pointer rays through, so a press on a button's caption reaches the Image behind
    // it.
    label->raycastTarget = false;
    return label;
}

engine::ui::Button* Button(engine::World& world, const std::string& name, GameObject* parent,
                           Vector2 position, Vector2 size, const std::string& label, int fontSize,
                           engine::Color color, engine::Color labelColor) {
    // The corner radius follows the height: a button 56 high gets 0.3 * 56 = 16.8.
    auto* image = Panel(world, name, parent, position, size, color, size.y * 0.3f);
    image->shadowSize = 3;
    // This child is the text that a search from the button's object finds, which is how other
    // builders reach the caption.
    auto* text = Label(world, "Label", image->gameObject(), {}, size, label, fontSize, labelColor);
    // A caption wider than the button runs over its edge and does not wrap onto a second line.
    text->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    auto* button = image->gameObject()->AddComponent<engine::ui::Button>();
    image->gameObject()->AddComponent<game::PlaySoundButton>();
    return button;
}

engine::ui::InputField* Input(engine::World& world, const std::string& name, GameObject* parent,
                              Vector2 position, Vector2 size, const std::string& placeholder,
                              int fontSize) {
    auto* back = Panel(world, name, parent, position, size, colors::White, 10);
    auto* field = back->gameObject()->AddComponent<engine::ui::InputField>();
    // Leaves 12 units free at either side: a field 440 wide gets 416 for its text.
    const Vector2 inner{size.x - 24, size.y};
    auto* text = Label(world, "Text", back->gameObject(), {}, inner, "", fontSize, colors::Ink,
                       engine::ui::TextAnchor::MiddleLeft);
    text->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    // The hint shares the typed text's rectangle, size and alignment, so both start at the same
    // spot.
    auto* hint = Label(world, "Placeholder", back->gameObject(), {}, inner, placeholder, fontSize,
                       engine::Color{0.5f, 0.5f, 0.55f, 1}, engine::ui::TextAnchor::MiddleLeft);
    field->textComponent = text;
    // Code that needs the hint as a Text casts it back, so another kind of element here would
    // break that cast.
    field->placeholder = hint;
    return field;
}

// The label's Japanese text must be in place before this call. Handing the label back lets callers
// wrap the builder call directly.
engine::ui::Text* Localize(engine::ui::Text* label, const std::string& english) {
    return game::Localize(label, english);
}

engine::ui::Button* Localize(engine::ui::Button* button, const std::string& english) {
    return game::Localize(button, english);
}

}  // namespace scenes::title_ui
