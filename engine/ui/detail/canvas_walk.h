#pragma once
// Walks a canvas's element tree in drawing order (parents before children, siblings in order),
// the order hit tests reverse.

#include <functional>
#include <vector>

namespace engine {
class GameObject;
}

namespace engine::ui {
class Canvas;
class Graphic;
}  // namespace engine::ui

namespace engine::ui::detail {

struct CanvasVisitor {
    // Called on entering an active object; return false to skip its subtree.
    std::function<bool(GameObject*)> enter;
    std::function<void(GameObject*)> leave;
};

void WalkCanvas(Canvas& canvas, const CanvasVisitor& visitor);

// Enabled graphics of the canvas in drawing order.
std::vector<Graphic*> GraphicsInDrawOrder(Canvas& canvas);

}  // namespace engine::ui::detail
