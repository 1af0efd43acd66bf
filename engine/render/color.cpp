/*
 * Converts colours between float, byte, HSV and hex forms, blends them and formats them as text.
 * Float colours may leave 0..1 while they are being computed; ToByte is where they are forced into
 * range on the way to Color32.
 */
#include "engine/render/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

uint8_t ToByte(float v) {
    // NaN must not reach the cast: treat it as 0.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Adding a half before the cast rounds to nearest instead of down: 0.5 gives 127.5 + 0.5 =
    // 128. The two tests above keep the product within a byte.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Color Color::Clamped() const {
    return {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a)};
}

Color Color::Lerp(Color a, Color b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Color Color::LerpUnclamped(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color Color::HSVToRGB(float h, float s, float v, float alpha) {
    // Hue wraps around: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    h = h - std::floor(h);
    float scaled = h * 6.0f;
    // The remainder covers a tiny negative hue that rounds up to exactly 1 after wrapping, giving
    // 6, which must count as sector 0.
    int sector = static_cast<int>(scaled) % 6;
    float f = scaled - std::floor(scaled);
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 at full saturation
    // and value scales to 1.5: sector 1, f 0.5, q 0.5, hence (0.5, 1, 0).
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

bool Color::TryParseHtml(const std::string& text, Color& out) {
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Every character is checked before any is converted, so the lambdas below never see
    // HexDigit's -1. On failure, out is left untouched.
    for (char c : hex)
        if (HexDigit(c) < 0) return false;
    auto pair = [&](size_t i) { return (HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])) / 255.0f; };
    // Multiplying by 17 doubles the digit, as the short form means: 8 becomes 136, the same as
    // "88", and F becomes 255.
    auto single = [&](size_t i) { return HexDigit(hex[i]) * 17 / 255.0f; };
    switch (hex.size()) {
        case 3:
            out = {single(0), single(1), single(2), 1};
            return true;
        case 6:
            out = {pair(0), pair(2), pair(4), 1};
            return true;
        case 8:
            out = {pair(0), pair(2), pair(4), pair(6)};
            return true;
        default:
            return false;
    }
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 a, Color32 b, float t) {
    t = Clamp01(t);
    auto mix = [t](uint8_t x, uint8_t y) {
        // The difference is taken as a signed int so that blending downwards works: 200 to 100 at
        // 0.5 gives 200 - 50 = 150. lround then rounds to nearest, where a bare cast would cut the
        // fraction off.
        return static_cast<uint8_t>(std::lround(x + (static_cast<int>(y) - x) * t));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

std::string ToString(const Color& c) {
    char buf[80];
    // Components are not clamped here, so very large values can outgrow the buffer; snprintf then
    // shortens the text and still terminates it.
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}

std::string ToString(const Color32& c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "RGBA(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return buf;
}

}  // namespace engine
