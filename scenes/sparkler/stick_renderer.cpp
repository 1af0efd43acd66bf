/*
 * Draws a mesh as flat polygons split in two at a burn line. Render reads the cut from the
 * material, walks the triangle list, joins neighbouring triangles into quads where Merge allows
 * it, and passes each piece through Clip once for either side of the cut. Fill paints the upper
 * part in the material's colour and the lower part, squeezed towards the middle, in the ash
 * colour. Corners carry their v beside their position, so a cut through a side can be
 * interpolated.
 */
#include "scenes/sparkler/stick_renderer.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/painter.h"

namespace scenes {

namespace {

struct Corner {
    engine::Vector2 p;
    float v;
};

// Keeps the part of a polygon with v on one side of `cut` (Sutherland-Hodgman, one edge).
int Clip(const Corner* in, int n, float cut, bool above, Corner* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % n];
        // A corner exactly on the cut counts as above and not as below.
        const bool aIn = above ? a.v >= cut : a.v < cut;
        const bool bIn = above ? b.v >= cut : b.v < cut;
        if (aIn) out[m++] = a;
        if (aIn != bIn) {
            // The two ends lie on different sides here, so b.v - a.v cannot be zero. With a.v 0.2,
            // b.v 0.6 and a cut of 0.3, t is 0.25.
            const float t = (cut - a.v) / (b.v - a.v);
            out[m++] = {a.p + (b.p - a.p) * t, cut};
        }
    }
    return m;
}

float Cross(engine::Vector2 o, engine::Vector2 a, engine::Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Every turn must go the same way. Straight corners are skipped, and a polygon with no turn at all
// is refused.
bool Convex(const Corner* poly, int n) {
    float sign = 0;
    for (int i = 0; i < n; ++i) {
        float c = Cross(poly[i].p, poly[(i + 1) % n].p, poly[(i + 2) % n].p);
        if (c == 0) continue;
        if (sign == 0)
            sign = c;
        else if ((c > 0) != (sign > 0))
            return false;
    }
    return sign != 0;
}

// Two triangles sharing a side as one quad (a rod's segment): a quad walks its rows once.
// Returns the corner count, 0 when they do not make a convex quad.
int Merge(const int (&t)[3], const int (&u)[3], const Corner (&ct)[3], const Corner (&cu)[3],
          Corner (&quad)[4]) {
    for (int k = 0; k < 3; ++k) {
        const int a = t[k], b = t[(k + 1) % 3];
        for (int j = 0; j < 3; ++j) {
            // The other triangle runs the shared side the other way when both wind alike.
            if (u[j] != b || u[(j + 1) % 3] != a) continue;
            // The far corner of u goes between the two shared ones: t {0, 1, 2} and u {2, 1, 3}
            // share side 1-2 and give 1, 3, 2, 0.
            quad[0] = ct[k];
            quad[1] = cu[(j + 2) % 3];
            quad[2] = ct[(k + 1) % 3];
            quad[3] = ct[(k + 2) % 3];
            return Convex(quad, 4) ? 4 : 0;
        }
    }
    return 0;
}

void Fill(engine::Painter& painter, const Corner* poly, int n, engine::Color32 color) {
    // Clip returns 0 when a piece lies wholly on the other side.
    if (n < 3) return;
    engine::Vector2 points[8];
    for (int i = 0; i < n; ++i) points[i] = poly[i].p;
    painter.FillConvex({points, static_cast<size_t>(n)}, color, engine::BlendMode::Alpha);
}

}  // namespace

void StickRenderer::Render(engine::Painter& painter, const engine::Camera&) {
    auto* filter = GetComponent<engine::MeshFilter>();
    if (!filter || !filter->mesh || !sharedMaterial) return;
    const engine::Mesh& mesh = *filter->mesh;
    const float cut = sharedMaterial->GetFloat("_Alpha");
    if (cut >= 1) return;  // burnt away
    const engine::Color tint = sharedMaterial->color();
    const engine::Rect box = mesh.bounds();
    const float centerX = box.x + box.width * 0.5f;

    const engine::Color32 stickColor(tint);
    const engine::Color32 ash(ashColor);
    const int count = mesh.vertexCount();
    // Fails on an index outside the vertex list, and the caller then skips that triangle. A vertex
    // without a uv entry reads as v 0, the burnt end.
    auto load = [&](size_t i, int(&index)[3], Corner(&tri)[3]) {
        for (int k = 0; k < 3; ++k) {
            index[k] = mesh.triangles[i + k];
            if (index[k] < 0 || index[k] >= count) return false;
            const engine::Vector3 v = mesh.vertices[index[k]];
            const float tv = index[k] < static_cast<int>(mesh.uv.size()) ? mesh.uv[index[k]].y : 0;
            tri[k] = {{v.x, v.y}, tv};
        }
        return true;
    };
    painter.PushTransform(LocalToWorld2D());
    // Each piece splits at the burn line: paper above, a narrower ash stub below.
    auto draw = [&](const Corner* poly, int n) {
        Corner part[8];
        Fill(painter, part, Clip(poly, n, cut, true, part), stickColor);
        if (cut > 0) {
            int m = Clip(poly, n, cut, false, part);
            // Only x shrinks: at an ashWidth of 0.35, a corner 0.1 from the middle moves to 0.035.
            for (int k = 0; k < m; ++k) part[k].p.x = centerX + (part[k].p.x - centerX) * ashWidth;
            Fill(painter, part, m, ash);
        }
    };
    const size_t total = mesh.triangles.size() / 3 * 3;
    for (size_t i = 0; i < total; i += 3) {
        int index[3];
        Corner tri[3];
        if (!load(i, index, tri)) continue;
        if (i + 3 < total) {
            int next[3];
            Corner other[3], quad[4];
            if (load(i + 3, next, other) && Merge(index, next, tri, other, quad)) {
                draw(quad, 4);
                i += 3;
                // This step and the loop's own move past both triangles of the quad.
                continue;
            }
        }
        draw(tri, 3);
    }
    if (cut > 0) {
        // The split goes by v but the ember by height, so they meet only where v rises evenly from
        // 0 at the bottom to 1 at the top.
        const float y = box.y + box.height * cut;
        painter.DrawGlow({centerX, y}, emberRadius, emberColor, 0.6f);
    }
    painter.PopTransform();
}

}  // namespace scenes
