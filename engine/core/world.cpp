/*
 * Runs a game world: it owns the objects of two scenes, drives their components through Awake,
 * OnEnable, Start, the update calls, OnDisable and OnDestroy, and advances clock, routines, tweens
 * and audio. Frame sets the order of all this. Changes that would upset a running frame are put
 * off: Destroy fills lists that DestroyPending empties late in the frame, and LoadScene leaves a
 * name for the same stage. The flags awoken_, enabledCalled_, startQueued_ and started_ on a
 * component record which callbacks it has had and which are still due.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"

namespace engine {
namespace {
thread_local World* tCurrent = nullptr;
}

World* World::Current() {
    return tCurrent;
}

World::Scope::Scope(World& w) : previous_(tCurrent) {
    tCurrent = &w;
}
World::Scope::~Scope() {
    tCurrent = previous_;
}

World::World(WorldOptions options) {
    uint64_t seed =
        options.randomSeed
            ? static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
            : options.seed;
    random_.InitState(seed);
    persistent_ = std::make_unique<Scene>();
    persistent_->name_ = "DontDestroyOnLoad";
    // A world built while none is current becomes current at once, so the static accessors work
    // outside frames too.
    if (!tCurrent) tCurrent = this;
}

World::~World() {
    {
        // Made current so that OnDestroy handlers reach this world. Scenes go first, while
        // services, tweens and routines still exist for those handlers.
        Scope scope(*this);
        if (active_) UnloadScene(*active_);
        if (persistent_) UnloadScene(*persistent_);
        routines_.DestroyAll();
        tweens_.KillAll();
        hooks_.clear();
        // Services are released in reverse order of registration, so one built on an earlier one
        // goes before it.
        for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it)
            services_.erase(*it);
    }
    // After the scope has put back what was current: it may have been this world.
    if (tCurrent == this) tCurrent = nullptr;
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

const std::string& World::ActiveSceneName() const {
    static const std::string none;
    return active_ ? active_->name_ : none;
}

void World::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '" + name + "' is not registered; staying in the current scene");
        return;
    }
    // Loading at once would free components that Frame is still walking. Several calls in one
    // frame overwrite each other, and the last name wins.
    if (inFrame_)
        pendingScene_ = name;
    else
        ApplySceneLoad(name);
}

void World::ApplySceneLoad(const std::string& name) {
    Scope scope(*this);
    if (active_) {
        UnloadScene(*active_);
        active_.reset();
    }
    active_ = std::make_unique<Scene>();
    active_->name_ = name;
    // While this is set, OnComponentAdded, OnActivated and OnComponentEnabled make no callbacks,
    // so no Awake sees a half-built scene.
    building_ = true;
    builtObjects_.clear();
    try {
        builders_[name](*this);
    } catch (const std::exception& e) {
        // A failed builder leaves the objects it had made; they are woken below like any others.
        Log::Error("Building scene '" + name + "' failed: " + e.what());
    }
    building_ = false;
    // Awake and enable everything the builder made, in creation order, once it is all there.
    auto built = std::move(builtObjects_);
    builtObjects_.clear();
    // Goes object by object: the first object's OnEnable runs before the second one's Awake.
    for (auto* go : built)
        if (!go->IsDestroyRequested() && go->activeInHierarchy()) AwakeAndEnable(go);
}

// Callbacks run in full passes, OnDisable for the whole scene and then OnDestroy, so handlers can
// still reach the scene's other objects. Memory is freed last.
void World::UnloadScene(Scene& scene) {
    for (auto& go : scene.objects_) DisableTree(go.get());
    for (auto& go : scene.objects_)
        for (auto& c : go->components_)
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
    // Children are freed with their scene; drop parent links first so nothing dangles.
    for (auto& go : scene.objects_) {
        for (auto& c : go->components_) {
            StopRoutinesOf(c.get());
            auto it = std::find(components_.begin(), components_.end(), c.get());
            // The slot is nulled, not erased: other positions hold, and a single CompactComponents
            // pass later closes all the gaps.
            if (it != components_.end()) *it = nullptr;
        }
        go->transform_->children_.clear();
        go->transform_->parent_ = nullptr;
    }
    componentsDirty_ = true;
    routines_.FreeFinished();
    // The pending lists hold raw pointers. Entries of this scene go while scene_ can still be
    // read, or DestroyPending would later touch freed objects.
    std::erase_if(destroyObjects_, [&](GameObject* g) { return g->scene_ == &scene; });
    std::erase_if(destroyComponents_,
                  [&](Component* c) { return c->gameObject_->scene_ == &scene; });
    scene.objects_.clear();
    scene.loaded_ = false;
}

// Works on the whole hierarchy from the root, even when a child is passed, so the move splits no
// hierarchy across scenes.
void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object->transform()->root()->gameObject();
    Scene* from = root->scene_;
    if (from == persistent_.get()) return;
    std::vector<GameObject*> tree;
    std::function<void(GameObject*)> collect = [&](GameObject* g) {
        tree.push_back(g);
        for (auto* t : g->transform_->children_) collect(t->gameObject());
    };
    collect(root);
    for (auto* g : tree) {
        if (from) {
            auto& objs = from->objects_;
            auto it = std::find_if(objs.begin(), objs.end(), [&](auto& p) { return p.get() == g; });
            if (it != objs.end()) {
                persistent_->objects_.push_back(std::move(*it));
                objs.erase(it);
            }
        }
        g->scene_ = persistent_.get();
    }
}

// Objects made before the first scene load still need an owner, so an active scene is created on
// demand.
Scene& World::TargetScene() {
    if (!active_) {
        active_ = std::make_unique<Scene>();
        active_->name_ = "Untitled";
    }
    return *active_;
}

// ---------------------------------------------------------------- objects

GameObject* World::CreateGameObject(const std::string& name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, name));
    GameObject* go = owned.get();
    // A child joins its parent's scene, so one made under a persistent object also survives scene
    // loads.
    Scene& scene = parent ? *parent->gameObject()->scene_ : TargetScene();
    go->scene_ = &scene;
    scene.objects_.push_back(std::move(owned));
    go->transform_ = go->AddComponent<Transform>();
    if (parent) go->transform_->SetParent(parent, false);
    if (building_) builtObjects_.push_back(go);
    return go;
}

void World::Destroy(GameObject* object, float delay) {
    if (!object || object->IsDestroyRequested()) return;
    if (delay > 0) {
        // The Ref tests false if the object is freed before the delay ends, and the call then does
        // nothing. Otherwise it comes back here with delay 0 and is queued.
        Ref<GameObject> ref(object);
        tweens_.DelayedCall(
            delay,
            [this, ref] {
                if (ref) Destroy(ref.get());
            },
            false);
        return;
    }
    // The whole tree is marked at once, so searches and update walks skip it for the rest of the
    // frame. Only the top object is queued, since FreeObject collects the children itself.
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
        g->destroyRequested_ = true;
        for (auto& c : g->components_) c->destroyRequested_ = true;
        for (auto* t : g->transform_->children_) mark(t->gameObject());
    };
    mark(object);
    destroyObjects_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->IsDestroyRequested()) return;
    // The hierarchy walks here read transform_ on each object they meet, so it must live as long
    // as its object.
    if (dynamic_cast<Transform*>(component)) {
        Log::Warning("A Transform cannot be destroyed on its own; destroy its GameObject");
        return;
    }
    component->destroyRequested_ = true;
    destroyComponents_.push_back(component);
}

void World::DestroyPending() {
    // Destroying may request more destruction (OnDestroy handlers): loop until quiet.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        // Taken into a local list, so a component that a handler destroys waits for another round
        // without disturbing this loop.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (Component* c : comps) {
            GameObject* go = c->gameObject_;
            // FreeObject will run this component's callbacks. An object marked only as part of a
            // parent's tree is not in the list, so its component is taken down here first.
            if (go->IsDestroyRequested() &&
                std::find(destroyObjects_.begin(), destroyObjects_.end(), go) !=
                    destroyObjects_.end())
                continue;  // goes with its object
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
            StopRoutinesOf(c);
            routines_.FreeFinished();
            auto it = std::find(components_.begin(), components_.end(), c);
            if (it != components_.end()) *it = nullptr;
            componentsDirty_ = true;
            std::erase_if(go->components_, [c](auto& p) { return p.get() == c; });
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (GameObject* go : objs) FreeObject(go);
    }
}

// OnDisable runs from the parent down, OnDestroy from the children up, and both finish for the
// whole tree before its objects are freed.
void World::FreeObject(GameObject* go) {
    DisableTree(go);
    std::vector<GameObject*> tree;
    std::function<void(GameObject*)> collect = [&](GameObject* g) {
        for (auto* t : g->transform_->children_) collect(t->gameObject());
        tree.push_back(g);  // children before parents
    };
    collect(go);
    for (auto* g : tree)
        for (auto& c : g->components_)
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
    if (auto* p = go->transform_->parent_) std::erase(p->children_, go->transform_);
    go->transform_->parent_ = nullptr;
    for (auto* g : tree) {
        for (auto& c : g->components_) {
            StopRoutinesOf(c.get());
            auto it = std::find(components_.begin(), components_.end(), c.get());
            if (it != components_.end()) *it = nullptr;
        }
        componentsDirty_ = true;
        routines_.FreeFinished();
        g->transform_->children_.clear();
        auto& objs = g->scene_->objects_;
        auto it = std::find_if(objs.begin(), objs.end(), [&](auto& p) { return p.get() == g; });
        if (it != objs.end()) objs.erase(it);
    }
}

void World::ForEachObject(const std::function<void(GameObject*)>& fn) const {
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        if (!s) continue;
        for (size_t i = 0; i < s->objects_.size(); ++i) {
            GameObject* go = s->objects_[i].get();
            if (!go->IsDestroyRequested()) fn(go);
        }
    }
}

GameObject* World::Find(const std::string& name) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject* go) {
        if (!found && go->activeInHierarchy() && go->name == name) found = go;
    });
    return found;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject* go) {
        if (!found && go->activeInHierarchy() && go->tag == tag) found = go;
    });
    return found;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    ForEachObject([&](GameObject* go) {
        if (go->activeInHierarchy() && go->tag == tag) out.push_back(go);
    });
    return out;
}

// ---------------------------------------------------------------- lifecycle

void World::OnComponentAdded(Component* c) {
    components_.push_back(c);
    GameObject* go = c->gameObject_;
    if (building_ || !go->activeInHierarchy())
        return;  // woken when the scene is built or activated
    // Set before the call, so that a nested activation from inside Awake does not wake it twice.
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && !c->IsDestroyRequested()) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.push_back(c);
        }
    }
}

// Serves both first waking and later reactivation: the flags let a component that was switched off
// and on get OnEnable again, but Awake and Start only once.
void World::AwakeAndEnable(GameObject* go) {
    // Index loop: Awake may add components to this very object.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->IsDestroyRequested()) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (!go->activeInHierarchy()) return;  // Awake may deactivate its object
        if (c->enabled_ && !c->enabledCalled_ && !c->IsDestroyRequested()) {
            c->enabledCalled_ = true;
            c->OnEnable();
            if (!c->started_ && !c->startQueued_) {
                c->startQueued_ = true;
                startQueue_.push_back(c);
            }
        }
    }
}

void World::OnActivated(GameObject* go) {
    if (building_) return;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeSelf_ || g->IsDestroyRequested()) return;
        AwakeAndEnable(g);
        for (size_t i = 0; i < g->transform_->children_.size(); ++i)
            walk(g->transform_->children_[i]->gameObject());
    };
    walk(go);
}

// Leaves routines running; UnloadScene and FreeObject stop them after OnDestroy.
void World::DisableTree(GameObject* go) {
    for (auto& c : go->components_)
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    for (size_t i = 0; i < go->transform_->children_.size(); ++i)
        DisableTree(go->transform_->children_[i]->gameObject());
}

void World::OnDeactivated(GameObject* go) {
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        for (auto& c : g->components_) {
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            // Deactivating an object ends its components' routines, while disabling a single
            // component in OnComponentEnabled does not.
            StopRoutinesOf(c.get());
        }
        for (auto* t : g->transform_->children_) walk(t->gameObject());
    };
    walk(go);
}

void World::OnComponentEnabled(Component* c, bool enabled) {
    // Nothing is called for an inactive object; AwakeAndEnable acts on enabled_ when the object is
    // activated.
    if (!c->gameObject_->activeInHierarchy() || building_) return;
    if (enabled && !c->enabledCalled_) {
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.push_back(c);
        }
    } else if (!enabled && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

void World::RunStarts() {
    // Components queued by a Start handler go to the emptied queue and start in the next frame.
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : queue) {
        Component* c = ref.get();
        if (!c || c->IsDestroyRequested() || c->started_) continue;
        // Cleared even when Start is put off below, or the component could not be queued again on
        // its next OnEnable.
        c->startQueued_ = false;
        if (!c->isActiveAndEnabled()) continue;  // started when it is next enabled
        c->started_ = true;
        c->Start();
    }
}

void World::CompactComponents() {
    if (!componentsDirty_) return;
    std::erase(components_, nullptr);
    componentsDirty_ = false;
}

// ---------------------------------------------------------------- routines

uint64_t World::StartRoutine(std::coroutine_handle<> h, PromiseBase& promise, Component* owner,
                             std::shared_ptr<bool> doneFlag, bool inheritOwner) {
    return routines_.Start(h, promise, owner, std::move(doneFlag), inheritOwner);
}

void World::StopRoutine(uint64_t id) {
    routines_.Stop(id);
}
void World::StopRoutinesOf(const Component* owner) {
    routines_.StopOwnedBy(owner);
}
bool World::IsRoutineRunning(uint64_t id) const {
    return routines_.IsRunning(id);
}
int World::RoutineCount() const {
    return routines_.Count();
}

// ---------------------------------------------------------------- frame

int World::AddHook(Phase phase, Hook hook) {
    int id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(hook)});
    return id;
}

void World::RemoveHook(int id) {
    std::erase_if(hooks_, [id](const HookEntry& h) { return h.id == id; });
}

void World::RunHooks(Phase phase, float dt) {
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].phase == phase) hooks_[i].hook(dt);
}

void World::CallOnLiveComponents(void (Component::*method)()) {
    // By index, up to the count at the start: what the walk adds waits for the next frame.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Fixed steps run before RunStarts, so a component gets its first FixedUpdate no earlier
        // than the frame after its Start.
        if (c && c->started_ && !c->IsDestroyRequested() && c->isActiveAndEnabled()) (c->*method)();
    }
}

void World::Frame(float dt) {
    Scope scope(*this);
    inFrame_ = true;
    if (dt < 0) dt = 0;
    clock_.frameCount++;
    clock_.unscaledDeltaTime = dt;
    clock_.unscaledTime += dt;
    // The cap applies before the scale: with a maximum of 0.1 and timeScale 0.5, a stall of 2
    // seconds advances game time by 0.05, while unscaledTime takes the full 2.
    clock_.deltaTime = std::min(dt, clock_.maximumDeltaTime) * clock_.timeScale;
    clock_.time += clock_.deltaTime;

    RunHooks(Phase::FrameStart, dt);
    if (!localization_.IsInitialized()) localization_.CompleteInitialization();
    input_.Latch();
    RunHooks(Phase::Input, dt);

    // Fixed steps of fixedDeltaTime game time each.
    fixedAccumulator_ += clock_.deltaTime;
    const float step = clock_.fixedDeltaTime;
    int steps = 0;
    // With a step of 0.02 and 0.05 accumulated, two steps run and about 0.01 stays for the next
    // frame. The 1e-7 lets a sum that rounding left just short count as a full step.
    while (fixedAccumulator_ + 1e-7 >= step && steps < 16) {
        fixedAccumulator_ -= step;
        clock_.fixedTime += step;
        ++steps;
        CallOnLiveComponents(&Component::FixedUpdate);
        RunHooks(Phase::FixedStep, step);
    }
    // At the cap the backlog is dropped, so a slow frame does not make the next ones catch up and
    // run slow too.
    if (steps == 16) fixedAccumulator_ = 0;

    RunStarts();
    CallOnLiveComponents(&Component::Update);
    routines_.Resume(false);
    // Animate and LateAnimate get scaled time and the render hooks real time, so a timeScale of 0
    // hands animation hooks 0 while drawing goes on.
    RunHooks(Phase::Animate, clock_.deltaTime);
    tweens_.Tick(clock_.deltaTime, dt);
    audio_.Tick(dt);
    RunHooks(Phase::LateAnimate, clock_.deltaTime);
    CallOnLiveComponents(&Component::LateUpdate);
    RunHooks(Phase::Render, dt);
    RunHooks(Phase::EndOfFrameRendering, dt);
    // The second resume point of the frame, told apart by the flag, comes before DestroyPending,
    // so objects destroyed during this frame still exist here.
    routines_.Resume(true);
    DestroyPending();
    if (!pendingScene_.empty()) {
        std::string next = std::move(pendingScene_);
        // Emptied before the load, so a LoadScene call from the builder is kept for the end of the
        // next frame.
        pendingScene_.clear();
        ApplySceneLoad(next);
    }
    CompactComponents();
    RunHooks(Phase::Present, dt);
    inFrame_ = false;
}

void World::RunFor(float seconds, float dt) {
    // Rounds to the nearest whole frame: 1 second at 0.3 is 3.33, so 3 frames run. dt must be
    // above zero.
    int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) Frame(dt);
}

// ---------------------------------------------------------------- statics

void Destroy(GameObject* object, float delay) {
    // Asks the object's own world, which need not be the current one.
    if (object) object->world().Destroy(object, delay);
}
void Destroy(Component* component) {
    if (component) component->world().Destroy(component);
}

double CurrentGameTime() {
    return World::Current() ? World::Current()->time().time : 0;
}
double CurrentRealTime() {
    return World::Current() ? World::Current()->time().unscaledTime : 0;
}
int64_t CurrentFrame() {
    return World::Current() ? World::Current()->time().frameCount : 0;
}

uint64_t StartDetachedCoroutine(std::coroutine_handle<> h, PromiseBase& promise,
                                std::shared_ptr<bool> doneFlag, bool inheritOwner) {
    World* w = World::Current();
    if (!w) {
        Log::Error(
            "A routine was started with no running world; it runs up to its first wait only");
        h.resume();
        if (doneFlag) *doneFlag = h.done();
        return 0;
    }
    return w->StartRoutine(h, promise, nullptr, std::move(doneFlag), inheritOwner);
}

void PromiseBase::unhandled_exception() {
    failed = true;
    try {
        // Rethrows the exception in flight to learn its type. It ends here as a log line and the
        // failed flag, and does not travel on into the code that resumed the routine.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine failed: ") + e.what());
    } catch (...) {
        Log::Error("A routine failed");
    }
}

bool RoutineHandle::IsRunning() const {
    // The id is looked up in the current world, so the answer has meaning only while the world
    // that started the routine is current.
    auto* w = World::Current();
    return id_ && w && w->IsRoutineRunning(id_);
}

}  // namespace engine
