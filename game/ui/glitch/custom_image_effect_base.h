#pragma once
// CustomImageEffectBase: a post-process on a camera's object. At wake it builds a material
// from the shader the derived class names; after the camera has drawn each frame it refreshes
// the material's values and copies the picture to the next stage through it.

#include <string>

#include "engine/core/component.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"

namespace game {

class CustomImageEffectBase : public engine::Component, public engine::ImageEffect {
public:
    virtual std::string ShaderName() const = 0;

    void Awake() override;
    void OnRenderImage(engine::RenderTexture& source, engine::RenderTexture& destination) override;

protected:
    // Pushes the component's settings into the material; runs before every copy.
    virtual void UpdateMaterial() = 0;
    engine::Material* Material() const { return m_Material.get(); }

    engine::MaterialPtr m_Material;
};

}  // namespace game
