/*
 * Draws one picture into the element's rectangle: the render target if there is one, else the
 * texture, else a plain fill in the draw colour. Sizing uses the same precedence, so the native
 * size belongs to the picture that is painted.
 */
#include "engine/ui/raw_image.h"

#include "engine/render/painter.h"
#include "engine/render/render_texture.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

Vector2Int RawImage::textureSize() const {
    if (renderTexture) return {renderTexture->width(), renderTexture->height()};
    if (texture) return {texture->width(), texture->height()};
    return {0, 0};
}

bool RawImage::hasTexture() const {
    Vector2Int s = textureSize();
    return s.x > 0 && s.y > 0;
}

void RawImage::SetNativeSize() {
    auto* rt = rectTransform();
    Vector2Int s = textureSize();
    // Without a texture both sides are 0, so the width test alone covers that case and the
    // rectangle keeps its current size.
    if (!rt || s.x <= 0) return;
    rt->SetSizeWithCurrentAnchors(0, static_cast<float>(s.x));
    rt->SetSizeWithCurrentAnchors(1, static_cast<float>(s.y));
}

void RawImage::Paint(Painter& painter, const PaintContext&) const {
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    if (renderTexture)
        painter.DrawImage(TextureSource(*renderTexture), r, uvRect, DrawColor());
    else if (texture)
        painter.DrawImage(TextureSource(*texture), r, uvRect, DrawColor());
    else
        painter.FillRect(r, DrawColor());  // an empty raw image shows its colour
}

}  // namespace engine::ui
