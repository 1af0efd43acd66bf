#pragma once
// The software rasteriser's drawing interface. Callers decide what to draw, set the state
// (transform, clip, opacity) and emit draw calls; the painter turns them into pixels of its
// target at once.
//
// Coordinates go through the current transform to pixels (x right, y down, pixel (x, y)
// covering [x, x+1) × [y, y+1)). The identity transform is pixel space, the UI's. A camera
// pushes a world transform whose y points up; the painter remembers which way is up so that
// pictures and text stay upright in both.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/blend_mode.h"
#include "engine/render/color.h"
#include "engine/render/pixel_buffer.h"
#include "engine/render/render_math.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture_source.h"

namespace engine {

class Font;

struct Vertex2D {
    Vector2 position;
    Vector2 uv;  // texture coordinates, v up
    Color32 color = Color32(255, 255, 255, 255);
};

// One point of a trail or line strip: where it passes, how wide it is there, its colour there.
struct TrailPoint {
    Vector2 position;
    float width = 1;
    Color32 color = Color32(255, 255, 255, 255);
};

class Painter {
public:
    Painter() = default;
    explicit Painter(Surface target) { SetTarget(target); }

    // Draws into `target` from now on, with the state reset.
    void SetTarget(Surface target);
    const Surface& Target() const { return target_; }
    int Width() const { return target_.width; }
    int Height() const { return target_.height; }

    // ---- state

    // Pushes `local` inside the current transform; the up direction is kept.
    void PushTransform(const Matrix2D& local);
    // Pushes a whole new mapping to pixels (a camera's), with its up direction.
    void PushSpace(const Matrix2D& toPixels, bool yUp);
    void PopTransform();
    const Matrix2D& Transform() const { return state_.transform; }
    bool IsYUp() const { return state_.yUp; }

    // Narrows drawing to a pixel rectangle (intersected with the current clip).
    void PushClipRect(RectInt pixels);
    // Narrows drawing to the pixel bounds of a rectangle in the current coordinates.
    void PushClipRect(const Rect& local);
    void PopClipRect();
    RectInt ClipRect() const { return state_.clip; }

    // Multiplies the alpha of everything drawn (a painter group's opacity).
    void PushOpacity(float opacity);
    void PopOpacity();
    float Opacity() const { return state_.opacity; }

    // ---- draw calls

    // Sets every pixel inside the clip rectangle.
    void Clear(Color color);
    void FillRect(const Rect& rect, Color color, BlendMode mode = BlendMode::Alpha);
    void FillRoundedRect(const Rect& rect, float radius, Color color,
                         BlendMode mode = BlendMode::Alpha);
    // An outline `thickness` wide drawn inside the rectangle.
    void StrokeRect(const Rect& rect, float thickness, Color color,
                    BlendMode mode = BlendMode::Alpha);
    void FillCircle(Vector2 center, float radius, Color color, BlendMode mode = BlendMode::Alpha);
    // A soft light: the colour at the centre fading smoothly to nothing at `radius`.
    // `sharpness` 0 is a wide haze, 1 a hot core with a faint halo.
    void DrawGlow(Vector2 center, float radius, Color color, float sharpness = 0.3f,
                  BlendMode mode = BlendMode::Additive);

    // A picture in a rectangle, upright: v = uv.y along the rectangle's bottom edge (its low y
    // in a y-up space, its high y in pixel space), so a mirroring transform mirrors it too.
    // `uv` selects part of the texture (0..1, v up).
    void DrawImage(const TextureSource& texture, const Rect& rect, const Rect& uv = {0, 0, 1, 1},
                   Color tint = Color::White(), BlendMode mode = BlendMode::Alpha);
    // The same rotated by `radians` about its centre (counter-clockwise in a y-up space).
    void DrawImageRotated(const TextureSource& texture, Vector2 center, Vector2 size, float radians,
                          const Rect& uv = {0, 0, 1, 1}, Color tint = Color::White(),
                          BlendMode mode = BlendMode::Alpha);
    // Any four corners in order around the quad; a null texture draws the vertex colours.
    void DrawQuad(const Vertex2D (&corners)[4], const TextureSource* texture,
                  BlendMode mode = BlendMode::Alpha);
    // Triangles by index (three per triangle; out-of-range indices skip their triangle).
    // Edges used by one triangle only are the outline and are anti-aliased; shared edges are
    // not, so a mesh shows no seams.
    void DrawTriangles(std::span<const Vertex2D> vertices, std::span<const uint32_t> indices,
                       const TextureSource* texture, BlendMode mode = BlendMode::Alpha);

    // A convex polygon of one colour (up to 8 corners, in order), its sides anti-aliased: cheaper
    // than the same shape as triangles, which each walk the rows it covers.
    void FillConvex(std::span<const Vector2> corners, Color32 color,
                    BlendMode mode = BlendMode::Alpha);
    void DrawLine(Vector2 from, Vector2 to, float width, Color color,
                  BlendMode mode = BlendMode::Alpha);
    // A smooth strip through the points, its width and colour following them: spark trails.
    // Widths are in the current coordinates; strips thinner than a pixel fade instead.
    void DrawLineStrip(std::span<const TrailPoint> points, BlendMode mode = BlendMode::Alpha);

    // Text inside a box, per the style. A null font draws nothing.
    void DrawText(Font* font, std::string_view utf8, const Rect& box, const TextStyle& style);

    // ---- helpers

    // World (y up) to pixels for an orthographic camera centred on `center` showing
    // 2 × orthographicSize world units across the viewport's height.
    static Matrix2D OrthographicToPixels(Vector2 center, float orthographicSize,
                                         const Rect& viewport);
    // The pixel rectangle the current transform maps `local` to (its bounds, if rotated).
    Rect ToPixels(const Rect& local) const;

private:
    struct State {
        Matrix2D transform;
        bool yUp = false;
        RectInt clip;
        float opacity = 1;
    };
    // Alpha scaled by the opacity; Opaque becomes Alpha when anything shows through.
    // Vertex colours handed to DrawConvex are raw: it applies the opacity itself.
    Color32 Effective(Color color, BlendMode& mode) const;
    void DrawConvex(const Vertex2D* v, int n, unsigned outlineMask, const TextureSource* texture,
                    BlendMode mode);

    Surface target_;
    State state_;
    std::vector<State> transforms_, clips_, opacities_;
};

}  // namespace engine
