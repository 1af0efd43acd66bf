#include "engine/ui/detail/canvas_walk.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/ui_parts.h"
#include "engine/ui/graphic.h"

namespace engine::ui::detail {
namespace {

void Walk(GameObject* go, const Canvas& root, const CanvasVisitor& v) {
    if (!go->activeSelf()) return;
    // A disabled nested canvas hides its part of the tree (name plates switch this way).
    if (auto* c = PartsOf(go).canvas; c && c != &root && !c->enabled()) return;
    if (v.enter && !v.enter(go)) return;
    // Index walk: a handler may add children while we go.
    auto* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i)->gameObject(), root, v);
    if (v.leave) v.leave(go);
}

}  // namespace

void WalkCanvas(Canvas& canvas, const CanvasVisitor& visitor) {
    if (!canvas.gameObject()->activeInHierarchy()) return;
    Walk(canvas.gameObject(), canvas, visitor);
}

std::vector<Graphic*> GraphicsInDrawOrder(Canvas& canvas) {
    std::vector<Graphic*> out;
    WalkCanvas(canvas, {[&](GameObject* go) {
                            for (auto* g : PartsOf(go).graphics)
                                if (g->enabled()) out.push_back(g);
                            return true;
                        },
                        nullptr});
    return out;
}

}  // namespace engine::ui::detail
