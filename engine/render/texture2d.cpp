/*
 * Keeps a picture in main memory as one buffer of RGBA pixels plus a version counter, which goes
 * up after a change so that caches can tell. Calls taking float colours convert and pass on to the
 * Color32 ones, and whole-texture writes go through the block write, where sizes are checked. An
 * RGB24 texture still stores alpha, so the constructor, the pixel writes and Reinitialize set it
 * to 255. ReadPixels copies from a render target through a TextureSource.
 */
#include "engine/render/texture2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/png_codec.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_source.h"

namespace engine {

namespace {

std::string SizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool)
    : pixels_(width, height), format_(format) {
    if (format_ == TextureFormat::RGB24) pixels_.Fill(Color32(0, 0, 0, 255));
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // Must come before the clamps: with no pixels the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (pixels_.IsEmpty()) return {};
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    return pixels_.Data()[static_cast<size_t>(y) * width() + x];
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y);
}

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    if (format_ == TextureFormat::RGB24) color.a = 255;
    pixels_.MutableData()[static_cast<size_t>(y) * width() + x] = color;
    ++version_;
}

void Texture2D::SetPixel(int x, int y, Color color) {
    SetPixel32(x, y, Color32(color));
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (pixels_.IsEmpty()) return {};
    // Pixel centres sit at half steps, hence the 0.5: with width 4, u = 0.5 gives fx = 1.5, an
    // even blend of columns 1 and 2.
    float fx = u * width() - 0.5f, fy = v * height() - 0.5f;
    // Floor rather than a plain cast, which rounds towards zero: fx = -0.5 must give x0 = -1 and
    // tx = 0.5, where a cast would give 0 and a negative weight.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) -> Color {
        if (wrapMode == TextureWrapMode::Repeat) {
            // The remainder of a negative number is negative or zero in C++, so the width is
            // added: with width 4, column -1 becomes 3.
            x = ((x % width()) + width()) % width();
            y = ((y % height()) + height()) % height();
        }
        return GetPixel32(x, y);
    };
    Color bottom = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
    Color top = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color32> Texture2D::GetPixels32() const {
    const Color32* p = pixels_.Data();
    return p ? std::vector<Color32>(p, p + pixels_.PixelCount()) : std::vector<Color32>{};
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.PixelCount());
    for (Color32 c : GetPixels32()) out.push_back(c);
    return out;
}

bool Texture2D::SetPixels32(std::span<const Color32> colors) {
    return SetPixels32(0, 0, width(), height(), colors);
}

bool Texture2D::SetPixels(std::span<const Color> colors) {
    std::vector<Color32> bytes(colors.begin(), colors.end());
    return SetPixels32(bytes);
}

bool Texture2D::SetPixels32(int x, int y, int blockWidth, int blockHeight,
                            std::span<const Color32> colors) {
    // Negative sizes are turned down first, so the product compared with the span's size is never
    // a negative number cast to size_t.
    if (blockWidth < 0 || blockHeight < 0 || x < 0 || y < 0 || x + blockWidth > width() ||
        y + blockHeight > height() ||
        colors.size() != static_cast<size_t>(blockWidth) * blockHeight) {
        Log::Warning("SetPixels: " + std::to_string(colors.size()) + " pixels for a " +
                     SizeText(blockWidth, blockHeight) + " block at (" + std::to_string(x) + ", " +
                     std::to_string(y) + ") of a " + SizeText(width(), height()) +
                     " texture do not fit; nothing was written");
        return false;
    }
    // An empty block that fits counts as written but leaves the version alone.
    if (colors.empty()) return true;
    Color32* dst = pixels_.MutableData();
    for (int row = 0; row < blockHeight; ++row)
        std::memcpy(dst + static_cast<size_t>(y + row) * width() + x,
                    colors.data() + static_cast<size_t>(row) * blockWidth,
                    static_cast<size_t>(blockWidth) * sizeof(Color32));
    if (format_ == TextureFormat::RGB24)
        for (int row = 0; row < blockHeight; ++row)
            for (int col = 0; col < blockWidth; ++col)
                dst[static_cast<size_t>(y + row) * width() + x + col].a = 255;
    ++version_;
    return true;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool) {
    const RenderTexture* from =
        RenderTexture::active ? RenderTexture::active : RenderContext::Current().screen;
    if (!from) {
        Log::Warning(
            "ReadPixels: no render target is active and there is no screen; nothing was read");
        return;
    }
    int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
    int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
    // Clip to the source picture and to this texture, moving the destination along.
    int x0 = std::max({sx, 0, sx - destX}), y0 = std::max({sy, 0, sy - destY});
    // The last term is the source column that would land just past this texture's right edge: with
    // width 16, destX 12, sx 0 and w 8 it is 4, so columns 12 to 15 are filled.
    int x1 = std::min({sx + w, from->width(), sx + (width() - destX)});
    int y1 = std::min({sy + h, from->height(), sy + (height() - destY)});
    if (x0 != sx || y0 != sy || x1 != sx + w || y1 != sy + h)
        Log::Warning("ReadPixels: the block " + SizeText(w, h) + " at (" + std::to_string(sx) +
                     ", " + std::to_string(sy) + ") does not fit the " +
                     SizeText(from->width(), from->height()) + " source or the " +
                     SizeText(width(), height()) + " texture; only the part inside is read");
    if (x1 <= x0 || y1 <= y0) return;
    // Row(y) counts from the bottom whatever the storage order, as this buffer does, so rows copy
    // across without flipping.
    TextureSource src(*from);
    Color32* dst = pixels_.MutableData();
    for (int y = y0; y < y1; ++y) {
        // The start moves by as much as the clip cut off: sx = 10 and destX = -3 give x0 = 13, so
        // writing begins at column -3 + 3 = 0.
        Color32* out = dst + static_cast<size_t>(destY + (y - sy)) * width() + destX + (x0 - sx);
        std::memcpy(out, src.Row(y) + x0, static_cast<size_t>(x1 - x0) * sizeof(Color32));
        if (format_ == TextureFormat::RGB24)
            for (int i = 0; i < x1 - x0; ++i) out[i].a = 255;
    }
    ++version_;
}

bool Texture2D::Reinitialize(int width, int height) {
    if (width < 0 || height < 0) {
        Log::Warning("Texture2D: size " + SizeText(width, height) + " is negative; unchanged");
        return false;
    }
    pixels_.Reset(width, height,
                  format_ == TextureFormat::RGB24 ? Color32(0, 0, 0, 255) : Color32());
    ++version_;
    return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    PixelBuffer decoded;
    if (!Png::Decode(bytes, decoded)) return false;
    pixels_ = std::move(decoded);
    // The decoded alpha is kept as it is, so the texture cannot stay RGB24.
    format_ = TextureFormat::RGBA32;
    ++version_;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    return Png::Encode(pixels_);
}

void Texture2D::FlipVertically() {
    if (pixels_.IsEmpty()) return;
    Color32* p = pixels_.MutableData();
    std::vector<Color32> row(width());
    size_t bytes = row.size() * sizeof(Color32);
    // The middle row of an odd height stays put: height 5 swaps rows 0 and 4, then 1 and 3.
    for (int y = 0, z = height() - 1; y < z; ++y, --z) {
        Color32* a = p + static_cast<size_t>(y) * width();
        Color32* b = p + static_cast<size_t>(z) * width();
        std::memcpy(row.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.data(), bytes);
    }
    ++version_;
}

ConstSurface Texture2D::TopDownView() const {
    const Color32* p = pixels_.Data();
    int w = width(), h = height();
    // Starts at the last stored row, which is the top one, and steps back: a 4 by 3 picture starts
    // at pixel 8 with stride -4.
    return {p ? p + static_cast<std::ptrdiff_t>(h - 1) * w : nullptr, w, h, -w};
}

}  // namespace engine
