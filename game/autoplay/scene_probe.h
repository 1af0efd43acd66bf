#pragma once
// What a player sees of the current scene: controls found by name or by the words on them,
// and where on the screen things are (framebuffer pixels, y up, as the engine's input wants).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::ui {
class Selectable;
}

namespace game::autoplay {

// A control that takes clicks right now: active, interactable, and the topmost thing under its
// own centre (not hidden behind a panel or a fade).
struct Control {
    engine::ui::Selectable* selectable = nullptr;
    engine::Vector2 screenPoint;
    std::string name;
};

// Lower-case ASCII, for matching names and labels.
std::string Lower(std::string text);

// The labels under an object (its own Text and its children's), joined by spaces.
std::string LabelOf(engine::GameObject* object);

// Every clickable control of the world, in the order the scene made them.
std::vector<Control> ClickableControls(engine::World& world);

// The first clickable control of type T (Button, InputField, Dropdown...) whose object name or
// label contains one of `words` (case-insensitive). An empty list takes any control of T.
// Exact name matches win over partial ones.
template <class T>
std::optional<Control> FindControl(engine::World& world, const std::vector<std::string>& words);
std::optional<Control> FindControlOf(engine::World& world, const std::vector<std::string>& words,
                                     bool (*isType)(engine::ui::Selectable*));

// The screen point of an interface element's centre (null when it has no rectangle).
std::optional<engine::Vector2> ScreenPointOfElement(engine::GameObject* object);
// The screen point of a scene object through the main camera (null without one).
std::optional<engine::Vector2> ScreenPointOfObject(engine::GameObject* object);

// Active objects whose name contains `word` (case-insensitive); exact names first.
std::vector<engine::GameObject*> FindObjectsNamed(engine::World& world, const std::string& word);

// The names of every clickable control (for the timeout message: what the script could see).
std::string DescribeControls(engine::World& world);

}  // namespace game::autoplay

#include "game/autoplay/scene_probe_inl.h"
