/*
 * Runs a camera picture through one material: Awake builds it from the shader the derived class
 * names, and each OnRenderImage call lets that class refresh the values before the copy uses them.
 */
#include "game/ui/glitch/custom_image_effect_base.h"

#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace game {

void CustomImageEffectBase::Awake() {
    auto shader = engine::Shader::Find(ShaderName());
    if (!shader)
        engine::Log::Warning("Image effect: shader '" + ShaderName() +
                             "' missing; the picture passes unchanged");
    // Built even when the shader was not found, so a null m_Material in OnRenderImage means only
    // that Awake has not run.
    m_Material = std::make_shared<engine::Material>(shader);
    m_Material->name = ShaderName();
}

void CustomImageEffectBase::OnRenderImage(engine::RenderTexture& source,
                                          engine::RenderTexture& destination) {
    if (!m_Material) {
        // Not woken yet (a camera drew in the frame the component was added): copy as is.
        engine::Graphics::Blit(engine::TextureSource(source), &destination);
        return;
    }
    UpdateMaterial();
    engine::Graphics::Blit(engine::TextureSource(source), &destination, *m_Material);
}

}  // namespace game
