#pragma once
// Fonts for interface text: FreeType faces with a glyph cache per pixel size. The default face
// is the CJK sans of the system, so Japanese and Latin text share one font.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::ui {

struct Glyph {
    int width = 0, height = 0;   // coverage bitmap size
    int bearingX = 0;            // pen position to the bitmap's left edge
    int bearingY = 0;            // baseline to the bitmap's top edge (up is positive)
    float advance = 0;           // pen movement in pixels
    std::vector<uint8_t> coverage;  // width × height bytes, rows top first
};

class Font {
public:
    // Loads a face; null (and a warning) when the file cannot be read.
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex = 0);
    // The system's CJK sans, loaded once; null when no usable font is installed.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Cached glyph of the code point at a pixel size; a missing glyph yields the face's
    // replacement box.
    const Glyph& GetGlyph(char32_t codePoint, int pixelSize);
    float Ascender(int pixelSize);   // above the baseline, pixels
    float Descender(int pixelSize);  // below the baseline, positive pixels
    float LineHeight(int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize);
    const std::string& path() const { return path_; }

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string path);
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine::ui
