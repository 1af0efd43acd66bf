#pragma once
// A 2D mesh: vertices with texture coordinates and optional colours, and triangles by index.
// z of a vertex is kept for data written against 3D tools but does not affect drawing.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/color.h"

namespace engine {

class Mesh;
using MeshPtr = std::shared_ptr<Mesh>;

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;      // one per vertex, or empty (all 0)
    std::vector<Color32> colors;  // one per vertex, or empty (all white)
    std::vector<int> triangles;   // three indices per triangle

    void Clear();
    int vertexCount() const { return static_cast<int>(vertices.size()); }
    // Smallest rectangle (x, y) holding every vertex.
    Rect bounds() const;
    // Triangles whose indices are all in range; the rest are skipped when drawn.
    bool IsValid() const;

    // Appends geometry, returning the first new vertex's index.
    int AddVertex(Vector3 position, Vector2 texcoord, Color32 color = Color32(255, 255, 255, 255));
    void AddTriangle(int a, int b, int c);
    // Corners in order around the quad.
    void AddQuad(int a, int b, int c, int d);

    // A width × height rectangle whose pivot (0..1 of its size) sits at the origin.
    static MeshPtr Quad(float width, float height, Vector2 pivot = {0.5f, 0.5f});
    // A rod along +y from 0 to `length`, as wide as `widths` says at evenly spaced stations
    // from its foot to its tip (at least two). u runs across, v from foot (0) to tip (1).
    // With `bend`, each station shifts sideways by bend × sin(π·t): a gently curved stick.
    static MeshPtr Rod(float length, std::span<const float> widths, float bend = 0);
    // An ellipse of radii rx, ry centred on the origin, as a fan of `segments` triangles.
    static MeshPtr Ellipse(float rx, float ry, int segments = 32);
    // A convex outline as a fan; texture coordinates span its bounds.
    static MeshPtr Polygon(std::span<const Vector2> outline);
};

}  // namespace engine
