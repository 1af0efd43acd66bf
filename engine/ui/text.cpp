/*
 * Draws a label and measures it for layout. Each path first resolves a font, the label's own or a
 * per-thread default; without one the preferred sizes are zero and nothing is painted. Paint turns
 * the anchor into a style, takes the size left by best fit, decides whether to clip, and draws the
 * shadow before the text so that the glyphs lie on top.
 */
#include "engine/ui/text.h"

#include "engine/core/log.h"
#include "engine/render/painter.h"
#include "engine/render/text_layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

Font* DefaultFont(bool bold) {
    // Fonts serve one thread; each thread that draws text loads its own once.
    thread_local FontPtr fonts[2];
    thread_local bool tried[2] = {false, false};
    int i = bold ? 1 : 0;
    if (!tried[i]) {
        // Set before loading, so a failed load is tried and logged once per weight and thread, not
        // on every measure and paint.
        tried[i] = true;
        fonts[i] = Font::LoadDefault(bold);
        if (!fonts[i] && bold) fonts[i] = Font::LoadDefault(false);
        if (!fonts[i]) Log::Warning("Text: no default font installed; texts draw nothing");
    }
    return fonts[i].get();
}

TextStyle StyleFor(TextAnchor a) {
    TextStyle s;
    // The enumerators run row by row, three to a row: MiddleRight is 5, so col 2 and row 1, giving
    // Right and Middle. Reordering TextAnchor would break this.
    int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    s.align = col == 0   ? TextAlignment::Left
              : col == 1 ? TextAlignment::Center
                         : TextAlignment::Right;
    s.verticalAlign = row == 0   ? TextVerticalAlignment::Top
                      : row == 1 ? TextVerticalAlignment::Middle
                                 : TextVerticalAlignment::Bottom;
    return s;
}

}  // namespace

Font* Text::ResolveFont() const {
    return font ? font.get() : DefaultFont(fontStyle == FontStyle::Bold);
}

float Text::preferredWidth() const {
    Font* f = ResolveFont();
    return f && !text.empty() ? MeasureText(*f, text, std::max(1, fontSize), 0).x : 0;
}

float Text::preferredHeight() const {
    Font* f = ResolveFont();
    auto* rt = rectTransform();
    float wrapAt = horizontalOverflow == HorizontalWrapMode::Wrap && rt ? rt->rect().width : 0;
    return f && !text.empty() ? MeasureText(*f, text, std::max(1, fontSize), wrapAt).y : 0;
}

int Text::EffectiveFontSize() const {
    int size = std::max(1, fontSize);
    Font* f = ResolveFont();
    auto* rt = rectTransform();
    if (!resizeTextForBestFit || !f || !rt || text.empty()) return size;
    Rect r = rt->rect();
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    int minSize = std::max(1, std::min(resizeTextMinSize, size));
    // Tries each size downwards until one fits. minSize itself is not measured, so text may still
    // overflow when the loop ends there.
    for (; size > minSize; --size) {
        Vector2 m = MeasureText(*f, text, size, wrap ? r.width : 0);
        if (m.y <= r.height && m.x <= r.width) break;
    }
    return size;
}

void Text::Paint(Painter& painter, const PaintContext&) const {
    auto* rt = rectTransform();
    Font* f = ResolveFont();
    if (!rt || !f || text.empty()) return;
    Rect box = rt->rect();
    TextStyle style = StyleFor(alignment);
    style.size = static_cast<float>(EffectiveFontSize());
    style.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    style.lineSpacing = lineSpacing;
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        // Clip only when the lines really overflow, so descenders of a snug label survive.
        float scale = painter.Transform().ScaleY();
        int px = std::max(1, static_cast<int>(std::lround(style.size * scale)));
        // Measured at the size in target pixels, with the wrap width scaled to match. One pixel of
        // slack is allowed: a box 20 high at scale 2 clips only above 41.
        Vector2 m =
            MeasureText(*f, text, px, style.wrap ? box.width * painter.Transform().ScaleX() : 0);
        style.clipToBox = m.y > box.height * scale + 1;
    }
    if (shadowColor.a > 0) {
        TextStyle shadow = style;
        // Scaled by the text's own alpha so that the shadow fades together with it.
        shadow.color = shadowColor.WithAlpha(shadowColor.a * DrawColor().a);
        Rect shifted{box.x + shadowOffset.x, box.y + shadowOffset.y, box.width, box.height};
        painter.DrawText(f, text, shifted, shadow);
    }
    style.color = DrawColor();
    painter.DrawText(f, text, box, style);
}

}  // namespace engine::ui
