#pragma once
// RawImage: a whole texture or render target with a uv rectangle, as the result screen shows
// its composed picture.

#include "engine/render/render_math.h"
#include "engine/render/texture2d.h"
#include "engine/ui/graphic.h"

namespace engine {
class RenderTexture;
}

namespace engine::ui {

class RawImage : public Graphic {
public:
    // One of the two; a render target wins when both are set. Not owned.
    Texture2DPtr texture;
    RenderTexture* renderTexture = nullptr;
    Rect uvRect{0, 0, 1, 1};

    // Width and height of whichever texture is shown; 0 × 0 without one.
    Vector2Int textureSize() const;
    bool hasTexture() const;
    void SetNativeSize();

    void Paint(Painter& painter, const PaintContext& context) const override;
};

}  // namespace engine::ui
