#pragma once

#include <string>
// RectTransform: the layout rectangle of an interface element, placed by anchors inside its
// parent's rectangle. It sits beside the object's Transform: layout writes the pivot's place
// into Transform::localPosition, and a move made through the Transform (a tween, a script)
// carries over into anchoredPosition, so either way of moving an element works.

#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

class RectTransform : public Component {
public:
    // Anchors and pivot are fractions of the parent's rectangle (0,0 lower left, 1,1 upper right).
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    // Size minus the anchors' span: the full size when both anchors meet.
    Vector2 sizeDelta{100, 100};

    // The pivot's offset from the anchors' reference point, in the parent's units.
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    // Lower-left and upper-right offsets from the anchors (the designer's "left/bottom" and
    // "right/top" fields); setting them changes anchoredPosition and sizeDelta.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets sizeDelta so that the rectangle has this size along the axis (0 x, 1 y).
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Stretches over the whole parent: anchors 0..1, no offsets.
    void StretchToParent();

    // The rectangle in this element's own units, relative to its pivot.
    Rect rect() const;
    // The four corners in world space: lower left, upper left, upper right, lower right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    // World-space bounds of the corners (axis-aligned).
    Rect WorldRect() const;
    // A point of the screen (its canvas's target pixels, y up) in this element's local units.
    Vector2 ScreenToLocal(Vector2 screenPoint) const;
    // True when the world point lies inside the rectangle (rotation and scale respected).
    bool ContainsWorldPoint(Vector2 world) const;

    // The RectTransform of the parent object, or null at a layout root (a canvas).
    RectTransform* parentRect() const;

    // Writes the pivot's place into the Transform from the current parent rectangle. A canvas
    // calls it top-down every frame; scene code may call it to read positions at once.
    void UpdateLayout();
    // Root rectangles (canvases) take their size from outside instead of from a parent.
    void SetRootRect(Vector2 size);
    bool isRoot() const { return isRoot_; }

private:
    Vector2 ParentSize() const;
    Vector2 ParentPivotOffset() const;  // parent's rect lower-left corner relative to its pivot
    Vector2 AnchorReference() const;    // anchor reference point relative to the parent's pivot
    void AbsorbTransformMove() const;

    mutable Vector2 anchored_{};
    mutable Vector2 lastWritten_{};
    mutable bool written_ = false;
    bool isRoot_ = false;
    Vector2 rootSize_{};
};

// A new child of `parent` laid out at the centre of it: `size` units, offset by `position`.
GameObject* CreateElement(GameObject* parent, const std::string& name, Vector2 size,
                          Vector2 position);

}  // namespace engine::ui
