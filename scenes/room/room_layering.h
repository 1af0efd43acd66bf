#pragma once
// RoomLayering: in the room, the interface over the screen (the HUD) is drawn after the frame
// is finished, so pictures taken at the end of the frame show the room and its name plates but
// not the buttons. Camera and world canvases still draw with the cameras. Ends with the scene.

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/canvas.h"

namespace scenes {

class RoomLayering : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

private:
    int afterCameras_ = 0;
    int overlay_ = 0;
    bool previousDrawInRenderHook_ = true;
    // The overlay canvases of this frame, found while the camera canvases draw.
    std::vector<engine::Ref<engine::ui::Canvas>> overlays_;
};

}  // namespace scenes
