#pragma once
// A post-processing step a component on a camera's object provides: after the camera has
// drawn, its picture goes through every enabled ImageEffect on that object in component
// order, each writing the next picture (the last one writes the camera's target).

namespace engine {

class RenderTexture;

class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    // Must fill all of `destination` from `source`; the two are never the same picture.
    virtual void OnRenderImage(RenderTexture& source, RenderTexture& destination) = 0;
};

}  // namespace engine
