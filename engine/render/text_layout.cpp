/*
 * Breaks UTF-8 text into lines and places each glyph in a box. LayoutText decodes the text, has
 * BreakLines choose code point ranges under Japanese and space-based breaking rules, then aligns
 * the block vertically and each line horizontally. MeasureText runs the same layout and keeps only
 * the size, so measured and drawn text break alike for the same width, size and line spacing.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Characters between which a Japanese line may break.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Never at the start of a line.
bool IsClosing(char32_t c) {
    static constexpr std::u32string_view set =
        U"、。，．・：；？！゛゜ヽヾゝゞ々ー’”）〕］｝〉》」』】〙〗〟ぁぃぅぇぉっゃゅょゎァィゥェ"
        U"ォッャュョヮヵヶ…‥℃%),.!?:;";
    return set.find(c) != std::u32string_view::npos;
}

// Never at the end of a line.
bool IsOpening(char32_t c) {
    static constexpr std::u32string_view set = U"‘“（〔［｛〈《「『【〘〖〝(";
    return set.find(c) != std::u32string_view::npos;
}

// May the line break between a and b (b going to the next line)?
bool CanBreakBetween(char32_t a, char32_t b) {
    // The prohibitions come first and win over the rest: no break falls before 。 even after a
    // kanji, nor before a closing bracket that follows a space. Two Latin letters never allow a
    // break.
    if (IsClosing(b) || IsOpening(a)) return false;
    if (IsSpace(a)) return true;
    return IsCjk(a) || IsCjk(b);
}

struct Line {
    size_t begin, end;  // code point range, trailing spaces excluded from `end`
    float width;
};

float Advance(Font& font, char32_t c, int size) {
    return c == U'\n' ? 0 : font.GetGlyph(c, size).advance;
}

// Greedy breaking with a restart: when a character does not fit, the line ends at the last allowed
// break and scanning resumes from there. A maxWidth of 0 or less leaves only newlines as breaks.
std::vector<Line> BreakLines(Font& font, const std::u32string& text, int size, float maxWidth) {
    std::vector<Line> lines;
    size_t begin = 0, i = 0;
    float width = 0;
    size_t lastBreak = std::u32string::npos;  // the next line would start here
    auto trimmedEnd = [&](size_t end) {
        while (end > begin && IsSpace(text[end - 1])) --end;
        return end;
    };
    auto lineWidth = [&](size_t from, size_t to) {
        float w = 0;
        for (size_t k = from; k < to; ++k) w += Advance(font, text[k], size);
        return w;
    };
    while (i < text.size()) {
        char32_t c = text[i];
        if (c == U'\n') {
            size_t end = trimmedEnd(i);
            lines.push_back({begin, end, lineWidth(begin, end)});
            begin = ++i;
            width = 0;
            lastBreak = std::u32string::npos;
            continue;
        }
        float adv = Advance(font, c, size);
        if (i > begin && CanBreakBetween(text[i - 1], c)) lastBreak = i;
        // i > begin keeps at least one character on each line, so the loop advances even when the
        // box is narrower than a glyph. Spaces never cause a wrap; they hang past the edge and are
        // trimmed.
        if (maxWidth > 0 && width + adv > maxWidth && i > begin && !IsSpace(c)) {
            // Without an allowed break the word is cut at i. With advances of 10 and maxWidth 50,
            // "abc defg" overflows at e; the last break is 4, so the line is "abc", 30 wide, and
            // scanning restarts at d.
            size_t next = lastBreak != std::u32string::npos && lastBreak > begin ? lastBreak : i;
            size_t end = trimmedEnd(next);
            lines.push_back({begin, end, lineWidth(begin, end)});
            begin = next;
            while (begin < text.size() && IsSpace(text[begin]) && text[begin] != U'\n') ++begin;
            i = begin;
            width = 0;
            lastBreak = std::u32string::npos;
            continue;
        }
        width += adv;
        ++i;
    }
    // Empty text still gives one empty line, and a final newline adds an empty line after it.
    // Testing lines.empty() first keeps back() from being called on empty text.
    size_t end = trimmedEnd(text.size());
    if (begin < text.size() || lines.empty() || text.back() == U'\n')
        lines.push_back({begin, std::max(begin, end), lineWidth(begin, std::max(begin, end))});
    return lines;
}

}  // namespace

TextLayout LayoutText(Font& font, std::string_view utf8, int pixelSize, float boxWidth,
                      float boxHeight, const TextStyle& style) {
    TextLayout layout;
    std::u32string text = DecodeUtf8(utf8);
    Font::Metrics m = font.GetMetrics(pixelSize);
    float lineHeight = std::max(1.0f, m.lineHeight * style.lineSpacing);
    std::vector<Line> lines = BreakLines(font, text, pixelSize, style.wrap ? boxWidth : 0);
    layout.lineCount = static_cast<int>(lines.size());
    for (const Line& l : lines) layout.width = std::max(layout.width, l.width);
    // The block is as tall as its lines; the last one ends at its descent, not the gap below.
    layout.height = lines.empty() ? 0 : lineHeight * (lines.size() - 1) + m.ascent + m.descent;
    float top = 0;
    if (style.verticalAlign == TextVerticalAlignment::Middle)
        top = (boxHeight - layout.height) * 0.5f;
    if (style.verticalAlign == TextVerticalAlignment::Bottom) top = boxHeight - layout.height;
    // Baselines sit on whole pixels. With ascent 20, descent 5, line height 30 and three lines,
    // the block is 85 high; centred in a box of 100, top is 7.5 and the first baseline 28. Text
    // taller than the box gets a negative top and overflows.
    float baseline = std::round(top + m.ascent);
    for (const Line& l : lines) {
        float x = 0;
        if (style.align == TextAlignment::Center) x = std::round((boxWidth - l.width) * 0.5f);
        if (style.align == TextAlignment::Right) x = std::round(boxWidth - l.width);
        for (size_t k = l.begin; k < l.end; ++k) {
            const Font::Glyph& g = font.GetGlyph(text[k], pixelSize);
            // The layout stores pointers to the font's glyphs, so it is usable only while the font
            // keeps them in place.
            layout.glyphs.push_back({&g, x, baseline});
            x += g.advance;
        }
        baseline += std::round(lineHeight);
    }
    return layout;
}

Vector2 MeasureText(Font& font, std::string_view text, int pixelSize, float maxWidth) {
    TextStyle style;
    style.wrap = maxWidth > 0;
    // A box height of 0 is harmless, because it shifts glyphs but does not enter the width or
    // height.
    TextLayout layout = LayoutText(font, text, pixelSize, maxWidth, 0, style);
    return {layout.width, layout.height};
}

}  // namespace engine
