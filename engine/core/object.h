#pragma once
// Base of everything the world owns, and Ref<T>: a weak handle that tests false once its
// target is gone, so a missing optional partner is one `if`.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/check.h"

namespace engine {

class Object {
public:
    Object() : alive_(std::make_shared<bool>(true)) {}
    virtual ~Object() { *alive_ = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Set by Destroy(); the object still answers until the end of the frame frees it.
    bool IsDestroyRequested() const { return destroyRequested_; }
    const std::shared_ptr<bool>& AliveToken() const { return alive_; }

private:
    friend class World;
    std::shared_ptr<bool> alive_;
    bool destroyRequested_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), alive_(target ? target->AliveToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return alive_ && *alive_ ? target_ : nullptr; }
    T* operator->() const {
        YOMIBI_ASSERT(get(),
                      "a Ref was dereferenced after its target was destroyed; test it first");
        return get();
    }
    T& operator*() const {
        YOMIBI_ASSERT(get(),
                      "a Ref was dereferenced after its target was destroyed; test it first");
        return *get();
    }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* target_ = nullptr;
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
