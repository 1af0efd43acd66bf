/*
 * Draws the world's cameras into a screen texture or their own target textures, driven by three
 * World hooks. Render draws the cameras in depth order and then the AfterCameras passes;
 * EndOfFrameRendering raises the event with the cameras just drawn and then runs the Overlay
 * passes; Present writes the requested screenshots and ends the texture pool's frame. The phases
 * must come in that order, because rendered_ is filled by the first and read by the second.
 * Cameras and renderers are held as raw pointers, so they must be removed before they are
 * destroyed.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/painter.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"

namespace engine {

namespace {

// A failure inside one camera, renderer or handler is logged and the frame goes on.
template <class F>
void Guarded(const char* what, const std::string& name, F&& f) {
    // `f` runs at once on the caller's stack, so callers can capture locals by reference.
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " '" + name + "' failed: " + e.what() +
                   "; skipped this frame");
    } catch (...) {
        // A thrown value not derived from std::exception has no text to add.
        Log::Error(std::string(what) + " '" + name + "' failed; skipped this frame");
    }
}

// A component without a game object gets an empty name, and name() is not called on it. The
// callers evaluate this before Guarded enters its try block.
std::string NameOf(const Component& c) {
    return c.gameObject() ? c.name() : std::string();
}

// Expects a top-down viewport in the target's pixels. On an 800x600 target {0, 0, 800, 600} covers
// it, while {0, 0, 400, 600} does not, as its xMax of 400 is below 800.
bool Covers(const Rect& viewport, const RenderTexture& target) {
    return viewport.x <= 0 && viewport.y <= 0 && viewport.xMax() >= target.width() &&
           viewport.yMax() >= target.height();
}

}  // namespace

// ---- end-of-frame event

int EndFrameRenderingEvent::Add(Handler handler) {
    // Ids count up and are not reused, so an old id cannot remove a later handler.
    int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

// The entry leaves the list at once, even in the middle of a Raise, which looks each id up again
// and passes over one that has gone. An unknown id changes nothing.
void EndFrameRenderingEvent::Remove(int id) {
    for (auto& h : handlers_)
        if (h.first == id) h.second = nullptr;  // erased after the current raise
    std::erase_if(handlers_, [](const auto& h) { return !h.second; });
}

Subscription EndFrameRenderingEvent::Subscribe(Handler handler) {
    int id = Add(std::move(handler));
    // The callback keeps a pointer to this event, so the event must stay at its address for as
    // long as the callback may run.
    return Subscription([this, id] { Remove(id); });
}

void EndFrameRenderingEvent::Raise(RenderSystem& context, const std::vector<Camera*>& cameras) {
    // Copy the ids first: a handler may add or remove handlers.
    std::vector<int> ids;
    // A handler added during the raise is not in this list and first runs at the next one.
    for (auto& h : handlers_) ids.push_back(h.first);
    for (int id : ids) {
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [id](const auto& h) { return h.first == id; });
        // Removed by an earlier handler of this same raise, or added empty.
        if (it == handlers_.end() || !it->second) continue;
        Handler handler = it->second;  // survives its own removal
        Guarded("End-of-frame-rendering handler", std::to_string(id),
                [&] { handler(context, cameras); });
    }
}

// ---- the system

RenderSystem::RenderSystem(World& world, int width, int height)
    : world_(world), screen_(RenderTexture::CreateScreen(width, height)) {
    // The hooks capture `this`, so their ids are kept for the destructor to remove.
    hooks_.push_back(world_.AddHook(Phase::Render, [this](float) { RenderFrame(); }));
    hooks_.push_back(world_.AddHook(Phase::EndOfFrameRendering, [this](float) { EndFrame(); }));
    hooks_.push_back(world_.AddHook(Phase::Present, [this](float) { Present(); }));
}

RenderSystem::~RenderSystem() {
    for (int id : hooks_) world_.RemoveHook(id);
    // RenderTexture::active is shared beyond this system and must not go on naming its screen.
    if (RenderTexture::active == screen_.get()) RenderTexture::active = nullptr;
}

RenderSystem& RenderSystem::Install(World& world) {
    // A second call returns the system already there, so the hooks are not registered twice and a
    // frame is not drawn twice.
    if (auto* existing = world.GetService<RenderSystem>()) return *existing;
    return world.EmplaceService<RenderSystem>(world);
}

RenderSystem* RenderSystem::Of(const World& world) {
    return world.GetService<RenderSystem>();
}

RenderSystem* RenderSystem::Current() {
    World* w = World::Current();
    return w ? Of(*w) : nullptr;
}

void RenderSystem::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Warning("RenderSystem: screen size " + std::to_string(width) + "x" +
                     std::to_string(height) + " refused; keeping " + std::to_string(ScreenWidth()) +
                     "x" + std::to_string(ScreenHeight()));
        return;
    }
    screen_->Resize(width, height);
}

FontPtr RenderSystem::DefaultFont(bool bold) {
    int i = bold ? 1 : 0;
    if (!fontTried_[i]) {
        // Marked before loading, so a load that fails is not repeated on each call; the result of
        // the first try is what later calls get. Slot 0 is regular, slot 1 bold.
        fontTried_[i] = true;
        fonts_[i] = Font::LoadDefault(bold);
    }
    return fonts_[i];
}

int RenderSystem::AddPass(RenderStage stage, int order, Pass pass) {
    int id = nextPassId_++;
    passes_.push_back({id, stage, order, std::move(pass)});
    // The sort is stable: passes of equal order run in the order they were added. Orders 10, 0, 10
    // become 0, 10, 10 with the two tens unswapped.
    std::stable_sort(passes_.begin(), passes_.end(),
                     [](const PassEntry& a, const PassEntry& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::RemovePass(int id) {
    std::erase_if(passes_, [id](const PassEntry& p) { return p.id == id; });
}

void RenderSystem::RunPasses(RenderStage stage) {
    // Works on a copy, since a pass may add or remove passes while it runs. Such a change takes
    // effect from the next RunPasses call, so a pass removed here by an earlier one still runs
    // this time.
    std::vector<PassEntry> current;
    for (const PassEntry& p : passes_)
        if (p.stage == stage) current.push_back(p);
    for (const PassEntry& p : current)
        Guarded("Render pass", std::to_string(p.id), [&] { p.pass(*this); });
}

void RenderSystem::AddCamera(Camera* camera) {
    if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end())
        cameras_.push_back(camera);
}

void RenderSystem::RemoveCamera(Camera* camera) {
    std::erase(cameras_, camera);
    // The list lives on from Render to the end-of-frame event, so a camera destroyed in between
    // must leave it too, or handlers would receive a dangling pointer.
    std::erase(rendered_, camera);
}

void RenderSystem::AddRenderer(Renderer* renderer) {
    if (std::find(renderers_.begin(), renderers_.end(), renderer) == renderers_.end())
        renderers_.push_back(renderer);
}

void RenderSystem::RemoveRenderer(Renderer* renderer) {
    std::erase(renderers_, renderer);
}

std::vector<Camera*> RenderSystem::Cameras() const {
    std::vector<Camera*> out;
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled() && !c->IsDestroyRequested()) out.push_back(c);
    // Lower depth draws first, so higher depths end up on top; cameras of equal depth keep the
    // order they were added in.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void RenderSystem::RenderFrame() {
    rendered_.clear();
    std::vector<Camera*> cameras = Cameras();
    if (cameras.empty()) {
        // Nothing draws the picture: start from black rather than from the last frame.
        screen_->MutablePixels().OverwriteData();
        screen_->Clear(Color::Black());
    }
    for (Camera* camera : cameras) {
        Guarded("Camera", NameOf(*camera), [&] { RenderCamera(*camera); });
        // Reached even when the camera failed, because Guarded swallows the exception: handlers
        // see it in the list all the same.
        rendered_.push_back(camera);
    }
    RunPasses(RenderStage::AfterCameras);
}

void RenderSystem::EndFrame() {
    // Handlers go before the Overlay passes, so one that reads the screen does not see this
    // frame's overlay.
    OnEndFrameRendering.Raise(*this, rendered_);
    RunPasses(RenderStage::Overlay);
}

void RenderSystem::Present() {
    WriteScreenshots();
    pool_.EndFrame();
}

void RenderSystem::RenderCamera(Camera& camera) {
    RenderTexture& target = camera.targetTexture ? *camera.targetTexture : *screen_;
    Rect px = camera.pixelRect();
    // pixelRect counts y from the bottom. A rect at y 0 and 200 high on a 600-high target gets 600
    // - 200 = 400 as its top row, the lowest 200 rows.
    Rect viewport{px.x, target.height() - px.yMax(), px.width, px.height};  // top-down
    if (viewport.width < 1 || viewport.height < 1) return;

    // Post-processing steps: image effects on the camera's object, then the camera's hook.
    std::vector<std::function<void(RenderTexture&, RenderTexture&)>> steps;
    for (ImageEffect* effect : camera.gameObject()->GetComponents<ImageEffect>()) {
        // ImageEffect gives no access to the enabled state, so it is reached through a cast to
        // Component. An effect that is not a Component counts as enabled.
        auto* component = dynamic_cast<Component*>(effect);
        if (component && !component->isActiveAndEnabled()) continue;
        steps.push_back(
            [effect](RenderTexture& s, RenderTexture& d) { effect->OnRenderImage(s, d); });
    }
    if (camera.postProcess) steps.push_back(camera.postProcess);
    if (steps.empty()) return DrawRenderers(camera, target, viewport);

    int w = static_cast<int>(std::lround(viewport.width));
    int h = static_cast<int>(std::lround(viewport.height));
    bool whole = Covers(viewport, target);
    // The camera is drawn into a pooled texture of the viewport's size, so effects see only its
    // own part of the picture, starting at 0, 0.
    RenderTexture* source = pool_.Get(w, h, 0, RenderTextureFormat::ARGB32);
    DrawRenderers(camera, *source, {0, 0, static_cast<float>(w), static_cast<float>(h)});
    // Each step reads the previous one's output. With two steps and a full viewport: draw into A,
    // step 0 goes from A to B and A is released, step 1 goes from B straight to the target and B
    // is released. With a partial viewport the last step writes to another pooled texture.
    for (size_t i = 0; i < steps.size(); ++i) {
        bool last = i + 1 == steps.size();
        RenderTexture* dest =
            last && whole ? &target : pool_.Get(w, h, 0, RenderTextureFormat::ARGB32);
        Guarded("Image effect of camera", NameOf(camera), [&] { steps[i](*source, *dest); });
        pool_.Release(source);
        source = dest;
    }
    // Equal when the last step wrote to the target itself; that texture is not the pool's and must
    // not be released to it.
    if (source != &target) {
        // A partial viewport: place the processed picture into it.
        Painter painter(target.TopDownSurface());
        painter.DrawImage(TextureSource(*source), viewport, {0, 0, 1, 1}, Color::White(),
                          BlendMode::Opaque);
        pool_.Release(source);
    }
}

void RenderSystem::DrawRenderers(Camera& camera, RenderTexture& target, const Rect& viewport) {
    // Skybox clears to the background colour just as SolidColor does. With other flags the
    // target's earlier pixels stay underneath.
    bool clear = camera.clearFlags == CameraClearFlags::SolidColor ||
                 camera.clearFlags == CameraClearFlags::Skybox;
    // A full clear overwrites every pixel: no need to keep a shared picture's bytes.
    if (clear && Covers(viewport, target)) target.MutablePixels().OverwriteData();
    Painter painter(target.TopDownSurface());
    // Pushed before the clear, so that a camera with a partial viewport leaves the rest of the
    // target alone.
    painter.PushClipRect(viewport);
    if (clear) painter.Clear(camera.backgroundColor);

    // Sort keys, read once for each renderer before sorting.
    struct Item {
        Renderer* renderer;
        int transparent, layer, order, queue;
        float z;
    };
    std::vector<Item> items;
    items.reserve(renderers_.size());
    for (Renderer* r : renderers_) {
        if (!r->isActiveAndEnabled() || r->IsDestroyRequested()) continue;
        // The mask has one bit for each layer: layer 5 tests bit value 32. The & 31 keeps the
        // shift within the 32 bits, where a larger one would be undefined.
        if (!(static_cast<unsigned>(camera.cullingMask) & (1u << (r->gameObject()->layer & 31))))
            continue;
        int queue =
            r->sharedMaterial ? r->sharedMaterial->renderQueue() : Shader::QUEUE_TRANSPARENT;
        // Queue 2499 falls in the first group and 2500 in the second, which is drawn after it
        // whatever the sorting layers say.
        items.push_back({r, queue >= 2500 ? 1 : 0, r->sortingLayer, r->sortingOrder, queue,
                         r->transform()->position().z});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.transparent != b.transparent) return a.transparent < b.transparent;
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        // Larger z first, so of two otherwise equal items at z 5 and z 1 the one at 1 lands on
        // top. Full ties keep the order of registration.
        return a.z > b.z;
    });
    // Only x and y place the view; the camera's z has no effect on it.
    Vector3 eye = camera.transform()->position();
    painter.PushSpace(
        Painter::OrthographicToPixels({eye.x, eye.y}, camera.orthographicSize, viewport), true);
    for (const Item& item : items)
        Guarded("Renderer", NameOf(*item.renderer),
                [&] { item.renderer->Render(painter, camera); });
}

void RenderSystem::RequestScreenshotFile(const std::string& path) {
    // Only queued here; the file is written at Present, from the screen as it is then.
    screenshotRequests_.push_back(path);
}

void RenderSystem::WriteScreenshots() {
    if (screenshotRequests_.empty()) return;
    std::filesystem::path folder;
    if (auto* platform = world_.GetService<PlatformServices>())
        folder = platform->paths.DataFolder();
    for (const std::string& request : screenshotRequests_) {
        std::filesystem::path p(request);
        // Without platform services the folder stays empty and a relative path is left as it is,
        // to be resolved against the working directory.
        if (p.is_relative() && !folder.empty()) p = folder / p;
        ScreenCapture::WritePng(*screen_, p);
    }
    screenshotRequests_.clear();
}

// ---- Screen

namespace Screen {
// Can be called with no current world or no render system in it; the default size is the answer
// then.
int width() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->ScreenWidth() : RenderSystem::DEFAULT_WIDTH;
}
int height() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->ScreenHeight() : RenderSystem::DEFAULT_HEIGHT;
}
}  // namespace Screen

}  // namespace engine
