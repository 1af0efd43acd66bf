/*
 * Turns a sprite's pixel rectangle into texture coordinates and a pivot-centred rectangle in world
 * units, then draws it under the object's transform.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/render/painter.h"

namespace engine {

void SpriteRenderer::Render(Painter& painter, const Camera&) {
    if (!sprite || !sprite->IsValid()) return;
    const Texture2D& texture = *sprite->texture;
    float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const Rect& r = sprite->rect;
    Rect uv{r.x / tw, r.y / th, r.width / tw, r.height / th};
    // A flip starts at the far edge with a negative size: x 0.25, width 0.25 becomes x 0.5, width
    // −0.25.
    if (flipX) uv = {uv.xMax(), uv.y, -uv.width, uv.height};
    if (flipY) uv = {uv.x, uv.yMax(), uv.width, -uv.height};
    float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
    float w = r.width / ppu, h = r.height / ppu;
    Rect local{-sprite->pivot.x * w, -sprite->pivot.y * h, w, h};
    Color tint = color;
    BlendMode mode = BlendMode::Alpha;
    if (sharedMaterial) {
        // Reads sharedMaterial directly, since material() would make a private copy just by
        // drawing.
        tint = tint * sharedMaterial->color();
        mode = sharedMaterial->blendMode();
    }
    painter.PushTransform(LocalToWorld2D());
    painter.DrawImage(TextureSource(texture), local, uv, tint, mode);
    painter.PopTransform();
}

}  // namespace engine
