#pragma once
// Pixel storage shared by textures, render targets and the screen, and Surface, the top-down
// view the rasteriser draws through.
//
// A PixelBuffer shares its bytes on copy and copies them only on the first write (so a screen
// grab or a texture copy costs nothing until someone draws). Rows are stored in the order the
// owner chooses; Surface hides that with a signed row stride.

#include <cstddef>
#include <memory>

#include "engine/render/color.h"

namespace engine {

class PixelBuffer {
public:
    PixelBuffer() = default;
    // A negative size counts as zero.
    PixelBuffer(int width, int height, Color32 fill = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t PixelCount() const { return static_cast<size_t>(width_) * height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    const Color32* Data() const { return data_.get(); }
    // Writable pixels; the first write after a copy makes the bytes this buffer's own.
    Color32* MutableData();
    // Writable pixels whose contents the caller will overwrite entirely: skips the copy.
    Color32* OverwriteData();
    bool IsShared() const { return data_ && data_.use_count() > 1; }

    // New size, every pixel set to `fill`.
    void Reset(int width, int height, Color32 fill = {});
    // New size with the pixels left as they are in memory, for a caller that overwrites every
    // one of them at once (saves a fill pass).
    void ResetForOverwrite(int width, int height);
    void Fill(Color32 fill);

private:
    static std::shared_ptr<Color32[]> Allocate(size_t count);

    int width_ = 0, height_ = 0;
    std::shared_ptr<Color32[]> data_;
};

// A writable top-down view: row 0 is the top of the image whatever the storage order.
struct Surface {
    Color32* pixels = nullptr;  // row 0
    int width = 0, height = 0;
    std::ptrdiff_t stride =
        0;  // pixels from one row to the next one down; negative for bottom-first storage

    Color32* Row(int y) const { return pixels + y * stride; }
    bool IsValid() const { return pixels != nullptr && width > 0 && height > 0; }

    static Surface TopDown(Color32* data, int width, int height) {
        return {data, width, height, width};
    }
    static Surface BottomUp(Color32* data, int width, int height) {
        return {data + static_cast<std::ptrdiff_t>(height - 1) * width, width, height, -width};
    }
};

// Read-only counterpart of Surface, used as a source.
struct ConstSurface {
    const Color32* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    const Color32* Row(int y) const { return pixels + y * stride; }
    bool IsValid() const { return pixels != nullptr && width > 0 && height > 0; }
};

}  // namespace engine
