#pragma once
// A material: a shader plus named values (floats, colours, vectors, textures with offset and
// scale). Renderers draw with one; tweens and effects change its values by name.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/render/blend_mode.h"
#include "engine/render/color.h"
#include "engine/render/render_math.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"
#include "engine/render/texture_source.h"

namespace engine {

class RenderTexture;

// A texture slot: a Texture2D it shares, or a render target someone else owns.
struct MaterialTexture {
    Texture2DPtr texture;
    RenderTexture* renderTexture = nullptr;
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};

    bool IsSet() const { return texture || renderTexture; }
    TextureSource Source() const;  // invalid when unset
};

class Material {
public:
    // A null shader means "Unlit/Texture".
    explicit Material(ShaderPtr shader = nullptr);
    // A copy shares the shader and textures and copies every value.
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name;
    ShaderPtr shader;

    // The shader's blend unless one was set here.
    BlendMode blendMode() const { return blendSet_ ? blend_ : DefaultBlend(); }
    void SetBlendMode(BlendMode mode) { blend_ = mode, blendSet_ = true; }
    // Order of drawing among renderers of equal sorting; the shader's queue unless set.
    int renderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    bool HasProperty(const std::string& name) const;

    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    float GetFloat(const std::string& name) const;  // 0 when absent
    void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
    int GetInt(const std::string& name) const { return static_cast<int>(GetFloat(name)); }

    void SetColor(const std::string& name, Color value) { colors_[name] = value; }
    Color GetColor(const std::string& name) const;  // transparent black when absent

    void SetVector(const std::string& name, Vector4 value) { vectors_[name] = value; }
    Vector4 GetVector(const std::string& name) const;

    void SetTexture(const std::string& name, Texture2DPtr texture);
    void SetTexture(const std::string& name, RenderTexture* texture);
    // The slot (with offset and scale); an empty slot when absent.
    const MaterialTexture& GetTextureSlot(const std::string& name) const;
    Texture2DPtr GetTexture(const std::string& name) const { return GetTextureSlot(name).texture; }
    void SetTextureOffset(const std::string& name, Vector2 offset) {
        textures_[name].offset = offset;
    }
    Vector2 GetTextureOffset(const std::string& name) const { return GetTextureSlot(name).offset; }
    void SetTextureScale(const std::string& name, Vector2 scale) { textures_[name].scale = scale; }
    Vector2 GetTextureScale(const std::string& name) const { return GetTextureSlot(name).scale; }

    // The usual slots: "_Color" (white unless set), "_MainTex" and its offset and scale.
    Color color() const;
    void SetColor(Color value) { SetColor("_Color", value); }
    Texture2DPtr mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture2DPtr texture) { SetTexture("_MainTex", std::move(texture)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }

    // Takes every value of `other`, keeping this material's shader.
    void CopyPropertiesFromMaterial(const Material& other);

private:
    BlendMode DefaultBlend() const { return shader ? shader->defaultBlend() : BlendMode::Opaque; }

    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, MaterialTexture> textures_;
    std::set<std::string> keywords_;
    BlendMode blend_ = BlendMode::Opaque;
    bool blendSet_ = false;
    int renderQueue_ = -1;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
