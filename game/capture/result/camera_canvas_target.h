#pragma once
// Lets a canvas draw into a camera's target: sits on the camera's object and answers the
// canvas's questions from the camera. The result screen's sub-camera carries one.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace game {

class CameraCanvasTarget : public engine::Component, public engine::ui::ICanvasCamera {
public:
    engine::RenderTexture* targetTexture() const override;
    engine::Matrix2D WorldToPixels() const override;

private:
    engine::Camera* Camera() const { return GetComponent<engine::Camera>(); }
};

}  // namespace game
