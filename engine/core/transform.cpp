/*
 * Keeps the parent and child links of the transform tree and converts between local and world
 * space. Only local values are stored; world values are worked out on each call by recursing
 * through the parents, so moving a parent moves its descendants with no update step.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before the links change, since both depend on the old parent. Scale is not compensated,
    // so the world size may change under a scaled parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto* c : children_) {
        if (c->gameObject()->name != head) continue;
        if (slash == std::string_view::npos) return c;
        // Siblings may share a name: if the rest of the path fails under this one, the search goes
        // on to the next match.
        if (auto* found = c->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quaternion world) {
    // World rotation is parent times local, so the parent's inverse must be applied on the left.
    localRotation = parent_ ? parent_->rotation().Inverse() * world : world;
}

Vector3 Transform::lossyScale() const {
    // Multiplied axis by axis up the tree, without regard to rotations between the levels.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotate, then move. With scale 2, position (1, 0, 0), no rotation and no parent,
    // (3, 0, 0) becomes (7, 0, 0).
    Vector3 p = localRotation * Vector3::Scale(localScale, local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes TransformPoint in reverse order, outermost parent first: (7, 0, 0) from the example
    // there gives (7 - 1) / 2 = 3.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = localRotation.Inverse() * (p - localPosition);
    // A zero scale is divided as 1 to avoid infinities; the original coordinate on that axis
    // cannot be recovered.
    auto safe = [](float v) { return v == 0 ? 1.0f : v; };
    return {p.x / safe(localScale.x), p.y / safe(localScale.y), p.z / safe(localScale.z)};
}

}  // namespace engine
