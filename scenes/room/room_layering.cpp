/*
 * Draws the interface in two render passes, with the UI system's own render hook turned off so
 * that nothing is drawn twice. The first pass runs the layout, draws the canvases that are not
 * overlays and lists the rest in overlays_. The second draws that list, so it depends on the first
 * having run in the same frame.
 */
#include "scenes/room/room_layering.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace scenes {

namespace {

// Lays out and draws the camera and world canvases; keeps the overlays for the later pass.
void DrawCameraCanvases(engine::World& world,
                        std::vector<engine::Ref<engine::ui::Canvas>>& overlays) {
    // Cleared before the early return, so without a UI system the list is empty and does not keep
    // last frame's canvases.
    overlays.clear();
    auto* ui = engine::ui::UiSystem::Of(world);
    if (!ui) return;
    ui->UpdateLayout();
    for (auto* canvas : engine::ui::Canvas::ActiveRootCanvases(world)) {
        if (canvas->renderMode == engine::ui::RenderMode::ScreenSpaceOverlay)
            overlays.emplace_back(canvas);
        else
            ui->DrawCanvas(*canvas, canvas->targetTexture());
    }
}

void DrawOverlays(engine::World& world,
                  const std::vector<engine::Ref<engine::ui::Canvas>>& overlays) {
    auto* ui = engine::ui::UiSystem::Of(world);
    if (!ui) return;
    for (const auto& canvas : overlays)
        if (canvas) ui->DrawCanvas(*canvas, canvas->targetTexture());
}

}  // namespace

void RoomLayering::Awake() {
    auto& ui = engine::ui::UiSystem::Install(world());
    previousDrawInRenderHook_ = ui.drawInRenderHook;
    ui.drawInRenderHook = false;
    auto& render = engine::RenderSystem::Install(world());
    engine::World* w = &world();
    auto* overlays = &overlays_;
    afterCameras_ =
        render.AddPass(engine::RenderStage::AfterCameras, 0,
                       [w, overlays](engine::RenderSystem&) { DrawCameraCanvases(*w, *overlays); });
    overlay_ =
        render.AddPass(engine::RenderStage::Overlay, 0,
                       [w, overlays](engine::RenderSystem&) { DrawOverlays(*w, *overlays); });
}

// Both passes hold raw pointers to the world and to overlays_, so they must be removed before this
// component goes.
void RoomLayering::OnDestroy() {
    if (auto* render = engine::RenderSystem::Of(world())) {
        render->RemovePass(afterCameras_);
        render->RemovePass(overlay_);
    }
    if (auto* ui = engine::ui::UiSystem::Of(world()))
        ui->drawInRenderHook = previousDrawInRenderHook_;
}

}  // namespace scenes
