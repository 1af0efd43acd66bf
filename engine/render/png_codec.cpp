/*
 * Converts between PNG bytes in memory and PixelBuffers through libpng's simplified API. Decode
 * reads the size straight from the header and checks it against the limits before libpng parses
 * the bytes or pixels are allocated. Both directions hand libpng a negative row stride, so the
 * flip between PNG's top-first rows and the bottom-first storage needs no pass of its own.
 * ReadSize fails silently; Decode and Encode log the reason.
 */
#include "engine/render/png_codec.h"

#include <png.h>

#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace engine::Png {

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Each byte is widened before its shift, so a high first byte cannot land in an int's sign bit.
// Bytes 00 00 01 00 give 256.
uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A negative stride tells libpng the buffer starts with the bottom row.
png_int_32 BottomFirstStride(int width) {
    // Counted in components, four to a pixel: a width of 100 gives -400.
    return -static_cast<png_int_32>(width) * 4;
}

}  // namespace

bool ReadSize(std::span<const uint8_t> bytes, int& width, int& height) {
    // Signature, then the IHDR chunk: length, type, width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    // 8 signature bytes, 4 of length and 4 of type put the width at 16 and the height at 20, which
    // ends at byte 24, the minimum checked above.
    uint32_t w = ReadBigEndian32(bytes.data() + 16), h = ReadBigEndian32(bytes.data() + 20);
    // The upper bound keeps the casts to int from turning negative. The outputs are not touched on
    // a false return.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Decode(std::span<const uint8_t> bytes, PixelBuffer& out) {
    int w = 0, h = 0;
    if (!ReadSize(bytes, w, h)) {
        Log::Warning("PNG decode failed: the bytes are not a PNG image (" +
                     std::to_string(bytes.size()) + " bytes); the texture is unchanged");
        return false;
    }
    // Both limits matter: 16384x4096 is exactly MAX_PIXELS and passes, while 16384x4097 is refused
    // though each side is allowed.
    if (w > MAX_SIDE || h > MAX_SIDE || static_cast<long long>(w) * h > MAX_PIXELS) {
        Log::Warning("PNG decode refused: " + std::to_string(w) + "x" + std::to_string(h) +
                     " is larger than the engine accepts; the texture is unchanged");
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        Log::Warning(std::string("PNG decode failed: ") + image.message +
                     "; the texture is unchanged");
        png_image_free(&image);
        return false;
    }
    // Set after the begin call, which stores the file's own format here; libpng then converts to
    // 8-bit RGBA while reading.
    image.format = PNG_FORMAT_RGBA;
    // Decoding goes into a local buffer, and `out` is assigned only after the read succeeds.
    PixelBuffer decoded(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, decoded.MutableData(),
                               BottomFirstStride(image.width), nullptr)) {
        Log::Warning(std::string("PNG decode failed: ") + image.message +
                     "; the texture is unchanged");
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    out = std::move(decoded);
    return true;
}

std::vector<uint8_t> Encode(const PixelBuffer& pixels) {
    if (pixels.IsEmpty()) {
        Log::Warning("PNG encode skipped: the image is empty");
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.Width());
    image.height = static_cast<png_uint_32>(pixels.Height());
    image.format = PNG_FORMAT_RGBA;
    const void* bottomRow = pixels.Data();
    png_alloc_size_t size = 0;
    png_int_32 stride = BottomFirstStride(pixels.Width());
    // A libpng macro that takes `image` and `size` by name and adds the & itself. It runs the
    // encoder without an output buffer to learn the size.
    if (!png_image_write_get_memory_size(image, size, 0, bottomRow, stride, nullptr)) {
        Log::Warning(std::string("PNG encode failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, bottomRow, stride, nullptr)) {
        Log::Warning(std::string("PNG encode failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    // The write call stores the number of bytes it produced in `size`.
    bytes.resize(size);
    return bytes;
}

}  // namespace engine::Png
