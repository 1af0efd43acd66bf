/*
 * Draws a prop's shapes in list order, later ones over earlier, under the object's 2D transform.
 * The material's _Alpha is checked first, and both early returns come before PushTransform so that
 * push and pop stay paired.
 */
#include "scenes/room/room_props.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/painter.h"

namespace scenes {

void PropRenderer::Render(engine::Painter& painter, const engine::Camera&) {
    float alpha = 1;
    if (fadeWithAlpha) {
        engine::Material* m = material();
        // Without a material a fading prop is not drawn, whereas hideWhenGone alone still draws
        // one.
        alpha = m ? std::clamp(m->GetFloat("_Alpha"), 0.0f, 1.0f) : 0;
        if (alpha <= 0) return;
    }
    if (hideWhenGone) {
        engine::Material* m = material();
        if (m && m->GetFloat("_Alpha") >= 1) return;
    }
    painter.PushTransform(LocalToWorld2D());
    for (const PropShape& s : shapes) {
        engine::Color c = s.color;
        // A shape with alpha 0.9 under an _Alpha of 0.5 is drawn at 0.45.
        c.a *= alpha;
        switch (s.kind) {
            case PropShape::Kind::Rect:
                painter.FillRect(s.rect, c, s.blend);
                break;
            case PropShape::Kind::RoundedRect:
                painter.FillRoundedRect(s.rect, s.radius, c, s.blend);
                break;
            case PropShape::Kind::Circle:
                painter.FillCircle({s.rect.x, s.rect.y}, s.rect.width, c, s.blend);
                break;
            case PropShape::Kind::Glow:
                painter.DrawGlow({s.rect.x, s.rect.y}, s.rect.width, c);
                break;
        }
    }
    painter.PopTransform();
}

}  // namespace scenes
