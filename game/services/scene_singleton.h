#pragma once
// SceneSingleton<T>: a scene component that exists once and survives scene changes. The
// first copy to wake becomes the instance; a later copy removes only itself (its object and
// the object's other components stay).
//
//   class CsvDataManager : public SceneSingleton<CsvDataManager> {
//       void Awake() override { SceneSingleton::Awake(); ... }
//   };

#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/instance_slot.h"

namespace game {

// "game::CsvDataManager" -> "CsvDataManager".
std::string ShortTypeName(const std::type_info& type);

template <class T>
class SceneSingleton : public engine::Component {
public:
    // The live instance of the current world, searched for by type when none is cached.
    static T* Instance() {
        engine::World* world = engine::World::Current();
        if (world) {
            if (T* live = LiveInstance<T>(*world)) return live;
            if (T* found = world->FindObjectOfType<T>())
                return (CachedInstance<T>(*world) = found).get();
        }
        engine::Log::Error(ShortTypeName(typeid(T)) + "を持つオブジェクトがシーンにありません");
        return nullptr;
    }

    // Derived classes that extend the wake step call this first.
    void Awake() override { CheckInstance(); }

protected:
    // True when this component is (now) the instance; false when it removed itself.
    bool CheckInstance() {
        engine::Ref<T>& slot = CachedInstance<T>(world());
        T* self = static_cast<T*>(this);
        T* live = LiveInstance<T>(world());
        if (!live) {
            slot = self;
            world().DontDestroyOnLoad(gameObject());
            return true;
        }
        if (live == self) return true;
        world().Destroy(this);
        return false;
    }
};

}  // namespace game
