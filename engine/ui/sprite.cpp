/*
 * Builds sprites whose rectangle lies inside their texture; FromTexture measures the whole texture
 * and leaves the clipping to Create.
 */
#include "engine/ui/sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(Texture2DPtr texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->pivot = pivot;
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    if (!texture) return s;
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    // The far edges are clamped from x0 and y0 upwards, so the size can't go negative: on a
    // texture 64 wide, x 50 with width 30 becomes 50 to 64, width 14.
    float x1 = std::clamp(rect.xMax(), x0, w), y1 = std::clamp(rect.yMax(), y0, h);
    s->texture = std::move(texture);
    s->rect = {x0, y0, x1 - x0, y1 - y0};
    return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(Texture2DPtr texture, Vector2 pivot) {
    Rect r = texture ? Rect{0, 0, static_cast<float>(texture->width()),
                            static_cast<float>(texture->height())}
                     : Rect{};
    return Create(std::move(texture), r, pivot);
}

}  // namespace engine
