/*
 * Builds the sampling view from either kind of picture, copying size, filter and wrap but only
 * pointing at the pixels, so the picture must outlive the view and keep its storage.
 */
#include "engine/render/texture_source.h"

#include "engine/render/render_texture.h"

namespace engine {

TextureSource::TextureSource(const Texture2D& texture)
    : pixels(texture.Data()),
      width(texture.width()),
      height(texture.height()),
      stride(texture.width()),
      filter(texture.filterMode),
      wrap(texture.wrapMode) {}

TextureSource::TextureSource(const RenderTexture& texture)
    : pixels(texture.BottomRow()),
      width(texture.width()),
      height(texture.height()),
      stride(texture.UpwardStride()),
      filter(texture.filterMode),
      wrap(texture.wrapMode) {}

}  // namespace engine
