#pragma once
// Text: a UTF-8 label (Japanese and Latin alike) drawn inside its rectangle with alignment,
// wrapping, overflow and line spacing.

#include <string>

#include "engine/render/font.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold };

class Text : public Graphic {
public:
    std::string text;
    // The system's CJK sans (regular or bold by fontStyle) when null.
    FontPtr font;
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    // Shrinks the size (down to resizeTextMinSize) until the text fits the rectangle.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    // A drop shadow under the glyphs for legibility over the scene; clear draws none.
    Color shadowColor = Color::Clear();
    Vector2 shadowOffset{1.5f, -1.5f};

    // The font drawing uses (the default when none is set); null when none is installed.
    Font* ResolveFont() const;
    // Size of the whole text unwrapped (width) and wrapped at the rectangle (height), in
    // local units.
    float preferredWidth() const;
    float preferredHeight() const;
    // The font size drawing uses after best fit.
    int EffectiveFontSize() const;

    void Paint(Painter& painter, const PaintContext& context) const override;
};

}  // namespace engine::ui
