#include "scenes/room/room_layering.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace scenes {

namespace {

void DrawCanvases(engine::World& world, bool overlays) {
    auto* ui = engine::ui::UiSystem::Of(world);
    if (!ui) return;
    ui->UpdateLayout();
    for (auto* canvas : engine::ui::Canvas::ActiveRootCanvases(world)) {
        bool isOverlay = canvas->renderMode == engine::ui::RenderMode::ScreenSpaceOverlay;
        if (isOverlay == overlays) ui->DrawCanvas(*canvas, canvas->targetTexture());
    }
}

}  // namespace

void RoomLayering::Awake() {
    auto& ui = engine::ui::UiSystem::Install(world());
    previousDrawInRenderHook_ = ui.drawInRenderHook;
    ui.drawInRenderHook = false;
    auto& render = engine::RenderSystem::Install(world());
    engine::World* w = &world();
    afterCameras_ = render.AddPass(engine::RenderStage::AfterCameras, 0,
                                   [w](engine::RenderSystem&) { DrawCanvases(*w, false); });
    overlay_ = render.AddPass(engine::RenderStage::Overlay, 0, [w](engine::RenderSystem&) { DrawCanvases(*w, true); });
}

void RoomLayering::OnDestroy() {
    if (auto* render = engine::RenderSystem::Of(world())) {
        render->RemovePass(afterCameras_);
        render->RemovePass(overlay_);
    }
    if (auto* ui = engine::ui::UiSystem::Of(world())) ui->drawInRenderHook = previousDrawInRenderHook_;
}

}  // namespace scenes
