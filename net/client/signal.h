#pragma once
// An event with any number of subscribers. A subscription ends when its handle is disposed or
// destroyed; subscribers may unsubscribe (or subscribe others) while the event runs.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace net {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    [[nodiscard]] engine::Subscription Subscribe(Handler handler) {
        const int id = state_->nextId++;
        state_->handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<State> weak = state_;
        return engine::Subscription([weak, id] {
            if (auto s = weak.lock())
                std::erase_if(s->handlers, [id](const Entry& e) { return e.id == id; });
        });
    }

    // The subscription ends with `owner`.
    void Subscribe(Handler handler, engine::Component* owner) {
        owner->AddSubscription(Subscribe(std::move(handler)));
    }

    void Invoke(Args... args) const {
        const auto snapshot = state_->handlers;  // handlers may unsubscribe while running
        for (const auto& e : snapshot) {
            const bool stillSubscribed =
                std::any_of(state_->handlers.begin(), state_->handlers.end(),
                            [&](const Entry& live) { return live.id == e.id; });
            if (stillSubscribed) (*e.handler)(args...);
        }
    }

    std::size_t SubscriberCount() const { return state_->handlers.size(); }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };
    struct State {
        std::vector<Entry> handlers;
        int nextId = 1;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace net
