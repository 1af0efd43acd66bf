/*
 * Turns each frame's mouse or touch input into handler calls on interface objects. Process picks a
 * PointerState per finger or for the mouse, and ProcessPointer finds the topmost graphic, then
 * runs hover, press, drag and release in that order on the state's event data. Press records which
 * objects own the click and the drag; the later steps work from those records rather than from
 * what is under the pointer. Focus is kept apart from the pointers in selected_, with
 * submitTarget_ as the receiver of Return while nothing is focused.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/canvas_walk.h"
#include "engine/ui/graphic.h"

namespace engine::ui {
namespace {

// The same value as the default pointerId in PointerEventData and IsPointerOverGameObject, so a
// call without arguments asks about the mouse.
constexpr int MOUSE_POINTER = -1;

// Ordered from the object itself up to its root; null gives an empty chain.
std::vector<GameObject*> ChainToRoot(GameObject* go) {
    std::vector<GameObject*> chain;
    for (auto* t = go ? go->transform() : nullptr; t; t = t->parent())
        chain.push_back(t->gameObject());
    return chain;
}

// Enter and exit go to every object on the way, not only the first handler.
template <class H, class F>
void ExecuteOn(GameObject* go, F&& call) {
    Ref<GameObject> guard(go);
    for (auto* h : go->GetComponents<H>()) {
        auto* c = dynamic_cast<Component*>(h);
        if (!guard) return;
        if (c && c->isActiveAndEnabled()) call(*h);
    }
}

// Tests only the component's own flag, not whether its object is active, unlike ExecuteOn.
template <class H, class F>
void ExecuteOnEnabled(GameObject* go, F&& call) {
    Ref<GameObject> guard(go);
    for (auto* h : go->GetComponents<H>()) {
        auto* c = dynamic_cast<Component*>(h);
        if (!guard) return;
        if (c && c->enabled()) call(*h);
    }
}

}  // namespace

EventSystem* EventSystem::current() {
    auto* w = World::Current();
    return w ? w->FindObjectOfType<EventSystem>() : nullptr;
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<Graphic*> hits;
    auto canvases = Canvas::ActiveRootCanvases(world());
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        if (c->targetTexture()) continue;  // drawn off screen: nothing to touch
        auto graphics = detail::GraphicsInDrawOrder(*c);
        // Graphics arrive in drawing order, so reading them backwards meets the last drawn,
        // topmost one first.
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
            if ((*g)->Raycast(screenPoint)) hits.push_back(*g);
    }
    return hits;
}

// Visits graphics in the same order as RaycastAll but stops at the first hit.
Graphic* EventSystem::RaycastTopmost(Vector2 screenPoint) const {
    auto canvases = Canvas::ActiveRootCanvases(world());
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if ((*it)->targetTexture()) continue;
        auto graphics = detail::GraphicsInDrawOrder(**it);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
            if ((*g)->Raycast(screenPoint)) return *g;
    }
    return nullptr;
}

// Answers from the last processed frame without a new hit test. A pointer with no state, such as a
// finger already lifted, is over nothing.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (auto& p : pointers_)
        if (p.data.pointerId == pointerId) return p.data.pointerEnter.get() != nullptr;
    return false;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    if (selected_.get() == object) return;
    if (auto* old = selected_.get()) {
        // Cleared before the handlers run, so an OnDeselect that itself asks for no selection
        // returns at the first test instead of recursing.
        selected_.reset();
        ExecuteOn<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    }
    selected_ = object;
    // Focus moved to a field: Return belongs to it now, not to the button pressed before.
    if (object) submitTarget_.reset();
    if (object) ExecuteOn<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

// The reference points into a vector and holds only until a state is added or removed.
EventSystem::PointerState& EventSystem::StateFor(int pointerId) {
    for (auto& p : pointers_)
        if (p.data.pointerId == pointerId) return p;
    pointers_.emplace_back();
    pointers_.back().data.pointerId = pointerId;
    return pointers_.back();
}

void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* hit) {
    GameObject* old = data.pointerEnter.get();
    if (old == hit) return;
    auto oldChain = ChainToRoot(old);
    auto newChain = ChainToRoot(hit);
    GameObject* common = nullptr;
    // The new chain runs from the hit upwards, so the first object also found in the old chain is
    // the nearest shared ancestor. Moving between two buttons of one panel exits the first and
    // enters the second, while the panel hears nothing.
    for (auto* go : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), go) != oldChain.end()) {
            common = go;
            break;
        }
    // Stored before the handlers run, so IsPointerOverGameObject already gives the new answer
    // inside them.
    data.pointerEnter = hit;
    // An exit also reaches handlers whose object was just deactivated, so every enter is
    // balanced by one exit (a hover view hidden under the pointer does not stay "inside").
    for (auto* go : oldChain) {
        if (go == common) break;
        ExecuteOnEnabled<IPointerExitHandler>(
            go, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    for (auto* go : newChain) {
        if (go == common) break;
        ExecuteOn<IPointerEnterHandler>(go,
                                        [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

void EventSystem::HandlePress(PointerEventData& data, GameObject* hit) {
    data.pressPosition = data.position;
    data.eligibleForClick = true;
    data.dragging = false;
    data.used = false;
    data.rawPointerPress = hit;
    // A press elsewhere ends the focus of an input field.
    if (GetEventHandler<ISelectHandler>(hit) != selected_.get()) SetSelectedGameObject(nullptr);
    // Return then acts on the button the player pressed last.
    submitTarget_ = GetEventHandler<ISubmitHandler>(hit);
    // submitTarget_ is set before this call on purpose: a control that takes the focus in
    // OnPointerDown clears it again through SetSelectedGameObject.
    GameObject* pressed =
        Execute<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // Without a down handler the nearest click handler owns the press, so a control that only
    // handles clicks can still match at release.
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
    data.pointerPress = pressed;
    data.pointerDrag = GetEventHandler<IDragHandler>(hit);
    data.clickTime = static_cast<float>(world().time().unscaledTime);
}

void EventSystem::HandleRelease(PointerEventData& data, GameObject* hit) {
    if (auto* p = data.pointerPress.get())
        ExecuteOn<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A click needs the release to resolve to the very object that owns the press. Sliding off and
    // back on still counts, as long as no drag has begun.
    GameObject* clickTarget = GetEventHandler<IPointerClickHandler>(hit);
    if (data.eligibleForClick && clickTarget && data.pointerPress.get() == clickTarget) {
        ++data.clickCount;
        ExecuteOn<IPointerClickHandler>(clickTarget,
                                        [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (data.dragging)
        if (auto* d = data.pointerDrag.get())
            ExecuteOn<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    // pointerEnter is left alone, since the mouse goes on hovering after a release.
    data.pointerPress.reset();
    data.pointerDrag.reset();
    data.rawPointerPress.reset();
    data.dragging = false;
    data.eligibleForClick = false;
}

void EventSystem::HandleDrag(PointerEventData& data) {
    GameObject* drag = data.pointerDrag.get();
    if (!drag) return;
    if (!data.dragging) {
        // The distance is measured from the press point, not from the last frame. At a threshold
        // of 10, a move of (6, 8) starts the drag and (6, 7) does not.
        if ((data.position - data.pressPosition).Magnitude() < pixelDragThreshold) return;
        data.dragging = true;
        ExecuteOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        // A drag that starts on something else's press cancels that press's click.
        if (auto* p = data.pointerPress.get(); p && p != drag) {
            ExecuteOn<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
            data.pointerPress.reset();
        }
        // Also covers a press and a drag owned by the same object: once dragged, it gets no click
        // at release.
        data.eligibleForClick = false;
    }
    // Runs in the frame the drag begins too, with that frame's delta only. The drag object is read
    // again because OnBeginDrag may have destroyed it.
    if (data.delta.x != 0 || data.delta.y != 0)
        if (auto* d = data.pointerDrag.get())
            ExecuteOn<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::ProcessPointer(PointerState& state, Vector2 position, bool pressed,
                                 bool released) {
    PointerEventData& data = state.data;
    data.delta = state.down || pressed ? position - data.position : Vector2{};
    // The stored position may be from long before the press, or the zero of a new state, so the
    // press frame counts as no movement.
    if (pressed) data.delta = {};
    data.position = position;
    Graphic* top = RaycastTopmost(position);
    GameObject* hit = top ? top->gameObject() : nullptr;
    // Hover handlers may destroy the hit object; press and release read it again through this
    // reference.
    Ref<GameObject> hitRef(hit);
    HandleEnterExit(data, hit);
    if (pressed) {
        HandlePress(data, hitRef.get());
        state.down = true;
    }
    if (state.down && !pressed) HandleDrag(data);
    // A press and a release in the same frame both run, so a very quick tap still clicks.
    if (released && state.down) {
        HandleRelease(data, hitRef.get());
        state.down = false;
    }
}

void EventSystem::Process() {
    if (!isActiveAndEnabled()) return;
    Input& in = world().input();
    // While any touch exists the mouse is not processed at all.
    if (in.touchCount() > 0) {
        for (int i = 0; i < in.touchCount(); ++i) {
            Touch t = in.GetTouch(i);
            bool began = t.phase == TouchPhase::Began;
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            PointerState& s = StateFor(t.fingerId);
            ProcessPointer(s, t.position, began, ended);
            // A lifted finger is nowhere: it leaves what it was over, and its state goes.
            if (ended) {
                // The exit must come before the erase, which removes the record of what the finger
                // was over and ends the life of s.
                HandleEnterExit(s.data, nullptr);
                int id = t.fingerId;
                std::erase_if(pointers_,
                              [id](const PointerState& p) { return p.data.pointerId == id; });
            }
        }
    } else {
        bool down = in.GetMouseButtonDown(0), up = in.GetMouseButtonUp(0);
        PointerState& s = StateFor(MOUSE_POINTER);
        ProcessPointer(s, in.mousePosition(), down, up);
    }
    // Runs after the pointers, so a field focused by this frame's press gets its first update in
    // the same frame. A focused object that is no longer active loses the focus instead.
    if (auto* sel = selected_.get()) {
        if (!sel->activeInHierarchy())
            SetSelectedGameObject(nullptr);
        else
            ExecuteOn<IUpdateSelectedHandler>(
                sel, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
    }
    // A focused input field takes Return itself (above); otherwise it presses the button
    // pressed last, while that is still on screen.
    if (in.GetButtonDown("Submit") && !selected_) {
        GameObject* target = submitTarget_.get();
        if (target && target->activeInHierarchy())
            ExecuteOn<ISubmitHandler>(target, [](ISubmitHandler& h) { h.OnSubmit(); });
    }
}

void EventSystem::OnDisable() {
    // The exits go out while the states still know what each pointer was over; clearing first
    // would leave those enters without their exit.
    for (auto& p : pointers_) HandleEnterExit(p.data, nullptr);
    pointers_.clear();
    SetSelectedGameObject(nullptr);
}

}  // namespace engine::ui
