/*
 * Turns the mesh on the same object into painter triangles, in one or two passes. Render finds the
 * mesh and material, pushes the object's transform and calls DrawPass for the main texture; a
 * Standard shader with a detail texture set gets a second pass. DrawPass bakes the slot's offset
 * and scale into the texture coordinates and the tint into the vertex colours.
 */
#include "engine/render/mesh_renderer.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/painter.h"

namespace engine {

namespace {

// One pass of the mesh with a texture slot's offset and scale and a tint.
void DrawPass(Painter& painter, const Mesh& mesh, const MaterialTexture& slot, Color tint,
              BlendMode mode) {
    // Kept between calls so their capacity is reused; each pass resizes and overwrites the
    // contents.
    static thread_local std::vector<Vertex2D> vertices;
    static thread_local std::vector<uint32_t> indices;
    vertices.resize(mesh.vertices.size());
    Color32 tint32(tint);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2{};
        Color32 c = i < mesh.colors.size() ? mesh.colors[i] : Color32(255, 255, 255, 255);
        // Adding 1 lets a shift stand in for dividing by 255: 255 × 255 stays 255, and 255 × 128
        // gives 128.
        auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * (b + 1)) >> 8); };
        vertices[i] = {
            {mesh.vertices[i].x, mesh.vertices[i].y},
            {uv.x * slot.scale.x + slot.offset.x, uv.y * slot.scale.y + slot.offset.y},
            {mul(c.r, tint32.r), mul(c.g, tint32.g), mul(c.b, tint32.b), mul(c.a, tint32.a)}};
    }
    // Negative indices become huge and their triangles are skipped.
    indices.assign(mesh.triangles.begin(), mesh.triangles.end());
    TextureSource source = slot.Source();
    painter.DrawTriangles(vertices, indices, source.IsValid() ? &source : nullptr, mode);
}

}  // namespace

void MeshRenderer::Render(Painter& painter, const Camera&) {
    auto* filter = GetComponent<MeshFilter>();
    // No mesh or no material: the object shows nothing.
    if (!filter || !filter->mesh || !sharedMaterial) return;
    const Material& m = *sharedMaterial;
    painter.PushTransform(LocalToWorld2D());
    DrawPass(painter, *filter->mesh, m.GetTextureSlot("_MainTex"), m.color(), m.blendMode());
    // Comes after the main pass because it multiplies what is already in the target.
    if (m.shader && m.shader->kind() == ShaderKind::Standard) {
        const MaterialTexture& detail = m.GetTextureSlot("_DetailAlbedoMap");
        if (detail.IsSet())
            DrawPass(painter, *filter->mesh, detail, Color::White(), BlendMode::Multiply);
    }
    painter.PopTransform();
}

}  // namespace engine
