/*
 * Holds a shader together with named values, textures and render settings for drawing. Lookups of
 * unset names return a default instead of failing, and reading never adds an entry. A texture slot
 * refers to either an image or a render texture, and Source turns whichever is set into something
 * that can be sampled.
 */
#include "engine/render/material.h"

#include "engine/render/render_texture.h"

namespace engine {

TextureSource MaterialTexture::Source() const {
    if (texture) return TextureSource(*texture);
    if (renderTexture) return TextureSource(*renderTexture);
    return {};
}

Material::Material(ShaderPtr shaderIn) : shader(std::move(shaderIn)) {
    // The lookup result is not checked here, so renderQueue tests the shader again before using
    // it.
    if (!shader) shader = Shader::Find("Unlit/Texture");
}

int Material::renderQueue() const {
    // A negative value means no override, so the shader's queue applies.
    if (renderQueue_ >= 0) return renderQueue_;
    return shader ? shader->renderQueue() : Shader::QUEUE_OPAQUE;
}

bool Material::HasProperty(const std::string& name) const {
    return floats_.count(name) || colors_.count(name) || vectors_.count(name) ||
           textures_.count(name);
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::Clear() : it->second;
}

// An unset tint is white, whereas GetColor returns clear for the same missing name.
Color Material::color() const {
    auto it = colors_.find("_Color");
    return it == colors_.end() ? Color::White() : it->second;
}

Vector4 Material::GetVector(const std::string& name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vector4{} : it->second;
}

void Material::SetTexture(const std::string& name, Texture2DPtr texture) {
    MaterialTexture& slot = textures_[name];
    slot.texture = std::move(texture);
    // Setting one kind clears the other; Source prefers the image, so a leftover one would hide a
    // newer render texture.
    slot.renderTexture = nullptr;
}

void Material::SetTexture(const std::string& name, RenderTexture* texture) {
    MaterialTexture& slot = textures_[name];
    slot.texture = nullptr;
    slot.renderTexture = texture;
}

const MaterialTexture& Material::GetTextureSlot(const std::string& name) const {
    // A static empty slot gives the returned reference something lasting to point to when the name
    // is unknown.
    static const MaterialTexture empty;
    auto it = textures_.find(name);
    return it == textures_.end() ? empty : it->second;
}

// Replaces the property sets outright, so names missing from the other material disappear here;
// the shader stays as it is.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    floats_ = other.floats_;
    colors_ = other.colors_;
    vectors_ = other.vectors_;
    textures_ = other.textures_;
    keywords_ = other.keywords_;
    blend_ = other.blend_;
    blendSet_ = other.blendSet_;
    renderQueue_ = other.renderQueue_;
}

}  // namespace engine
