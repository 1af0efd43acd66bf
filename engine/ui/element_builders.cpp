/*
 * Builds images, labels and text buttons on top of CreateElement, which supplies the placed object
 * that each builder adds its component to. A text button is composed from the other two builders:
 * an image with a label as its child.
 */
#include "engine/ui/element_builders.h"

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

Image* CreateImage(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                   Color color, float cornerRadius) {
    auto* image = CreateElement(parent, name, size, position)->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = cornerRadius;
    return image;
}

Text* CreateLabel(GameObject* parent, const std::string& name, const std::string& text,
                  Vector2 size, Vector2 position, const LabelStyle& style) {
    auto* label = CreateElement(parent, name, size, position)->AddComponent<Text>();
    label->text = text;
    label->fontSize = style.fontSize;
    label->color = style.color;
    label->alignment = style.alignment;
    label->shadowColor = style.shadowColor;
    label->raycastTarget = false;
    if (style.bestFit) {
        label->resizeTextForBestFit = true;
        // Integer division: a font size of 25 may shrink to 12.
        label->resizeTextMinSize = style.fontSize / 2;
    }
    return label;
}

Button* CreateTextButton(GameObject* parent, const std::string& name, const std::string& text,
                         Vector2 size, Vector2 position, Color color, float cornerRadius,
                         const LabelStyle& label, Vector2 inset) {
    auto* image = CreateImage(parent, name, size, position, color, cornerRadius);
    // The inset is taken off the whole size: 200 by 60 with an inset of 20 by 10 leaves a centred
    // label of 180 by 50.
    CreateLabel(image->gameObject(), "Text", text, size - inset, {0, 0}, label);
    return image->gameObject()->AddComponent<Button>();
}

}  // namespace engine::ui
