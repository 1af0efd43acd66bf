#include "engine/physics/physics.h"

namespace engine {

int LayerMask::NameToLayer(std::string_view) { return -1; }
std::string LayerMask::LayerToName(int) { return {}; }
int LayerMask::GetMask(std::initializer_list<std::string_view>) { return 0; }

bool Bounds::Intersects(const Bounds&) const { return false; }
bool Bounds::Contains(Vector3) const { return false; }
Rigidbody* Collider::attachedRigidbody() const { return nullptr; }
void Collider::OnEnable() {}
void Collider::OnDisable() {}
Collider::~Collider() = default;
Bounds BoxCollider::bounds() const { return {}; }
bool BoxCollider::Raycast(const Ray&, RaycastHit&, float) const { return false; }
Vector3 BoxCollider::ClosestPoint(Vector3 p) const { return p; }
Bounds SphereCollider::bounds() const { return {}; }
bool SphereCollider::Raycast(const Ray&, RaycastHit&, float) const { return false; }
Vector3 SphereCollider::ClosestPoint(Vector3 p) const { return p; }
Vector3 SphereCollider::WorldCenter() const { return {}; }
float SphereCollider::WorldRadius() const { return radius; }
Bounds CapsuleCollider::bounds() const { return {}; }
bool CapsuleCollider::Raycast(const Ray&, RaycastHit&, float) const { return false; }
Vector3 CapsuleCollider::ClosestPoint(Vector3 p) const { return p; }
void CapsuleCollider::WorldSegment(Vector3&, Vector3&, float&) const {}

Transform* RaycastHit::transform() const { return nullptr; }
GameObject* RaycastHit::gameObject() const { return nullptr; }

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld& PhysicsWorld::Install(World&) { static PhysicsWorld* p; return *p; }
PhysicsWorld* PhysicsWorld::Of(const World&) { return nullptr; }
void PhysicsWorld::IgnoreLayerCollision(int, int, bool) {}
bool PhysicsWorld::GetIgnoreLayerCollision(int, int) const { return false; }
bool PhysicsWorld::Raycast(const Ray&, RaycastHit&, float, int, QueryTriggerInteraction) const { return false; }
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray&, float, int, QueryTriggerInteraction) const { return {}; }
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3, float, int) const { return {}; }
bool PhysicsWorld::Overlaps(const Collider&, const Collider&) { return false; }
void PhysicsWorld::Step() {}
void PhysicsWorld::Add(Collider*) {}
void PhysicsWorld::Remove(Collider*) {}

namespace Physics {
bool Raycast(const Ray&, RaycastHit&, float, int, QueryTriggerInteraction) { return false; }
std::vector<RaycastHit> RaycastAll(const Ray&, float, int) { return {}; }
void IgnoreLayerCollision(int, int, bool) {}
}  // namespace Physics

}  // namespace engine
