/*
 * Tracks which registered colliders touch from one fixed step to the next, reports the changes to
 * their components, and answers ray and sphere queries over the same list. The contact map is the
 * memory between steps: a pair already in it gets a stay, a new one an enter, and taking one out
 * goes with an exit. Reports run component code that may call back into Add or Remove, so Step
 * finishes walking the collider list before it sends anything, and works from copies after that.
 * The Physics functions forward to the physics of the current world.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/geometry.h"

namespace engine {

using namespace geometry;

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    hook_ = world_.AddHook(Phase::FixedStep, [this](float) { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    // The hook holds a pointer to this object, so it has to go first. The colliders are not owned
    // here; clearing their flags keeps those that live on from calling Remove later.
    world_.RemoveHook(hook_);
    for (Collider* c : colliders_) c->registered_ = false;
}

PhysicsWorld& PhysicsWorld::Install(World& world) {
    if (auto* existing = world.GetService<PhysicsWorld>()) return *existing;
    return world.EmplaceService<PhysicsWorld>(world);
}

PhysicsWorld* PhysicsWorld::Of(const World& world) {
    return world.GetService<PhysicsWorld>();
}

void PhysicsWorld::IgnoreLayerCollision(int l1, int l2, bool ignore) {
    // The layers serve as array indexes and shift counts, so anything outside 0..31 is dropped.
    if (l1 < 0 || l1 >= 32 || l2 < 0 || l2 >= 32) return;
    if (ignore) {
        // Both rows are written so that a lookup works in either order: ignoring 4 and 5 sets bit
        // 5 in row 4 and bit 4 in row 5.
        ignore_[l1] |= 1u << l2;
        ignore_[l2] |= 1u << l1;
    } else {
        ignore_[l1] &= ~(1u << l2);
        ignore_[l2] &= ~(1u << l1);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int l1, int l2) const {
    if (l1 < 0 || l1 >= 32 || l2 < 0 || l2 >= 32) return false;
    return (ignore_[l1] >> l2) & 1u;
}

// ---------------------------------------------------------------- overlap

bool PhysicsWorld::Overlaps(const Collider& a, const Collider& b) {
    if (!a.bounds().Intersects(b.bounds())) return false;
    auto* sa = dynamic_cast<const SphereCollider*>(&a);
    auto* sb = dynamic_cast<const SphereCollider*>(&b);
    auto* ca = dynamic_cast<const CapsuleCollider*>(&a);
    auto* cb = dynamic_cast<const CapsuleCollider*>(&b);
    auto* ba = dynamic_cast<const BoxCollider*>(&a);
    auto* bb = dynamic_cast<const BoxCollider*>(&b);
    // Spheres and capsules are both "a segment (maybe a point) swollen by a radius".
    auto segment = [](const Collider* c, Vector3& p, Vector3& q, float& r) {
        if (auto* s = dynamic_cast<const SphereCollider*>(c)) {
            // A sphere is a segment whose two ends coincide; the distance helpers accept that.
            p = q = s->WorldCenter();
            r = s->WorldRadius();
            return true;
        }
        if (auto* k = dynamic_cast<const CapsuleCollider*>(c)) {
            k->WorldSegment(p, q, r);
            return true;
        }
        return false;
    };
    Vector3 p1, q1, p2, q2;
    float r1 = 0, r2 = 0;
    bool roundA = (sa || ca) && segment(&a, p1, q1, r1);
    bool roundB = (sb || cb) && segment(&b, p2, q2, r2);
    // The comparison is strict: two spheres of radius 0.5 with centres 1 apart only touch and do
    // not overlap.
    if (roundA && roundB) return SegmentSegmentDistance(p1, q1, p2, q2) < r1 + r2;
    if (ba && bb) return ObbObb(WorldBox(*ba), WorldBox(*bb));
    if (ba && roundB) return SegmentObbDistance(p2, q2, WorldBox(*ba)) < r2;
    if (bb && roundA) return SegmentObbDistance(p1, q1, WorldBox(*bb)) < r1;
    return false;
}

bool PhysicsWorld::Candidates(const Collider* a, const Collider* b) const {
    if (!a->isTrigger && !b->isTrigger) return false;
    GameObject* ga = a->gameObject();
    GameObject* gb = b->gameObject();
    if (ga == gb) return false;
    if (GetIgnoreLayerCollision(ga->layer, gb->layer)) return false;
    Rigidbody* ra = a->attachedRigidbody();
    // Without the null check, two colliders that have no Rigidbody would compare equal and be
    // taken for one body.
    if (ra && ra == b->attachedRigidbody()) return false;
    return true;
}

void PhysicsWorld::Send(Report r, Collider* a, Collider* b) {
    // Each side's components hear about the other side's collider.
    auto to = [r](Collider* self, Collider* other) {
        GameObject* go = self->gameObject();
        if (!go) return;
        auto& comps = go->components();
        // A handler may add components and so move the list's storage. Going by index and reading
        // the size each time stays valid, and a component added meanwhile hears this report too.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c || c->IsDestroyRequested()) continue;
            // An exception is logged and stops here, so the remaining components still get the
            // report and the step goes on.
            try {
                switch (r) {
                    case Report::Enter:
                        c->OnTriggerEnter(other);
                        break;
                    case Report::Stay:
                        c->OnTriggerStay(other);
                        break;
                    case Report::Exit:
                        c->OnTriggerExit(other);
                        break;
                }
            } catch (const std::exception& e) {
                Log::Error("Trigger report on '" + go->name + "' failed: " + e.what());
            } catch (...) {
                Log::Error("Trigger report on '" + go->name + "' failed");
            }
        }
    };
    Ref<Collider> ra(a), rb(b);
    to(a, b);
    // The first side's handlers may have destroyed either collider, so the second side is told
    // only if both Refs still hold.
    if (ra && rb) to(b, a);
}

void PhysicsWorld::Step() {
    // Find this step's touching pairs first; reports may switch colliders on and off.
    auto& touching = touching_;
    auto& bounds = bounds_;
    touching.clear();
    bounds.resize(colliders_.size());
    // Computed once per collider, because the pair loop reads them far more often: 100 colliders
    // make 4950 pairs.
    for (size_t i = 0; i < colliders_.size(); ++i) bounds[i] = colliders_[i]->bounds();
    for (size_t i = 0; i < colliders_.size(); ++i)
        for (size_t j = i + 1; j < colliders_.size(); ++j) {
            Collider* a = colliders_[i];
            Collider* b = colliders_[j];
            if (!bounds[i].Intersects(bounds[j]) || !Candidates(a, b) || !Overlaps(*a, *b))
                continue;
            // Ids grow along colliders_, so with i < j the lower id always comes first and a pair
            // has just one key.
            touching.push_back({{a->physicsId_, b->physicsId_}, {a, b}});
        }
    // The binary search below depends on this order.
    std::sort(touching.begin(), touching.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    auto& gone = gone_;
    gone.clear();
    for (auto& [key, contact] : contacts_) {
        bool still =
            std::binary_search(touching.begin(), touching.end(), std::make_pair(key, contact),
                               [](const auto& x, const auto& y) { return x.first < y.first; });
        // Only keys are gathered here; sending an exit inside this loop could change contacts_
        // while it is being walked.
        if (!still) gone.push_back(key);
    }
    for (auto& k : gone) {
        auto it = contacts_.find(k);
        if (it == contacts_.end()) continue;  // a report removed it (and said so)
        Contact c = it->second;
        // The contact is copied and erased before Send. If a handler then disables one of the
        // colliders, Remove no longer finds the pair and cannot report the exit twice.
        contacts_.erase(it);
        Send(Report::Exit, c.a, c.b);
    }
    // New pairs enter; pairs that were touching already stay. Reports go in pair order.
    auto& reports = reports_;
    reports.clear();
    for (auto& [key, contact] : touching) {
        // This must be read before the insertion, after which a new pair would look like an old
        // one.
        bool known = contacts_.count(key) > 0;
        if (!known) contacts_[key] = contact;
        reports.push_back({key, known});
    }
    for (auto& [key, known] : reports) {
        auto it = contacts_.find(key);
        // An earlier handler in this loop may have ended this pair through Remove, which sends the
        // exit itself.
        if (it == contacts_.end()) continue;
        Contact c = it->second;
        Send(known ? Report::Stay : Report::Enter, c.a, c.b);
    }
}

void PhysicsWorld::Add(Collider* c) {
    if (c->registered_) return;
    c->registered_ = true;
    // Ids are not reused. A collider that is enabled again gets a new one and goes to the end of
    // the list, so its pairs count as new and enter again.
    c->physicsId_ = nextId_++;
    colliders_.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    if (!c->registered_) return;
    // Cleared before the exits go out, so a nested Remove from a handler returns at once.
    c->registered_ = false;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    // Its contacts end now, while it still answers: both sides hear the exit once.
    std::vector<Contact> ended;
    // All matches are taken out before any exit is sent, since handlers may change contacts_. The
    // list is local because such calls can nest.
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (it->second.a == c || it->second.b == c) {
            ended.push_back(it->second);
            it = contacts_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : ended) Send(Report::Exit, e.a, e.b);
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Hits(const Collider* c, int layerMask, QueryTriggerInteraction triggers) const {
    int layer = c->gameObject()->layer;
    // The range check guards the shift, so a layer outside 0..31 is not hit even by a mask of all
    // ones. Mask 17 lets layers 0 and 4 through.
    if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1)) return false;
    if (c->isTrigger) {
        bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
        if (!hitTriggers) return false;
    }
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) const {
    std::vector<RaycastHit> hits;
    // A direction near zero cannot be normalized. Writing the test as !(maxDistance >= 0) refuses
    // NaN as well as negative distances.
    if (ray.direction.SqrMagnitude() < 1e-12f || !(maxDistance >= 0)) return hits;
    for (Collider* c : colliders_) {
        if (!Hits(c, layerMask, triggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) hits.push_back(h);
    }
    // Hits at equal distance keep registration order: a ray starting inside two colliders finds
    // both at 0 and lists the one registered earlier first.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) const {
    auto hits = RaycastAll(ray, maxDistance, layerMask, triggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius,
                                                   int layerMask) const {
    std::vector<Collider*> out;
    for (Collider* c : colliders_) {
        if (!Hits(c, layerMask, QueryTriggerInteraction::UseGlobal)) continue;
        // A centre inside the collider is its own closest point, so the distance is 0. Here
        // touching does count, unlike in Overlaps.
        if ((c->ClosestPoint(center) - center).SqrMagnitude() <= radius * radius) out.push_back(c);
    }
    return out;
}

namespace Physics {

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
             QueryTriggerInteraction triggers) {
    World* w = World::Current();
    // With no current world, or no physics in it yet, the ray hits nothing, and asking does not
    // create one.
    PhysicsWorld* p = w ? PhysicsWorld::Of(*w) : nullptr;
    return p && p->Raycast(ray, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    World* w = World::Current();
    PhysicsWorld* p = w ? PhysicsWorld::Of(*w) : nullptr;
    return p ? p->RaycastAll(ray, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

void IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // This one installs the physics if needed, so that a setting made before the first collider is
    // enabled is kept.
    if (World* w = World::Current())
        PhysicsWorld::Install(*w).IgnoreLayerCollision(layer1, layer2, ignore);
}

}  // namespace Physics
}  // namespace engine
