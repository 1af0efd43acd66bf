#pragma once
// Text: a UTF-8 label laid out inside its rectangle with alignment, wrapping and overflow.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold };

// Glyphs placed in the element's local units (origin at the rectangle's lower-left corner).
struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    float x = 0, y = 0;  // bitmap top-left corner, y up
};
struct TextLayout {
    FontPtr font;        // keeps the glyphs alive
    int pixelSize = 0;   // glyph size in target pixels
    float unitsPerPixel = 1;  // local units per glyph pixel
    std::vector<PlacedGlyph> glyphs;
    std::vector<std::string> lines;  // the text of each laid-out line
    float preferredWidth = 0, preferredHeight = 0;  // local units
};

class Text : public Graphic {
public:
    Text();

    std::string text;
    FontPtr font;  // the default font when null
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    // Best fit shrinks the size (down to resizeTextMinSize) until the text fits.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    // A soft outline or shadow under the glyphs, for legibility over the scene.
    Color shadowColor = Color::Clear();
    Vector2 shadowOffset{1.5f, -1.5f};

    // Lays out the current text for the rectangle, rendering glyphs at `pixelScale` target
    // pixels per local unit. Cached until text, size or rectangle change.
    std::shared_ptr<const TextLayout> Layout(float pixelScale = 1) const;
    float preferredWidth() const;
    float preferredHeight() const;

    bool IsRaycastLocationValid(Vector2 screenPoint) const override { return true; }
    void Populate(UiDrawList& list, const DrawContext& context) const override;

private:
    struct Cache;
    std::shared_ptr<Cache> cache_;
};

}  // namespace engine::ui
