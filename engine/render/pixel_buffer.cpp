#include "engine/render/pixel_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace engine {

namespace {

// Fresh memory is mapped a page at a time on its first write, each 4 KB page a fault of its
// own: a block near a multiple of 2 MB takes huge pages instead, one fault each. Only blocks
// that fill most of the rounded size go that way, so little memory is wasted.
std::shared_ptr<Color32[]> AllocateForOverwrite(size_t count) {
    const size_t bytes = count * sizeof(Color32);
#ifdef __linux__
    constexpr size_t HUGE_PAGE = size_t(2) << 20;
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (bytes >= HUGE_PAGE / 2 && rounded - bytes <= rounded / 8) {
        if (void* p = std::aligned_alloc(HUGE_PAGE, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the block still works
            return std::shared_ptr<Color32[]>(static_cast<Color32*>(p),
                                              [](Color32* q) { std::free(q); });
        }
    }
#endif
    return std::shared_ptr<Color32[]>(static_cast<Color32*>(::operator new(bytes)),
                                      [](Color32* p) { ::operator delete(p); });
}

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, Color32 fill) {
    Reset(width, height, fill);
}

std::shared_ptr<Color32[]> PixelBuffer::Allocate(size_t count) {
    // Uninitialised on purpose: every caller fills or overwrites the pixels it allocates.
    return AllocateForOverwrite(count);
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
    ResetForOverwrite(width, height);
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
