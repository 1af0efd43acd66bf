#pragma once
// Shaders by name. A shader here is a way of drawing that a material selects: which blend,
// which texture slots, and optionally a whole-image function for Blit through a material
// (post-processing). The built-in ones are registered at start; game code registers more.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/blend_mode.h"

namespace engine {

class Material;
class RenderTexture;
struct TextureSource;

enum class ShaderKind {
    Unlit,     // "_MainTex" × "_Color" × vertex colour
    Standard,  // as Unlit, then "_DetailAlbedoMap" multiplied over it (with its own offset/scale)
    Sprite,    // as Unlit, for sprite renderers
    Particle,  // as Unlit, for particle systems
    UI,        // as Unlit, for interface images
    Image,     // a whole-picture effect: only used through Graphics::Blit
};

class Shader {
public:
    // Writes `dst` from `src` through the material's settings.
    using ImageFunction =
        std::function<void(const Material& material, const TextureSource& src, RenderTexture& dst)>;

    Shader(std::string name, ShaderKind kind, BlendMode blend, int renderQueue,
           ImageFunction image = nullptr);

    const std::string& name() const { return name_; }
    ShaderKind kind() const { return kind_; }
    BlendMode defaultBlend() const { return blend_; }
    int renderQueue() const { return renderQueue_; }
    const ImageFunction& imageFunction() const { return image_; }

    // The shader of that name; null and a warning when none is registered.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Adds or replaces a shader; the name is its key.
    static void Register(std::shared_ptr<Shader> shader);

    static constexpr int QUEUE_OPAQUE = 2000;
    static constexpr int QUEUE_TRANSPARENT = 3000;

private:
    std::string name_;
    ShaderKind kind_;
    BlendMode blend_;
    int renderQueue_;
    ImageFunction image_;
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace engine
