/*
 * Draws a sprite or a plain panel and tests hits against the sprite's alpha. AspectRect fits the
 * sprite's proportions into the rectangle, DrawRect cuts that down by the fill amount, and
 * SpriteUv finds the matching part of the texture. Painting and hit testing share these steps, so
 * both work from the same visible rectangle.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/render/painter.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite || !sprite->IsValid()) return;
    rt->SetSizeWithCurrentAnchors(0, sprite->rect.width);
    rt->SetSizeWithCurrentAnchors(1, sprite->rect.height);
}

// A 200 by 100 sprite in a 100 by 100 rectangle has aspect 2 against 1, so the height becomes 50
// and y moves up 25 to centre it. Empty rectangles return early, before the divisions.
Rect Image::AspectRect(Rect r) const {
    if (!preserveAspect || !sprite || !sprite->IsValid() || r.width <= 0 || r.height <= 0) return r;
    float spriteAspect = sprite->rect.width / sprite->rect.height;
    float rectAspect = r.width / r.height;
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
    } else {
        float w = r.height * spriteAspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
    }
    return r;
}

Rect Image::DrawRect() const {
    auto* rt = rectTransform();
    Rect r = AspectRect(rt ? rt->rect() : Rect{});
    if (type != Type::Filled) return r;
    float f = Mathf::Clamp01(fillAmount);
    if (fillMethod == FillMethod::Horizontal) {
        float w = r.width * f;
        // With width 80 and fill 0.25, w is 20; filling from the right shifts x by 60 so the right
        // edge stays put.
        if (fillOrigin == 1) r.x += r.width - w;
        r.width = w;
    } else {
        float h = r.height * f;
        if (fillOrigin == 1) r.y += r.height - h;
        r.height = h;
    }
    return r;
}

namespace {
// The sprite's texture coordinates for the part `part` of the full rectangle `full`.
Rect SpriteUv(const Sprite& s, Rect full, Rect part) {
    float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
    Rect uv{s.rect.x / tw, s.rect.y / th, s.rect.width / tw, s.rect.height / th};
    if (full.width <= 0 || full.height <= 0) return uv;
    // Expresses the part as fractions of the full rectangle, so a fill crops the sprite instead of
    // squashing it. The last 20 of 80 units gives 0.75 to 1, the final quarter of the sprite's
    // width.
    float fx0 = (part.x - full.x) / full.width, fx1 = (part.xMax() - full.x) / full.width;
    float fy0 = (part.y - full.y) / full.height, fy1 = (part.yMax() - full.y) / full.height;
    return {uv.x + uv.width * fx0, uv.y + uv.height * fy0, uv.width * (fx1 - fx0),
            uv.height * (fy1 - fy0)};
}

// A soft shadow as a few widening, fading rounded boxes under the panel.
void PaintShadow(Painter& p, Rect r, float radius, float size, Vector2 offset, Color c) {
    constexpr int STEPS = 6;
    // For size 12 the boxes grow by 12, 10 and so on down to 2. Each has a sixth of the alpha;
    // they overlap near the panel, so the shadow is densest there and fades outwards.
    for (int i = STEPS; i >= 1; --i) {
        float grow = size * i / STEPS;
        Rect s{r.x + offset.x - grow, r.y + offset.y - grow, r.width + 2 * grow,
               r.height + 2 * grow};
        p.FillRoundedRect(s, radius + grow, c.WithAlpha(c.a / STEPS), BlendMode::Alpha);
    }
}
}  // namespace

void Image::Paint(Painter& painter, const PaintContext&) const {
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = DrawRect();
    if (r.width <= 0 || r.height <= 0) return;
    Color c = DrawColor();
    // The shadow takes the element's own alpha as well, so it fades out together with the panel.
    if (shadowSize > 0 && shadowColor.a > 0)
        PaintShadow(painter, r, cornerRadius, shadowSize, shadowOffset,
                    shadowColor.WithAlpha(shadowColor.a * c.a));
    if (sprite && sprite->IsValid()) {
        Rect full = AspectRect(rt->rect());
        painter.DrawImage(TextureSource(*sprite->texture), r, SpriteUv(*sprite, full, r), c);
    } else if (cornerRadius > 0) {
        // Caps the radius at half the shorter side: a 100 by 20 panel with radius 30 is drawn with
        // 10.
        painter.FillRoundedRect(r, std::min(cornerRadius, std::min(r.width, r.height) / 2), c);
    } else {
        painter.FillRect(r, c);
    }
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint) const {
    if (alphaHitTestMinimumThreshold <= 0 || !sprite || !sprite->IsValid()) return true;
    Vector2 local;
    if (!ScreenToLocal(screenPoint, local)) return false;
    Rect r = DrawRect();
    if (r.width <= 0 || r.height <= 0) return false;
    Rect uv = SpriteUv(*sprite, AspectRect(rectTransform()->rect()), r);
    // Follows the drawing's mapping backwards to a texel. A sprite starting at 32 and 64 wide in a
    // 128 texture, hit halfway, gives u = 0.25 + 0.25 = 0.5 and column 64. The texture's alpha
    // alone decides; the tint plays no part.
    float u = uv.x + uv.width * (local.x - r.x) / r.width;
    float v = uv.y + uv.height * (local.y - r.y) / r.height;
    int px = static_cast<int>(u * sprite->texture->width());
    int py = static_cast<int>(v * sprite->texture->height());
    return sprite->texture->GetPixel(px, py).a >= alphaHitTestMinimumThreshold;
}

}  // namespace engine::ui
