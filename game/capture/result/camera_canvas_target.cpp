#include "game/capture/result/camera_canvas_target.h"

namespace game {

engine::RenderTexture* CameraCanvasTarget::targetTexture() const {
    auto* camera = Camera();
    return camera ? camera->targetTexture : nullptr;
}

engine::Matrix2D CameraCanvasTarget::WorldToPixels() const {
    auto* camera = Camera();
    if (!camera) return engine::Matrix2D::Identity();
    // The camera maps to rows counted from the top; canvases count them from the bottom.
    float height = static_cast<float>(camera->TargetSize().y);
    return engine::Matrix2D{1, 0, 0, -1, 0, height} * camera->WorldToPixels();
}

}  // namespace game
