#pragma once
// A font face loaded with FreeType, with a cache of rendered glyphs per pixel size.
// One Font serves one thread at a time (the world's main thread).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Font {
public:
    // An anti-aliased glyph: an 8-bit coverage bitmap placed relative to the pen on the baseline.
    struct Glyph {
        int width = 0, height = 0;
        int left = 0, top = 0;          // bitmap origin: right of the pen, above the baseline
        float advance = 0;              // pen movement in pixels
        std::vector<uint8_t> coverage;  // rows top first, `width` bytes each
        bool missing = false;           // the face has no glyph for the character
    };
    struct Metrics {
        float ascent = 0, descent = 0, lineHeight = 0;  // pixels; descent is positive
    };

    // A face of a font file (.ttf, .otf, or a collection with faceIndex). Null and a warning
    // when the file is missing or is no font.
    static std::shared_ptr<Font> Load(const std::string& path, int faceIndex = 0);
    // The Japanese face of Noto Sans CJK (regular or bold), found through fontconfig or at
    // the usual install path; null and a warning when it is not installed.
    static std::shared_ptr<Font> LoadDefault(bool bold = false);
    // Path and face index of that default, or an empty path.
    static std::string FindDefaultPath(bool bold, int& faceIndex);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& FamilyName() const { return family_; }

    // Sizes are in pixels and clamped to 1..512.
    Metrics GetMetrics(int pixelSize);
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    bool HasGlyph(char32_t codepoint) const;

    // Glyph references stay valid until the next TrimCache, which empties the cache once it
    // holds more than MAX_CACHE_BYTES of bitmaps. Text drawing calls it before each layout.
    void TrimCache();
    size_t CachedGlyphCount() const { return cache_.size(); }
    static constexpr size_t MAX_CACHE_BYTES = 16u << 20;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string path);
    bool SelectSize(int pixelSize);

    std::unique_ptr<Impl> impl_;
    std::string path_, family_;
    int currentSize_ = 0;
    std::unordered_map<uint64_t, Glyph> cache_;
    std::unordered_map<int, Metrics> metrics_;
    size_t cacheBytes_ = 0;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
