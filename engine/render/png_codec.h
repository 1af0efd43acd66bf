#pragma once
// PNG to and from memory. Bad bytes are a logged failure, never a crash.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/pixel_buffer.h"

namespace engine::Png {

// Larger images are refused before anything is allocated (a hostile header cannot ask for
// gigabytes).
inline constexpr int MAX_SIDE = 16384;
inline constexpr long long MAX_PIXELS = 64LL * 1024 * 1024;

// Decodes into RGBA8 with rows bottom-first (the textures' order). On failure `out` is left
// as it was, a warning names the reason, and the result is false.
bool Decode(std::span<const uint8_t> bytes, PixelBuffer& out);

// Width and height from the header, without decoding; false when the bytes are no PNG.
bool ReadSize(std::span<const uint8_t> bytes, int& width, int& height);

// Encodes RGBA8 pixels stored bottom-first as an upright PNG; empty on failure.
std::vector<uint8_t> Encode(const PixelBuffer& pixels);

}  // namespace engine::Png
