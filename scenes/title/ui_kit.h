#pragma once
// Small builders for the title scene's interface elements: rectangles, panels, labels, buttons
// and input fields, in canvas units of a 540x960 portrait layout (y up, centre origin unless
// anchored otherwise).

#include <string>

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/ui/text.h"

namespace engine {
class GameObject;
class World;
namespace ui {
class Button;
class Image;
class InputField;
}  // namespace ui
}  // namespace engine

namespace scenes::title_ui {

namespace colors {
inline const engine::Color Night{0.05f, 0.06f, 0.16f, 1};
inline const engine::Color Card{0.97f, 0.95f, 0.90f, 1};
inline const engine::Color Ink{0.12f, 0.12f, 0.18f, 1};
inline const engine::Color Ember{0.95f, 0.50f, 0.15f, 1};
inline const engine::Color Soft{0.85f, 0.86f, 0.92f, 1};
inline const engine::Color White{1, 1, 1, 1};
}  // namespace colors

// An element with a rectangle under `parent`, anchored at its parent's centre.
engine::GameObject* Rect(engine::World& world, const std::string& name, engine::GameObject* parent,
                         engine::Vector2 position, engine::Vector2 size);
// An element stretched over its parent.
engine::GameObject* Stretch(engine::World& world, const std::string& name,
                            engine::GameObject* parent);
engine::ui::Image* Panel(engine::World& world, const std::string& name, engine::GameObject* parent,
                         engine::Vector2 position, engine::Vector2 size, engine::Color color,
                         float radius = 0);
engine::ui::Text* Label(engine::World& world, const std::string& name, engine::GameObject* parent,
                        engine::Vector2 position, engine::Vector2 size, const std::string& text,
                        int fontSize, engine::Color color = colors::Ink,
                        engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter);
// A rounded button with a centred label (its first text).
engine::ui::Button* Button(engine::World& world, const std::string& name,
                           engine::GameObject* parent, engine::Vector2 position,
                           engine::Vector2 size, const std::string& label, int fontSize = 26,
                           engine::Color color = colors::Card,
                           engine::Color labelColor = colors::Ink);
// A one-line input field with a placeholder.
engine::ui::InputField* Input(engine::World& world, const std::string& name,
                              engine::GameObject* parent, engine::Vector2 position,
                              engine::Vector2 size, const std::string& placeholder,
                              int fontSize = 28);

// Makes a label follow the language: its current text is the Japanese one.
engine::ui::Text* Localize(engine::ui::Text* label, const std::string& english);
// The same for the label of a button (its first text).
engine::ui::Button* Localize(engine::ui::Button* button, const std::string& english);

}  // namespace scenes::title_ui
