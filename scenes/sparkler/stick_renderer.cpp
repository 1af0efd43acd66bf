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
        const bool aIn = above ? a.v >= cut : a.v < cut;
        const bool bIn = above ? b.v >= cut : b.v < cut;
        if (aIn) out[m++] = a;
        if (aIn != bIn) {
            const float t = (cut - a.v) / (b.v - a.v);
            out[m++] = {a.p + (b.p - a.p) * t, cut};
        }
    }
    return m;
}

void Fan(std::vector<engine::Vertex2D>& vertices, std::vector<uint32_t>& indices, const Corner* poly, int n,
         engine::Color32 color) {
    if (n < 3) return;
    const auto first = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < n; ++i) vertices.push_back({poly[i].p, {0, poly[i].v}, color});
    for (int i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {first, first + i, first + i + 1});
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

    static thread_local std::vector<engine::Vertex2D> vertices;
    static thread_local std::vector<uint32_t> indices;
    vertices.clear();
    indices.clear();
    const engine::Color32 stickColor(tint);
    const engine::Color32 ash(ashColor);
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        Corner tri[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int index = mesh.triangles[i + k];
            if (index < 0 || index >= mesh.vertexCount()) {
                valid = false;
                break;
            }
            const engine::Vector3 v = mesh.vertices[index];
            const float tv = index < static_cast<int>(mesh.uv.size()) ? mesh.uv[index].y : 0;
            tri[k] = {{v.x, v.y}, tv};
        }
        if (!valid) continue;
        Corner part[4];
        Fan(vertices, indices, part, Clip(tri, 3, cut, true, part), stickColor);
        if (cut > 0) {
            int n = Clip(tri, 3, cut, false, part);
            for (int k = 0; k < n; ++k) part[k].p.x = centerX + (part[k].p.x - centerX) * ashWidth;
            Fan(vertices, indices, part, n, ash);
        }
    }
    painter.PushTransform(LocalToWorld2D());
    painter.DrawTriangles(vertices, indices, nullptr, engine::BlendMode::Alpha);
    if (cut > 0) {
        const float y = box.y + box.height * cut;
        painter.DrawGlow({centerX, y}, emberRadius, emberColor, 0.6f);
    }
    painter.PopTransform();
}

}  // namespace scenes
