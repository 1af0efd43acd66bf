#pragma once
// Colours: Color (float RGBA, 0..1, may exceed 1 before it is stored) and Color32 (bytes, the
// framebuffer's and the textures' storage format, R,G,B,A in memory order).

#include <cstdint>
#include <string>

namespace engine {

struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Component-wise product, as a tint multiplies a texel.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const Color&) const = default;

    // The same colour with another alpha.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Every component clamped to 0..1.
    Color Clamped() const;

    static Color Lerp(Color a, Color b, float t);  // t clamped to 0..1
    static Color LerpUnclamped(Color a, Color b, float t);
    // Hue, saturation and value all 0..1.
    static Color HSVToRGB(float h, float s, float v, float alpha = 1.0f);
    // "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' optional); false on anything else.
    static bool TryParseHtml(const std::string& text, Color& out);

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

inline constexpr Color operator*(float s, Color c) {
    return c * s;
}

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Rounds to the nearest byte after clamping to 0..1.
    Color32(const Color& c);
    operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    constexpr bool operator==(const Color32&) const = default;

    static Color32 Lerp(Color32 a, Color32 b, float t);
};

static_assert(sizeof(Color32) == 4, "Color32 is stored as four bytes");

std::string ToString(const Color& c);
std::string ToString(const Color32& c);

}  // namespace engine
