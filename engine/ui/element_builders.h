#pragma once
// Builders for the common interface elements of scene code: each makes a child of `parent` laid
// out at its centre, `size` canvas units, offset by `position`.

#include <string>

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/ui/text.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Button;
class Image;

struct LabelStyle {
    int fontSize = 24;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color shadowColor = Color::Clear();
    bool bestFit = false;  // shrink down to half the size until the text fits
};

// A filled rectangle, its corners rounded by `cornerRadius`.
Image* CreateImage(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                   Color color, float cornerRadius = 0);
// A text that lets clicks through to what is under it.
Text* CreateLabel(GameObject* parent, const std::string& name, const std::string& text,
                  Vector2 size, Vector2 position, const LabelStyle& style);
// A rounded rectangle that clicks, with its label (a child named "Text") `inset` units smaller.
Button* CreateTextButton(GameObject* parent, const std::string& name, const std::string& text,
                         Vector2 size, Vector2 position, Color color, float cornerRadius,
                         const LabelStyle& label, Vector2 inset = {});

}  // namespace engine::ui
