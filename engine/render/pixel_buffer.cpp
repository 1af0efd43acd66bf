#include "engine/render/pixel_buffer.h"

#include <algorithm>
#include <cstring>

namespace engine {

PixelBuffer::PixelBuffer(int width, int height, Color32 fill) { Reset(width, height, fill); }

std::shared_ptr<Color32[]> PixelBuffer::Allocate(size_t count) {
    // Uninitialised on purpose: every caller fills or overwrites the pixels it allocates.
    return std::shared_ptr<Color32[]>(static_cast<Color32*>(::operator new(count * sizeof(Color32))),
                                      [](Color32* p) { ::operator delete(p); });
}

Color32* PixelBuffer::MutableData() {
    if (IsShared()) {
        auto own = Allocate(PixelCount());
        std::memcpy(own.get(), data_.get(), PixelCount() * sizeof(Color32));
        data_ = std::move(own);
    }
    return data_.get();
}

Color32* PixelBuffer::OverwriteData() {
    if (IsShared()) data_ = Allocate(PixelCount());
    return data_.get();
}

void PixelBuffer::Reset(int width, int height, Color32 fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    size_t count = static_cast<size_t>(width) * height;
    if (count != PixelCount() || IsShared() || !data_) data_ = count ? Allocate(count) : nullptr;
    width_ = count ? width : 0;
    height_ = count ? height : 0;
    Fill(fill);
}

void PixelBuffer::ResetForOverwrite(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    size_t count = static_cast<size_t>(width) * height;
    if (count != PixelCount() || IsShared() || !data_) data_ = count ? Allocate(count) : nullptr;
    width_ = count ? width : 0;
    height_ = count ? height : 0;
}

void PixelBuffer::Fill(Color32 fill) {
    if (!data_) return;
    Color32* p = OverwriteData();
    std::fill(p, p + PixelCount(), fill);
}

}  // namespace engine
