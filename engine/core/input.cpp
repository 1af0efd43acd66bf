/*
 * Turns raw input events into a snapshot that stays the same for a whole frame. The setters only
 * queue events. Latch applies them in order to the raw state, then moves the current state to the
 * previous one and the raw state to the current one. The getters compare current with previous to
 * find presses and releases, so Latch has to run once per frame before they are read. Events it
 * holds back stay queued for the next frame, so a quick tap is not lost.
 */
#include "engine/core/input.h"

#include <string>

namespace engine {

namespace {

// True when `control` was changed already this frame; lifting every finger ("t*") counts as a
// change of each finger.
bool ChangesAgain(const std::set<std::string>& changed, const std::string& control) {
    if (changed.count(control)) return true;
    // Reading the first letter needs a non-empty name; Latch asks only for events that change
    // something.
    if (control[0] != 't') return false;
    if (changed.count("t*")) return true;
    if (control != "t*") return false;
    for (const std::string& c : changed)
        if (c[0] == 't') return true;
    return false;
}

// True when a button or finger changed already this frame.
bool Pressed(const std::set<std::string>& changed) {
    // Key changes, marked 'k', do not count: the pointer may still move in a frame where a key
    // went down.
    for (const std::string& c : changed)
        if (c[0] == 'b' || c[0] == 't') return true;
    return false;
}

}  // namespace

void Input::SetPointerPosition(Vector2 screenPixels) {
    queue_.push_back({RawEvent::Kind::Pointer, screenPixels});
}
void Input::SetMouseButton(int button, bool down) {
    queue_.push_back({RawEvent::Kind::Button, {}, button, down});
}
void Input::SetKey(const std::string& key, bool down) {
    queue_.push_back({RawEvent::Kind::Key, {}, 0, down, key});
}
void Input::SetTouch(int fingerId, Vector2 position, bool down) {
    queue_.push_back({RawEvent::Kind::Touch, position, fingerId, down});
}
// Queued like the rest, so touches sent before it are applied first.
void Input::ClearTouches() {
    queue_.push_back({RawEvent::Kind::ClearTouches});
}
void Input::AddTextInput(const std::string& utf8) {
    queue_.push_back({RawEvent::Kind::Text, {}, 0, false, utf8});
}
void Input::SetComposition(const std::string& utf8) {
    queue_.push_back({RawEvent::Kind::Composition, {}, 0, false, utf8});
}

// Names the control an event would change: "b0" for a button, "k" plus the key, "t3" for a finger,
// "t*" for all fingers. Empty means nothing switches, as with a repeated key-down or a held finger
// that only moves.
std::string Input::ControlOf(const RawEvent& e) const {
    switch (e.kind) {
        case RawEvent::Kind::Button: {
            auto it = rawButtons_.find(e.id);
            // A button never seen before counts as up.
            const bool now = it != rawButtons_.end() && it->second;
            return now == e.down ? "" : "b" + std::to_string(e.id);
        }
        case RawEvent::Kind::Key:
            return (rawKeys_.count(e.text) > 0) == e.down ? "" : "k" + e.text;
        case RawEvent::Kind::Touch:
            return (rawTouches_.count(e.id) > 0) == e.down ? "" : "t" + std::to_string(e.id);
        case RawEvent::Kind::ClearTouches:
            return rawTouches_.empty() ? "" : "t*";
        default:
            return "";
    }
}

void Input::Apply(const RawEvent& e) {
    switch (e.kind) {
        case RawEvent::Kind::Pointer:
            rawPointer_ = e.position;
            break;
        case RawEvent::Kind::Button:
            rawButtons_[e.id] = e.down;
            break;
        case RawEvent::Kind::Key:
            if (e.down)
                rawKeys_.insert(e.text);
            else
                rawKeys_.erase(e.text);
            break;
        case RawEvent::Kind::Touch:
            // The same event starts a touch and moves it: for a held finger it overwrites the
            // position.
            if (e.down)
                rawTouches_[e.id] = e.position;
            else
                rawTouches_.erase(e.id);
            break;
        case RawEvent::Kind::ClearTouches:
            rawTouches_.clear();
            break;
        case RawEvent::Kind::Text:
            // Text adds up over the events of a frame, while a composition is replaced whole by
            // each event and stays until the next one.
            rawText_ += e.text;
            break;
        case RawEvent::Kind::Composition:
            composition_ = e.text;
            break;
    }
}

void Input::Latch() {
    // Apply events in order until one would change a control a second time this frame.
    std::set<std::string> changed;
    // Measured once, before the loop shortens the queue. Above the limit everything is applied in
    // one frame, so a backlog cannot keep growing, at the price of merging quick taps.
    const bool flood = queue_.size() > MAX_QUEUED_EVENTS;
    while (!queue_.empty()) {
        const RawEvent& e = queue_.front();
        std::string control = ControlOf(e);
        if (!control.empty()) {
            // Button 0 sent as down, up, down takes three frames: each Latch applies one change
            // and stops at the next.
            if (!flood && ChangesAgain(changed, control)) break;
            changed.insert(control);
        } else if (const bool moves =
                       e.kind == RawEvent::Kind::Pointer || e.kind == RawEvent::Kind::Touch;
                   moves && !flood && Pressed(changed)) {
            // The frame of a press shows where it was pressed; moves after it come next.
            break;
        }
        // The event is a reference into the queue, so it must be applied before it is popped.
        Apply(e);
        queue_.pop_front();
    }

    // Each previous value is saved before its current one is overwritten; the other way round, no
    // press or release would ever show.
    previousPointer_ = pointer_;
    pointer_ = rawPointer_;
    previousButtons_ = buttons_;
    buttons_ = rawButtons_;
    previousKeys_ = keys_;
    keys_ = rawKeys_;
    text_ = std::move(rawText_);
    // A moved-from string has unspecified content, so it is cleared to keep this frame's text out
    // of the next.
    rawText_.clear();

    // Touches: began / moved / stationary for held fingers, one frame of ended for lifted ones.
    std::vector<Touch> next;
    for (auto& [id, pos] : rawTouches_) {
        // A finger without a position from the last frame has just begun. Otherwise the delta is
        // the way since then: from (10, 5) to (13, 5) gives (3, 0) and Moved.
        Touch t{id, pos, {}, TouchPhase::Began};
        if (auto it = previousTouches_.find(id); it != previousTouches_.end()) {
            t.deltaPosition = pos - it->second;
            t.phase = t.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        next.push_back(t);
    }
    // A lifted finger is reported at its last latched position. It is gone from the raw touches
    // copied below, so it ends only once.
    for (auto& [id, pos] : previousTouches_)
        if (!rawTouches_.count(id)) next.push_back({id, pos, {}, TouchPhase::Ended});
    // Held fingers were added before lifted ones, so the one touch kept is a held one if there is
    // any.
    if (!multiTouchEnabled && next.size() > 1) next.resize(1);
    touches_ = std::move(next);
    // Takes all raw touches, not the shortened list, so phases stay right for fingers that were
    // left out.
    previousTouches_ = rawTouches_;
}

bool Input::GetMouseButton(int b) const {
    auto it = buttons_.find(b);
    return it != buttons_.end() && it->second;
}
bool Input::GetMouseButtonDown(int b) const {
    auto prev = previousButtons_.find(b);
    // A button with no earlier entry counts as having been up, so its first press is seen.
    return GetMouseButton(b) && !(prev != previousButtons_.end() && prev->second);
}
bool Input::GetMouseButtonUp(int b) const {
    auto prev = previousButtons_.find(b);
    return !GetMouseButton(b) && prev != previousButtons_.end() && prev->second;
}
bool Input::GetKey(const std::string& k) const {
    return keys_.count(k) > 0;
}
bool Input::GetKeyDown(const std::string& k) const {
    return keys_.count(k) && !previousKeys_.count(k);
}
bool Input::GetKeyUp(const std::string& k) const {
    return !keys_.count(k) && previousKeys_.count(k);
}
bool Input::anyKey() const {
    if (!keys_.empty() || !touches_.empty()) return true;
    for (auto& [b, down] : buttons_)
        if (down) return true;
    return false;
}
bool Input::anyKeyDown() const {
    for (auto& k : keys_)
        if (!previousKeys_.count(k)) return true;
    for (auto& [b, down] : buttons_)
        if (GetMouseButtonDown(b)) return true;
    return false;
}

// A name outside the table stands for itself, so GetButton("q") tests the key "q". The mouse
// entries are names that the callers turn into button numbers.
std::vector<std::string> Input::ButtonKeys(const std::string& name) const {
    if (name == "Fire1") return {"mouse0", "left ctrl"};
    if (name == "Fire2") return {"mouse1", "left alt"};
    if (name == "Jump") return {"space"};
    if (name == "Submit") return {"return", "enter"};
    if (name == "Cancel") return {"escape"};
    return {name};
}

bool Input::GetButton(const std::string& name) const {
    for (auto& k : ButtonKeys(name))
        if (k == "mouse0" ? GetMouseButton(0) : k == "mouse1" ? GetMouseButton(1) : GetKey(k))
            return true;
    return false;
}
bool Input::GetButtonDown(const std::string& name) const {
    for (auto& k : ButtonKeys(name))
        if (k == "mouse0"   ? GetMouseButtonDown(0)
            : k == "mouse1" ? GetMouseButtonDown(1)
                            : GetKeyDown(k))
            return true;
    return false;
}
bool Input::GetButtonUp(const std::string& name) const {
    for (auto& k : ButtonKeys(name))
        if (k == "mouse0" ? GetMouseButtonUp(0) : k == "mouse1" ? GetMouseButtonUp(1) : GetKeyUp(k))
            return true;
    return false;
}

float Input::GetAxis(const std::string& name) const {
    if (name == "Mouse X") return mouseDelta().x * axisSensitivity;
    if (name == "Mouse Y") return mouseDelta().y * axisSensitivity;
    float v = 0;
    // Opposite keys cancel out: the result is -1, 0 or 1, without smoothing. An unknown axis gives
    // 0.
    if (name == "Horizontal") v = (GetKey("right") ? 1.f : 0.f) - (GetKey("left") ? 1.f : 0.f);
    if (name == "Vertical") v = (GetKey("up") ? 1.f : 0.f) - (GetKey("down") ? 1.f : 0.f);
    return v;
}

Touch Input::GetTouch(int index) const {
    // An index out of range gives a default Touch instead of reading past the list.
    if (index < 0 || index >= touchCount()) return {};
    return touches_[index];
}

}  // namespace engine
