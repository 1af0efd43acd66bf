#pragma once
// An RGBA8 picture in main memory. Rows are stored bottom row first: pixel (x, y) counts y
// from the bottom edge, as texture coordinates do (v = 0 at the bottom).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/pixel_buffer.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Clamp, Repeat };
enum class TextureFormat { RGBA32, RGB24 };

class Texture2D {
public:
    Texture2D() = default;
    // A texture of the size filled with transparent black. Sizes below 0 count as 0.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = false);

    int width() const { return pixels_.Width(); }
    int height() const { return pixels_.Height(); }
    TextureFormat format() const { return format_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    std::string name;

    // Pixel reads outside the texture clamp to the edge; writes outside are ignored.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, Color32 color);
    // Bilinear sample at texture coordinates (0..1, v up), following wrapMode.
    Color GetPixelBilinear(float u, float v) const;

    // Every pixel, row-major, bottom row first.
    std::vector<Color32> GetPixels32() const;
    std::vector<Color> GetPixels() const;
    // Must hold width × height pixels; anything else is refused with a warning.
    bool SetPixels32(std::span<const Color32> colors);
    bool SetPixels(std::span<const Color> colors);
    // A block of pixels at (x, y) counted from the bottom-left; refused when it does not fit.
    bool SetPixels32(int x, int y, int blockWidth, int blockHeight,
                     std::span<const Color32> colors);

    // Reads the block `source` (pixels, y from the bottom) of the active render target, or of
    // the screen when none is active, into this texture at (destX, destY). The part outside
    // either picture is skipped with a warning.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = false);

    // Kept for code written against a GPU: the pixels are already where drawing reads them.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false) {}

    // New size; the contents become transparent black.
    bool Reinitialize(int width, int height);
    bool Resize(int width, int height) { return Reinitialize(width, height); }

    // Decodes PNG bytes, taking the picture's size. Bad bytes: false, a warning, texture unchanged.
    bool LoadImage(std::span<const uint8_t> bytes);
    // PNG of the texture, upright; empty when it has no pixels.
    std::vector<uint8_t> EncodeToPNG() const;

    // Mirrors the texture top to bottom in place.
    void FlipVertically();

    const PixelBuffer& Pixels() const { return pixels_; }
    PixelBuffer& MutablePixels() { return pixels_; }
    // Bytes in storage order (bottom row first); valid until the texture changes.
    const Color32* Data() const { return pixels_.Data(); }
    Surface TopDownSurface() { return Surface::BottomUp(pixels_.MutableData(), width(), height()); }
    ConstSurface TopDownView() const;

    // Changes on every write; caches keyed on a texture (premultiplied copies, glyph atlases)
    // check it.
    uint64_t Version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    PixelBuffer pixels_;
    TextureFormat format_ = TextureFormat::RGBA32;
    uint64_t version_ = 0;
};

using Texture2DPtr = std::shared_ptr<Texture2D>;

// Convenience for code that keeps textures by shared pointer.
inline Texture2DPtr MakeTexture(int width, int height) {
    return std::make_shared<Texture2D>(width, height);
}

}  // namespace engine
