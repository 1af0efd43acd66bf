#pragma once
// Text layout: UTF-8 in, glyphs placed in a box out. Lines wrap at spaces in Latin text and
// between characters in Japanese, never putting closing punctuation or small kana at the
// start of a line nor opening brackets at its end.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/utf8.h"
#include "engine/render/color.h"
#include "engine/render/font.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };
enum class TextVerticalAlignment { Top, Middle, Bottom };

struct TextStyle {
    float size = 24;  // painter units; pixels under the identity transform
    Color color = Color::White();
    TextAlignment align = TextAlignment::Left;
    TextVerticalAlignment verticalAlign = TextVerticalAlignment::Top;
    bool wrap = true;          // wrap at the box width; otherwise only at line breaks
    float lineSpacing = 1.0f;  // factor on the font's line height
    bool clipToBox = false;    // hide what overflows the box
};

struct LaidOutGlyph {
    const Font::Glyph* glyph;
    float x, baseline;  // pen position relative to the box's top-left, pixels
};

struct TextLayout {
    std::vector<LaidOutGlyph> glyphs;
    int lineCount = 0;
    float width = 0, height = 0;  // the block's size in pixels
};

// Places `text` at `pixelSize` in a box of the given pixel size (height only matters for the
// vertical alignment). Glyph references live until the font's next TrimCache.
TextLayout LayoutText(Font& font, std::string_view text, int pixelSize, float boxWidth,
                      float boxHeight, const TextStyle& style);

// Width and height the text takes at `pixelSize`, wrapped at maxWidth (≤ 0: no wrapping).
Vector2 MeasureText(Font& font, std::string_view text, int pixelSize, float maxWidth = 0);

}  // namespace engine
