#pragma once
// The world's renderer: the screen framebuffer, the temporary target pool, the cameras and
// renderers, and the order a frame is drawn in:
//
//   Phase::Render               every enabled camera in increasing depth, then the
//                               AfterCameras passes (world-space interface, name plates)
//   Phase::EndOfFrameRendering  OnEndFrameRendering handlers (screen capture sees this
//                               picture), then the Overlay passes (the HUD over the screen)
//   Phase::Present              screenshot files are written, idle temporaries are freed;
//                               a window backend shows Screen() after this
//
// Install it once per world; cameras and renderers do so themselves when enabled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/font.h"
#include "engine/render/render_texture.h"

namespace engine {

class Camera;
class Renderer;
class World;
class RenderSystem;

// Handlers called once a frame after every camera has drawn. The arguments are the render
// system and the cameras that drew, in order.
class EndFrameRenderingEvent {
public:
    using Handler = std::function<void(RenderSystem& context, const std::vector<Camera*>& cameras)>;

    int Add(Handler handler);
    void Remove(int id);
    // Removes the handler when the subscription ends (Component::AddSubscription).
    Subscription Subscribe(Handler handler);
    int HandlerCount() const { return static_cast<int>(handlers_.size()); }
    // Handlers added while raising wait for the next frame; removed ones are not called.
    void Raise(RenderSystem& context, const std::vector<Camera*>& cameras);

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
};

enum class RenderStage { AfterCameras, Overlay };

class RenderSystem {
public:
    static constexpr int DEFAULT_WIDTH = 540, DEFAULT_HEIGHT = 960;

    RenderSystem(World& world, int width = DEFAULT_WIDTH, int height = DEFAULT_HEIGHT);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The world's render system, created and hooked into its frame on first use.
    static RenderSystem& Install(World& world);
    static RenderSystem* Of(const World& world);
    // Of the current world; null outside one or when it draws nothing.
    static RenderSystem* Current();

    World& world() const { return world_; }
    RenderTexture& Screen() { return *screen_; }
    int ScreenWidth() const { return screen_->width(); }
    int ScreenHeight() const { return screen_->height(); }
    // New framebuffer size (a window resize); the picture is cleared.
    void SetScreenSize(int width, int height);
    RenderTexturePool& TemporaryPool() { return pool_; }
    // What static calls (GetTemporary, ReadPixels, Blit to the screen) use while this world runs.
    RenderContext Context() { return {&pool_, screen_.get()}; }

    // Noto Sans CJK (Japanese face), loaded once for this world; null when not installed.
    FontPtr DefaultFont(bool bold = false);

    EndFrameRenderingEvent OnEndFrameRendering;

    // Extra drawing at a stage of the frame, lowest order first. Returns an id for RemovePass.
    using Pass = std::function<void(RenderSystem& system)>;
    int AddPass(RenderStage stage, int order, Pass pass);
    void RemovePass(int id);

    // The frame, as the world's hooks run it (public for tests and tools).
    void RenderFrame();
    void EndFrame();
    void Present();
    // Draws one camera into its target now.
    void RenderCamera(Camera& camera);
    // The cameras that drew this frame, in drawing order.
    const std::vector<Camera*>& RenderedCameras() const { return rendered_; }
    // Enabled cameras in drawing order.
    std::vector<Camera*> Cameras() const;

    // Writes a PNG of the finished frame (the overlay included) at the end of this frame.
    // A relative path is taken inside the persistent data folder.
    void RequestScreenshotFile(const std::string& path);

    // Registration by the components (OnEnable / OnDisable).
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void AddRenderer(Renderer* renderer);
    void RemoveRenderer(Renderer* renderer);
    int RendererCount() const { return static_cast<int>(renderers_.size()); }

private:
    struct PassEntry {
        int id;
        RenderStage stage;
        int order;
        Pass pass;
    };
    void RunPasses(RenderStage stage);
    void DrawRenderers(Camera& camera, RenderTexture& target, const Rect& viewportTopDown);
    void WriteScreenshots();

    World& world_;
    std::unique_ptr<RenderTexture> screen_;
    RenderTexturePool pool_;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> rendered_;
    std::vector<PassEntry> passes_;
    int nextPassId_ = 1;
    std::vector<std::string> screenshotRequests_;
    FontPtr fonts_[2];
    bool fontTried_[2] = {false, false};
    std::vector<int> hooks_;
};

// Screen size of the current world (the default size when it draws nothing).
namespace Screen {
int width();
int height();
}  // namespace Screen

}  // namespace engine
