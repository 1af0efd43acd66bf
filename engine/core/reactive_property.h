/*
 * Keeps callbacks in a map under rising ids and calls them in the order they subscribed. The map
 * sits in a shared block that each unsubscribe function holds only weakly, so a Subscription may
 * outlive its source and then does nothing. Notifying walks a copy of the map, so callbacks may
 * subscribe or unsubscribe meanwhile. ReactiveProperty adds a stored value to this; Event keeps
 * none, so a late listener hears nothing of earlier calls.
 */
#pragma once
// An observable value: a subscriber gets the current value at once and then every change.

#include <functional>
#include <map>
#include <memory>

#include "engine/core/component.h"

namespace engine {

template <class T>
class ReactiveProperty {
public:
    using Observer = std::function<void(const T&)>;

    ReactiveProperty() : observers_(std::make_shared<Observers>()) {}
    explicit ReactiveProperty(T initial)
        : value_(std::move(initial)), observers_(std::make_shared<Observers>()) {}

    const T& Value() const { return value_; }
    // Notifies only when the value really changes.
    void SetValue(T v) {
        // T needs operator==, and setting an equal value stops here without a call.
        if (v == value_) return;
        value_ = std::move(v);
        auto copy = observers_->map;  // an observer may unsubscribe while we walk
        // The copy still holds an observer removed during this walk, so it can get one last call.
        for (auto& [id, fn] : copy) fn(value_);
    }

    [[nodiscard]] Subscription Subscribe(Observer fn) {
        int id = observers_->next++;
        // Copied, not moved, because fn is called on the next line.
        observers_->map.emplace(id, fn);
        fn(value_);
        std::weak_ptr<Observers> weak = observers_;
        return Subscription([weak, id] {
            if (auto o = weak.lock()) o->map.erase(id);
        });
    }
    // The subscription ends with the owner component.
    void Subscribe(Observer fn, Component* owner) {
        owner->AddSubscription(Subscribe(std::move(fn)));
    }
    int ObserverCount() const { return static_cast<int>(observers_->map.size()); }

private:
    struct Observers {
        std::map<int, Observer> map;
        int next = 1;
    };
    T value_{};
    std::shared_ptr<Observers> observers_;
};

// A read-only view of a ReactiveProperty for publishing it.
template <class T>
class ReadOnlyReactiveProperty {
public:
    // Keeps a bare pointer, so the source must outlive this view and stay at the same address.
    explicit ReadOnlyReactiveProperty(ReactiveProperty<T>& source) : source_(&source) {}
    const T& Value() const { return source_->Value(); }
    [[nodiscard]] Subscription Subscribe(typename ReactiveProperty<T>::Observer fn) const {
        return source_->Subscribe(std::move(fn));
    }
    void Subscribe(typename ReactiveProperty<T>::Observer fn, Component* owner) const {
        source_->Subscribe(std::move(fn), owner);
    }

private:
    ReactiveProperty<T>* source_;
};

// A plain event with any number of listeners.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    Event() : listeners_(std::make_shared<Listeners>()) {}
    [[nodiscard]] Subscription Subscribe(Listener fn) {
        int id = listeners_->next++;
        listeners_->map.emplace(id, std::move(fn));
        std::weak_ptr<Listeners> weak = listeners_;
        return Subscription([weak, id] {
            if (auto l = weak.lock()) l->map.erase(id);
        });
    }
    void Subscribe(Listener fn, Component* owner) {
        owner->AddSubscription(Subscribe(std::move(fn)));
    }
    void Invoke(Args... args) {
        auto copy = listeners_->map;
        // Arguments are passed on without forwarding, since a moved-from value would reach the
        // second listener empty.
        for (auto& [id, fn] : copy) fn(args...);
    }
    int ListenerCount() const { return static_cast<int>(listeners_->map.size()); }

private:
    struct Listeners {
        std::map<int, Listener> map;
        int next = 1;
    };
    std::shared_ptr<Listeners> listeners_;
};

}  // namespace engine
