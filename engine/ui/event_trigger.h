/*
 * Keeps one flat list of entries and runs those whose event type matches the pointer event that
 * arrives. Each handler override passes its own type to Fire, so dispatch happens in a single
 * place. Entries for the same type run in the order they were added.
 */
#pragma once
// EventTrigger: lists of callbacks per pointer event, for elements that react to the pointer
// without being a control (a view shown only under the pointer).

#include <functional>
#include <vector>

#include "engine/ui/event_system.h"

namespace engine::ui {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    BeginDrag,
    Drag,
    EndDrag
};

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::function<void(PointerEventData&)> callback;
    };
    std::vector<Entry> triggers;

    // Duplicates are kept: adding the same callback twice for Drag makes it run twice on each drag
    // event.
    void Add(EventTriggerType type, std::function<void(PointerEventData&)> callback) {
        triggers.push_back({type, std::move(callback)});
    }

    void OnPointerEnter(PointerEventData& d) override { Fire(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Fire(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
    void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
    void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
    void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }

private:
    // Works on a copy, so an entry added by a callback first runs at the next matching event, and
    // one removed meanwhile still runs in this pass. The callbacks are copies too: changes to
    // state captured by value are lost, so capture a pointer or reference for lasting state.
    void Fire(EventTriggerType type, PointerEventData& d) {
        auto copy = triggers;  // a callback may add entries
        for (auto& e : copy)
            if (e.eventID == type && e.callback) e.callback(d);
    }
};

}  // namespace engine::ui
