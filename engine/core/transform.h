#pragma once
// Position, rotation and scale of a GameObject, relative to its parent.

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform : public Component {
public:
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();

    Transform* parent() const { return parent_; }
    // Keeps the world position when worldPositionStays, as when re-parenting in an editor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // Direct child by object name, or a path "a/b"; null when absent.
    Transform* Find(std::string_view path) const;
    Transform* root();

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { localRotation = Quaternion::Euler(deg); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 up() const { return rotation() * Vector3::Up(); }
    void Translate(Vector3 delta) { SetPosition(position() + delta); }

private:
    friend class GameObject;
    friend class World;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
