/*
 * Builds indexed 2D meshes and answers questions about them. The shape builders start from an
 * empty mesh, append vertices through AddVertex, and join them by the indices it returns or by the
 * order of appending, so vertex order and triangle indices must change together. AddVertex keeps
 * texture coordinates and colours as long as the vertex list. Index ranges are not checked while
 * appending; IsValid does that over the finished lists.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float PI = 3.14159265358979f;
}

void Mesh::Clear() {
    vertices.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
}

Rect Mesh::bounds() const {
    if (vertices.empty()) return {};
    float x0 = vertices[0].x, x1 = x0, y0 = vertices[0].y, y1 = y0;
    for (const Vector3& v : vertices) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Mesh::IsValid() const {
    if (triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || i >= vertexCount()) return false;
    return true;
}

int Mesh::AddVertex(Vector3 position, Vector2 texcoord, Color32 color) {
    // Keep the optional arrays aligned with the vertices once any is used.
    uv.resize(vertices.size());
    // Padding happens before the push, while `vertices` still has its old size; done afterwards,
    // the new coordinate and colour would land one place too late.
    colors.resize(vertices.size(), Color32(255, 255, 255, 255));
    vertices.push_back(position);
    uv.push_back(texcoord);
    colors.push_back(color);
    return vertexCount() - 1;
}

void Mesh::AddTriangle(int a, int b, int c) {
    triangles.insert(triangles.end(), {a, b, c});
}

void Mesh::AddQuad(int a, int b, int c, int d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

MeshPtr Mesh::Quad(float width, float height, Vector2 pivot) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    float x0 = -pivot.x * width, y0 = -pivot.y * height;
    int a = m->AddVertex({x0, y0, 0}, {0, 0});
    int b = m->AddVertex({x0 + width, y0, 0}, {1, 0});
    int c = m->AddVertex({x0 + width, y0 + height, 0}, {1, 1});
    int d = m->AddVertex({x0, y0 + height, 0}, {0, 1});
    m->AddQuad(a, b, c, d);
    return m;
}

MeshPtr Mesh::Rod(float length, std::span<const float> widths, float bend) {
    auto m = std::make_shared<Mesh>();
    m->name = "Rod";
    std::vector<float> w(widths.begin(), widths.end());
    // Two stations are the least that span a length, and t divides by stations - 1. A single width
    // serves both ends; none at all gives 0.05.
    if (w.size() < 2) w.assign(2, w.empty() ? 0.05f : w[0]);
    int stations = static_cast<int>(w.size());
    for (int i = 0; i < stations; ++i) {
        float t = static_cast<float>(i) / (stations - 1);
        float x = bend * std::sin(PI * t), y = length * t;
        m->AddVertex({x - w[i] * 0.5f, y, 0}, {0, t});
        m->AddVertex({x + w[i] * 0.5f, y, 0}, {1, t});
        // Each station adds a left then a right vertex, so station 1 joins 0, 1, 3, 2, which goes
        // around the quad.
        if (i > 0) m->AddQuad(2 * i - 2, 2 * i - 1, 2 * i + 1, 2 * i);
    }
    return m;
}

MeshPtr Mesh::Ellipse(float rx, float ry, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Ellipse";
    segments = std::max(segments, 3);
    int center = m->AddVertex({0, 0, 0}, {0.5f, 0.5f});
    for (int i = 0; i < segments; ++i) {
        float a = 2 * PI * i / segments;
        float c = std::cos(a), s = std::sin(a);
        m->AddVertex({rx * c, ry * s, 0}, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    // The modulo closes the fan: with 3 segments the last triangle is 0, 3, 1.
    for (int i = 0; i < segments; ++i) m->AddTriangle(center, 1 + i, 1 + (i + 1) % segments);
    return m;
}

MeshPtr Mesh::Polygon(std::span<const Vector2> outline) {
    auto m = std::make_shared<Mesh>();
    m->name = "Polygon";
    if (outline.size() < 3) return m;
    float x0 = outline[0].x, x1 = x0, y0 = outline[0].y, y1 = y0;
    for (Vector2 p : outline) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // A flat outline has no extent on one axis; dividing by 1 makes that coordinate 0 throughout.
    float w = x1 > x0 ? x1 - x0 : 1, h = y1 > y0 ? y1 - y0 : 1;
    for (Vector2 p : outline) m->AddVertex({p.x, p.y, 0}, {(p.x - x0) / w, (p.y - y0) / h});
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i) m->AddTriangle(0, i, i + 1);
    return m;
}

}  // namespace engine
