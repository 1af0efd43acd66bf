#pragma once
// One running game: its scenes, clock, input, tweens, routines, audio, random generator,
// services and room client. Tests run several worlds in one process; a world makes itself the
// thread's current world while it runs a frame, which backs the static accessors.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/localization.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/tween.h"

namespace engine {

class World;

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int ObjectCount() const { return static_cast<int>(objects_.size()); }

private:
    friend class World;
    friend class GameObject;
    std::string name_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>>
        objects_;  // every object of the scene, roots and children
};

// Points in the frame where engine systems (physics, animators, rendering, network) plug in.
enum class Phase {
    FrameStart,   // network events, web polls: delivered between frames on the main thread
    Input,        // after the input state is latched
    FixedStep,    // after each fixed step's FixedUpdate: trigger reports
    Animate,      // after Update and routines: animators fire timeline events
    LateAnimate,  // after tweens: particle simulation
    Render,       // after LateUpdate: cameras
    EndOfFrameRendering,
    Present,  // after destruction and scene changes: show the framebuffer
};

struct WorldOptions {
    uint64_t seed = 0;
    bool randomSeed = true;  // seed from the wall clock unless a test fixes `seed`
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running on this thread (or the one made current by a Scope).
    static World* Current();
    class Scope {
    public:
        explicit Scope(World& w);
        ~Scope();

    private:
        World* previous_;
    };

    // --- scenes ---
    using SceneBuilder = std::function<void(World&)>;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
    // Replaces the current scene. Inside a frame it happens at the end of that frame.
    void LoadScene(const std::string& name);
    Scene* ActiveScene() const { return active_.get(); }
    const std::string& ActiveSceneName() const;
    bool IsSceneLoadPending() const { return !pendingScene_.empty(); }
    // Moves the object's whole hierarchy to the scene that survives loads.
    void DontDestroyOnLoad(GameObject* object);
    Scene* PersistentScene() const { return persistent_.get(); }

    // --- objects ---
    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    // Takes effect at the end of the frame; with a delay, after that many seconds of game time.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component);
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject([&](GameObject* go) {
            if (found || (!includeInactive && !go->activeInHierarchy())) return;
            found = go->GetComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject([&](GameObject* go) {
            if (!includeInactive && !go->activeInHierarchy()) return;
            for (auto* c : go->GetComponents<T>()) out.push_back(c);
        });
        return out;
    }
    void ForEachObject(const std::function<void(GameObject*)>& fn) const;

    // --- the frame ---
    // Runs one frame of `dt` real seconds (see the phase order in world.cpp).
    void Frame(float dt);
    // Runs frames of `dt` until `seconds` of real time have passed.
    void RunFor(float seconds, float dt = 1.0f / 60.0f);
    bool InFrame() const { return inFrame_; }

    Clock& time() { return clock_; }
    const Clock& time() const { return clock_; }
    RandomGenerator& random() { return random_; }
    Input& input() { return input_; }
    TweenManager& Tweens() { return tweens_; }
    AudioSystem& audio() { return audio_; }
    Localization& localization() { return localization_; }
    const Localization& localization() const { return localization_; }

    // --- services (renderer, physics, web, room client, ...) keyed by type ---
    template <class T>
    T* GetService() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T& SetService(std::shared_ptr<T> service) {
        T& ref = *service;
        services_[typeid(T)] = std::move(service);
        serviceOrder_.push_back(typeid(T));
        return ref;
    }
    template <class T, class... Args>
    T& EmplaceService(Args&&... args) {
        return SetService(std::make_shared<T>(std::forward<Args>(args)...));
    }

    using Hook = std::function<void(float dt)>;
    int AddHook(Phase phase, Hook hook);
    void RemoveHook(int id);

    // --- routines (use Component::StartCoroutine) ---
    // With inheritOwner, a routine started from inside another belongs to the same component.
    uint64_t StartRoutine(std::coroutine_handle<> h, PromiseBase& promise, Component* owner,
                          std::shared_ptr<bool> doneFlag = nullptr, bool inheritOwner = false);
    void StopRoutine(uint64_t id);
    void StopRoutinesOf(const Component* owner);
    bool IsRoutineRunning(uint64_t id) const;
    int RoutineCount() const;

    // --- used by GameObject and Component ---
    void OnComponentAdded(Component* c);
    void OnActivated(GameObject* go);
    void OnDeactivated(GameObject* go);
    void OnComponentEnabled(Component* c, bool enabled);

private:
    void ApplySceneLoad(const std::string& name);
    void UnloadScene(Scene& scene);
    void FreeObject(GameObject* go);
    void DestroyPending();
    void RunHooks(Phase phase, float dt);
    void RunStarts();
    // Calls `method` on every started, enabled component of an active object that is not
    // being destroyed, in creation order.
    void CallOnLiveComponents(void (Component::*method)());
    void AwakeAndEnable(GameObject* go);
    void DisableTree(GameObject* go);
    Scene& TargetScene();
    void CompactComponents();

    Clock clock_;
    RandomGenerator random_;
    Input input_;
    TweenManager tweens_;
    AudioSystem audio_;
    Localization localization_;

    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::string pendingScene_;
    bool building_ = false;
    std::vector<GameObject*> builtObjects_;
    bool inFrame_ = false;
    double fixedAccumulator_ = 0;

    std::vector<Component*> components_;  // creation order; null where freed
    bool componentsDirty_ = false;
    std::vector<Ref<Component>> startQueue_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;

    RoutineScheduler routines_{*this, clock_};

    struct HookEntry {
        int id;
        Phase phase;
        Hook hook;
    };
    std::vector<HookEntry> hooks_;
    int nextHookId_ = 1;

    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::type_index> serviceOrder_;
};

// Static accessors on the current world, for game code that reads like the game's.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto* w = World::Current();
    return w ? w->FindObjectOfType<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    auto* w = World::Current();
    return w ? w->FindObjectsOfType<T>(includeInactive) : std::vector<T*>{};
}
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component);

}  // namespace engine
