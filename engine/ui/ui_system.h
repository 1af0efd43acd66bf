#pragma once
// UiSystem: the world service that runs the interface each frame.
//
//   after input is latched (Phase::Input): layout of every canvas, then the event system
//     routes the pointer and typed text, so handlers run before Update;
//   in Phase::Render (after the cameras' hooks registered before it): layout again, then every
//     active root canvas is drawn in sorting order into the screen or its camera's target.
//
// A render system that wants to order the pass itself sets drawInRenderHook = false and calls
// Draw() where the interface belongs.

#include <memory>

#include "engine/core/math.h"
#include "engine/render/render_math.h"

namespace engine {
class World;
class RenderTexture;
}  // namespace engine

namespace engine::ui {

class Canvas;

class UiSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The world's UI system, created and hooked into the frame on first use.
    static UiSystem& Install(World& world);
    static UiSystem* Of(World& world);

    // The screen framebuffer; when null the thread's render context screen is used.
    void SetScreen(RenderTexture* screen) { screen_ = screen; }
    RenderTexture* screen() const;
    // Size that screen-space layout assumes when there is no screen (headless without render).
    Vector2Int fallbackScreenSize{540, 960};
    Vector2Int screenSize() const;

    bool drawInRenderHook = true;

    // Lays out every canvas (layout groups, then rectangles) and advances colour fades.
    void UpdateLayout();
    // Draws every active root canvas into its target.
    void Draw();
    // Draws one canvas into a target (the screen when null).
    void DrawCanvas(Canvas& canvas, RenderTexture* target);

private:
    void OnInput(float dt);
    void OnRender(float dt);

    World& world_;
    RenderTexture* screen_ = nullptr;
    int inputHook_ = 0;
    int renderHook_ = 0;
    double lastTintTime_ = -1;
};

}  // namespace engine::ui
