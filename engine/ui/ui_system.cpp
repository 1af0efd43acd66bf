/*
 * Runs a world's interface from two frame hooks. The input hook lays out the canvases and then
 * lets the event system process; the render hook lays out again, to take in what changed in
 * between, and draws. Layout and drawing both go through a canvas with WalkCanvas, taking each
 * object's components from PartsOf. Drawing keeps two stacks, group alphas and clipping objects,
 * which the walk's second callback unwinds as it leaves each object.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/world.h"
#include "engine/render/painter.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/detail/canvas_walk.h"
#include "engine/ui/detail/ui_parts.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertical_layout_group.h"

namespace engine::ui {

UiSystem::UiSystem(World& world) : world_(world) {
    // Both callbacks hold `this`, so the destructor has to remove them from the world.
    inputHook_ = world_.AddHook(Phase::Input, [this](float dt) { OnInput(dt); });
    renderHook_ = world_.AddHook(Phase::Render, [this](float dt) { OnRender(dt); });
}

UiSystem::~UiSystem() {
    world_.RemoveHook(inputHook_);
    world_.RemoveHook(renderHook_);
}

UiSystem& UiSystem::Install(World& world) {
    // A second system would add its own hooks, and the interface would be laid out and drawn twice
    // a frame.
    if (auto* existing = world.GetService<UiSystem>()) return *existing;
    return world.EmplaceService<UiSystem>(world);
}

UiSystem* UiSystem::Of(World& world) {
    return world.GetService<UiSystem>();
}

RenderTexture* UiSystem::screen() const {
    return screen_ ? screen_ : RenderContext::Current().screen;
}

Vector2Int UiSystem::screenSize() const {
    if (auto* s = screen()) return {s->width(), s->height()};
    return fallbackScreenSize;
}

void UiSystem::UpdateLayout() {
    float dt = world_.time().deltaTime, udt = world_.time().unscaledDeltaTime;
    // Layout can run twice in one frame, but fades must advance once. The first call at a new
    // unscaledTime ticks them; another call at the same time finds it stored and leaves them
    // alone.
    bool tick = lastTintTime_ != world_.time().unscaledTime;
    lastTintTime_ = world_.time().unscaledTime;
    for (Canvas* canvas : Canvas::ActiveRootCanvases(world_)) {
        Vector2Int size = canvas->targetTexture() ? canvas->targetSize() : screenSize();
        Vector2 sizeF{static_cast<float>(size.x), static_cast<float>(size.y)};
        if (auto* scaler = canvas->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
            scaler->Apply(sizeF);
        canvas->UpdateCanvasLayout(size);
        detail::WalkCanvas(*canvas, {[&](GameObject* go) {
                                         const detail::UiParts& parts = detail::PartsOf(go);
                                         RectTransform* rt = parts.rectTransform;
                                         ContentSizeFitter* f = parts.fitter;
                                         HorizontalLayoutGroup* h = parts.horizontal;
                                         VerticalLayoutGroup* v = parts.vertical;
                                         // A parent is handled before its children. Its own
                                         // rectangle comes first because the groups read it to
                                         // place the children, and it is computed again after the
                                         // fitter, which may have changed the size. The anchors
                                         // and sizes that a group gives its children are picked up
                                         // when the walk reaches them.
                                         if (rt) rt->UpdateLayout();
                                         if (f && f->enabled()) {
                                             f->SetLayout();
                                             if (rt) rt->UpdateLayout();
                                         }
                                         if (h && h->enabled()) h->SetLayout();
                                         if (v && v->enabled()) v->SetLayout();
                                         if (tick)
                                             for (auto* gr : detail::PartsOf(go).graphics)
                                                 gr->TickTint(dt, udt);
                                         return true;
                                     },
                                     nullptr});
    }
}

void UiSystem::OnInput(float) {
    // Layout goes first so that the pointer is routed against current rectangles.
    UpdateLayout();
    if (auto* es = world_.FindObjectOfType<EventSystem>()) es->Process();
}

void UiSystem::OnRender(float) {
    // With the flag off this hook skips layout too. A caller of Draw() then gets the rectangles
    // from the input hook unless it calls UpdateLayout() itself.
    if (!drawInRenderHook) return;
    UpdateLayout();
    Draw();
}

void UiSystem::Draw() {
    for (Canvas* canvas : Canvas::ActiveRootCanvases(world_)) {
        RenderTexture* target = canvas->targetTexture() ? canvas->targetTexture() : screen();
        if (target) DrawCanvas(*canvas, target);
    }
}

void UiSystem::DrawCanvas(Canvas& canvas, RenderTexture* target) {
    if (!target) target = screen();
    if (!target) return;
    Painter painter(target->TopDownSurface());
    // Canvas pixels count y upwards, the surface counts rows from the top. The matrix maps y to
    // height - y: on a target 960 high, 100 becomes 860.
    Matrix2D flip{1, 0, 0, -1, 0, static_cast<float>(target->height())};
    painter.PushSpace(flip * canvas.WorldToPixels(), true);

    // Alpha of the groups above each level; a group that ignores its parents starts afresh.
    std::vector<float> alphas{1.0f};
    std::vector<GameObject*> clipped;
    detail::WalkCanvas(canvas, {[&](GameObject* go) {
                                    float a = alphas.back();
                                    const detail::UiParts& parts = detail::PartsOf(go);
                                    // Enabled groups on one object multiply in order. One that
                                    // ignores its parents replaces everything gathered so far:
                                    // under an inherited 0.5, an alpha of 0.5 gives 0.25 normally
                                    // and 0.5 when ignoring.
                                    for (auto* g : parts.groups)
                                        if (g->enabled())
                                            a = (g->ignoreParentGroups ? 1 : a) *
                                                Mathf::Clamp01(g->alpha);
                                    // Pushed before the early return below, because the leaving
                                    // callback pops unconditionally.
                                    alphas.push_back(a);
                                    if (a <= 0) return true;  // children may ignore this group
                                    for (auto* g : parts.graphics) {
                                        if (!g->enabled()) continue;
                                        painter.PushTransform(g->LocalToWorld());
                                        painter.PushOpacity(a);
                                        g->Paint(painter, {a, painter.Transform().ScaleY()});
                                        painter.PopOpacity();
                                        painter.PopTransform();
                                    }
                                    auto* mask = detail::PartsOf(go).mask;
                                    auto* rt = detail::PartsOf(go).rectTransform;
                                    if (mask && mask->enabled() && rt) {
                                        Transform* t = go->transform();
                                        // The clip rectangle is in the mask's local space, so the
                                        // matrix is built from where the origin and the unit x and
                                        // y points land in the world. An unrotated object at (10,
                                        // 5) with scale 2 gives {2, 0, 0, 2, 10, 5}.
                                        Vector3 o = t->TransformPoint({0, 0, 0});
                                        Vector3 ax = t->TransformPoint({1, 0, 0}) - o;
                                        Vector3 ay = t->TransformPoint({0, 1, 0}) - o;
                                        painter.PushTransform({ax.x, ax.y, ay.x, ay.y, o.x, o.y});
                                        painter.PushClipRect(rt->rect());
                                        // Only the transform ends here; the clip stays for the
                                        // descendants until the walk leaves this object. The
                                        // object's own graphics are painted already, so its mask
                                        // doesn't cut them.
                                        painter.PopTransform();
                                        clipped.push_back(go);
                                    }
                                    return true;
                                },
                                [&](GameObject* go) {
                                    alphas.pop_back();
                                    // Not every object pushed a clip. Objects are left in the
                                    // reverse order of entering, so comparing with the top of the
                                    // stack is enough to find the one that did.
                                    if (!clipped.empty() && clipped.back() == go) {
                                        painter.PopClipRect();
                                        clipped.pop_back();
                                    }
                                }});
    painter.PopTransform();
}

}  // namespace engine::ui
