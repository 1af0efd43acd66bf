// Painter state and the solid shapes.

#include "engine/render/painter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/raster.h"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

detail::RasterTarget MakeTarget(const Surface& s, const RectInt& clip) {
    return {s, clip};
}

// Rough uniform scale of a transform: lengths of radii and widths.
float UniformScale(const Matrix2D& m) {
    // The determinant is the area factor, so its root is a mean length factor: scales of 2 and 8
    // give 4. The absolute value covers y-flipping transforms, whose determinant is negative.
    return std::sqrt(std::fabs(m.Determinant()));
}

}  // namespace

void Painter::SetTarget(Surface target) {
    target_ = target;
    state_ = State{};
    // An invalid target leaves an empty clip. Later clips are only intersected with this one, so
    // the clip does not reach past the target.
    state_.clip = target.IsValid() ? RectInt{0, 0, target.width, target.height} : RectInt{};
    transforms_.clear();
    clips_.clear();
    opacities_.clear();
}

// Saves the whole state, but PopTransform restores only the transform and the up direction. Clips
// and opacities have their own stacks, treated alike, so the three kinds of push may interleave
// without undoing each other.
void Painter::PushTransform(const Matrix2D& local) {
    transforms_.push_back(state_);
    state_.transform = state_.transform * local;
}

void Painter::PushSpace(const Matrix2D& toPixels, bool yUp) {
    transforms_.push_back(state_);
    state_.transform = toPixels;
    state_.yUp = yUp;
}

void Painter::PopTransform() {
    YOMIBI_ASSERT(!transforms_.empty(), "PopTransform without a PushTransform");
    if (transforms_.empty()) return;
    state_.transform = transforms_.back().transform;
    state_.yUp = transforms_.back().yUp;
    transforms_.pop_back();
}

void Painter::PushClipRect(RectInt pixels) {
    clips_.push_back(state_);
    state_.clip = RectInt::Intersect(state_.clip, pixels);
}

void Painter::PushClipRect(const Rect& local) {
    Rect r = ToPixels(local);
    // Pixels whose centres are inside.
    int x0 = detail::CeilPixel(r.x - 0.5f), y0 = detail::CeilPixel(r.y - 0.5f);
    // Edges at 0.4 and 2.6 give 0 and 3, so pixels 0, 1 and 2. Rectangles that meet at an edge
    // share no pixel, because a centre exactly on the edge goes to one side only.
    int x1 = detail::CeilPixel(r.xMax() - 0.5f);
    int y1 = detail::CeilPixel(r.yMax() - 0.5f);
    PushClipRect(RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
}

void Painter::PopClipRect() {
    YOMIBI_ASSERT(!clips_.empty(), "PopClipRect without a PushClipRect");
    if (clips_.empty()) return;
    state_.clip = clips_.back().clip;
    clips_.pop_back();
}

void Painter::PushOpacity(float opacity) {
    opacities_.push_back(state_);
    // Nested groups multiply, so 0.5 inside 0.5 draws at 0.25. NaN has to become 0 first, because
    // clamp would pass it through.
    state_.opacity *= std::clamp(std::isnan(opacity) ? 0.0f : opacity, 0.0f, 1.0f);
}

void Painter::PopOpacity() {
    YOMIBI_ASSERT(!opacities_.empty(), "PopOpacity without a PushOpacity");
    if (opacities_.empty()) return;
    state_.opacity = opacities_.back().opacity;
    opacities_.pop_back();
}

// Opaque ignores the colour's own alpha and uses only the group opacity. The mode is changed in
// place, so this must run before the mode is handed to the rasteriser.
Color32 Painter::Effective(Color color, BlendMode& mode) const {
    if (mode == BlendMode::Opaque) {
        if (state_.opacity >= 1) return Color32(color.WithAlpha(1));
        mode = BlendMode::Alpha;
        return Color32(color.WithAlpha(state_.opacity));
    }
    return Color32(color.WithAlpha(color.a * state_.opacity));
}

Rect Painter::ToPixels(const Rect& local) const {
    const Matrix2D& m = state_.transform;
    Vector2 p[4] = {m.Apply({local.x, local.y}), m.Apply({local.xMax(), local.y}),
                    m.Apply({local.x, local.yMax()}), m.Apply({local.xMax(), local.yMax()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Matrix2D Painter::OrthographicToPixels(Vector2 center, float orthographicSize,
                                       const Rect& viewport) {
    // With a viewport 600 high and a size of 5, one unit is 60 pixels. The negative y scale turns
    // world up into pixel up, and the offsets put `center` in the viewport's middle. A size of 0
    // or less falls back to one pixel per unit.
    float ppu = orthographicSize > 0 ? viewport.height / (2 * orthographicSize) : 1;
    return {ppu,
            0,
            0,
            -ppu,
            viewport.x + viewport.width * 0.5f - center.x * ppu,
            viewport.y + viewport.height * 0.5f + center.y * ppu};
}

void Painter::Clear(Color color) {
    if (!target_.IsValid()) return;
    // The colour is stored as it is, alpha included: nothing is blended and the group opacity is
    // not applied.
    uint32_t c = detail::Pack(Color32(color));
    const RectInt& clip = state_.clip;
    for (int y = clip.y; y < clip.yMax(); ++y) {
        Color32* row = target_.Row(y);
        for (int x = clip.x; x < clip.xMax(); ++x) detail::Store(row + x, c);
    }
}

void Painter::FillRect(const Rect& rect, Color color, BlendMode mode) {
    if (!target_.IsValid()) return;
    if (state_.transform.IsAxisAligned()) {
        Color32 c = Effective(color, mode);
        Rect r = ToPixels(rect);
        detail::RasterRect(MakeTarget(target_, state_.clip), r.x, r.y, r.xMax(), r.yMax(), c, mode);
        return;
    }
    // The colour stays raw here, since DrawConvex applies the opacity; going through Effective as
    // well would apply it twice.
    Color32 c(color);
    Vertex2D v[4] = {{{rect.x, rect.y}, {}, c},
                     {{rect.xMax(), rect.y}, {}, c},
                     {{rect.xMax(), rect.yMax()}, {}, c},
                     {{rect.x, rect.yMax()}, {}, c}};
    DrawConvex(v, 4, 0xF, nullptr, mode);
}

void Painter::FillRoundedRect(const Rect& rect, float radius, Color color, BlendMode mode) {
    if (!target_.IsValid()) return;
    if (state_.transform.IsAxisAligned()) {
        Color32 c = Effective(color, mode);
        Rect r = ToPixels(rect);
        // The rasteriser takes one radius, so under uneven scaling the smaller factor is used.
        float scale = std::min(std::fabs(state_.transform.a), std::fabs(state_.transform.d));
        detail::RasterRoundedRect(MakeTarget(target_, state_.clip), r.x, r.y, r.xMax(), r.yMax(),
                                  radius * scale, c, mode);
        return;
    }
    // Rotated: an outline of arcs, drawn as one convex polygon.
    float rad = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    constexpr int STEPS = 6;
    Color32 c(color);
    Vertex2D v[4 * (STEPS + 1)];
    Vector2 centers[4] = {{rect.xMax() - rad, rect.yMax() - rad},
                          {rect.x + rad, rect.yMax() - rad},
                          {rect.x + rad, rect.y + rad},
                          {rect.xMax() - rad, rect.y + rad}};
    int n = 0;
    // Corner k sweeps a quarter turn from k × 90 degrees, so k = 1, i = 3 lies at 135. The centres
    // are listed in the same turning direction, which keeps the points in order around the
    // outline.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= STEPS; ++i) {
            float angle = (k + static_cast<float>(i) / STEPS) * PI * 0.5f;
            v[n++] = {centers[k] + Vector2{std::cos(angle), std::sin(angle)} * rad, {}, c};
        }
    DrawConvex(v, n, ~0u, nullptr, mode);
}

void Painter::StrokeRect(const Rect& rect, float thickness, Color color, BlendMode mode) {
    // Half the shorter side is the limit: beyond it opposite bars would overlap.
    float t = std::clamp(thickness, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (t <= 0) return;
    FillRect({rect.x, rect.y, rect.width, t}, color, mode);
    FillRect({rect.x, rect.yMax() - t, rect.width, t}, color, mode);
    // The side bars leave out the rows of the top and bottom bars; otherwise translucent corners
    // would be blended twice.
    FillRect({rect.x, rect.y + t, t, rect.height - 2 * t}, color, mode);
    FillRect({rect.xMax() - t, rect.y + t, t, rect.height - 2 * t}, color, mode);
}

void Painter::FillCircle(Vector2 center, float radius, Color color, BlendMode mode) {
    if (!target_.IsValid()) return;
    Color32 c = Effective(color, mode);
    // Only the centre goes through the full transform. The radius takes the uniform scale, so the
    // shape stays round under uneven scaling.
    Vector2 p = state_.transform.Apply(center);
    detail::RasterCircle(MakeTarget(target_, state_.clip), p.x, p.y,
                         radius * UniformScale(state_.transform), c, mode);
}

void Painter::DrawGlow(Vector2 center, float radius, Color color, float sharpness, BlendMode mode) {
    if (!target_.IsValid()) return;
    Color32 c = Effective(color, mode);
    Vector2 p = state_.transform.Apply(center);
    detail::RasterGlow(MakeTarget(target_, state_.clip), p.x, p.y,
                       radius * UniformScale(state_.transform), c, sharpness, mode);
}

}  // namespace engine
