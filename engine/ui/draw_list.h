#pragma once
// Draw commands the interface emits for one canvas and the painter that turns them into pixels.
// Controls never touch pixels: they fill a UiDrawList from their state, and the UI pass hands
// the list to the software rasteriser.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/color.h"
#include "engine/render/render_math.h"
#include "engine/render/texture_source.h"

namespace engine {
class RenderTexture;
}

namespace engine::ui {

class Font;
struct TextLayout;

struct DrawContext {
    Matrix2D worldToPixels;   // canvas world units to target pixels, y up
    int targetHeight = 0;     // for turning y up into the rasteriser's y down
    float groupAlpha = 1;     // canvas-group opacity of the element being drawn
};

struct DrawCommand {
    enum class Kind { Rect, Shadow, Image, Text };
    Kind kind = Kind::Rect;
    Matrix2D transform;       // element local units to target pixels, y up
    Rect rect;                // in local units
    Color color;              // premultiplied by nothing; alpha includes group opacity
    float cornerRadius = 0;   // local units; rounded panels
    float blur = 0;           // shadows: softness in local units
    TextureSource texture;    // images
    Rect uv{0, 0, 1, 1};      // images: texture coordinates of rect's corners
    std::shared_ptr<const TextLayout> text;  // text: laid-out glyphs, positions in local units
    Rect clip{0, 0, 0, 0};    // target pixels (y up); empty means no clip
};

class UiDrawList {
public:
    void AddRect(const Matrix2D& xf, Rect r, Color c, float cornerRadius = 0);
    void AddShadow(const Matrix2D& xf, Rect r, Color c, float cornerRadius, float blur);
    void AddImage(const Matrix2D& xf, Rect r, const TextureSource& tex, Rect uv, Color tint);
    void AddText(const Matrix2D& xf, std::shared_ptr<const TextLayout> layout, Color c);

    // Commands added while a clip is pushed are limited to it (scroll views, masks).
    void PushClip(Rect pixelRect);
    void PopClip();

    const std::vector<DrawCommand>& commands() const { return commands_; }
    void Clear() { commands_.clear(); clips_.clear(); }

private:
    DrawCommand& Add(DrawCommand::Kind kind, const Matrix2D& xf, Rect r, Color c);
    std::vector<DrawCommand> commands_;
    std::vector<Rect> clips_;
};

// Rasterises a draw list into a render target (the screen when null).
void PaintDrawList(const UiDrawList& list, RenderTexture& target);

}  // namespace engine::ui
