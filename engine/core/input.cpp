#include "engine/core/input.h"

namespace engine {

void Input::SetKey(const std::string& key, bool down) {
    if (down) rawKeys_.insert(key);
    else rawKeys_.erase(key);
}

void Input::SetTouch(int fingerId, Vector2 position, bool down) {
    if (down) rawTouches_[fingerId] = position;
    else rawTouches_.erase(fingerId);
}

void Input::Latch() {
    previousPointer_ = pointer_;
    pointer_ = rawPointer_;
    previousButtons_ = buttons_;
    buttons_ = rawButtons_;
    previousKeys_ = keys_;
    keys_ = rawKeys_;
    text_ = std::move(rawText_);
    rawText_.clear();

    // Touches: began / moved / stationary for held fingers, one frame of ended for lifted ones.
    std::vector<Touch> next;
    for (auto& [id, pos] : rawTouches_) {
        Touch t{id, pos, {}, TouchPhase::Began};
        if (auto it = previousTouches_.find(id); it != previousTouches_.end()) {
            t.deltaPosition = pos - it->second;
            t.phase = t.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        next.push_back(t);
    }
    for (auto& [id, pos] : previousTouches_)
        if (!rawTouches_.count(id)) next.push_back({id, pos, {}, TouchPhase::Ended});
    if (!multiTouchEnabled && next.size() > 1) next.resize(1);
    touches_ = std::move(next);
    previousTouches_ = rawTouches_;
}

bool Input::GetMouseButton(int b) const {
    auto it = buttons_.find(b);
    return it != buttons_.end() && it->second;
}
bool Input::GetMouseButtonDown(int b) const {
    auto prev = previousButtons_.find(b);
    return GetMouseButton(b) && !(prev != previousButtons_.end() && prev->second);
}
bool Input::GetMouseButtonUp(int b) const {
    auto prev = previousButtons_.find(b);
    return !GetMouseButton(b) && prev != previousButtons_.end() && prev->second;
}
bool Input::GetKey(const std::string& k) const { return keys_.count(k) > 0; }
bool Input::GetKeyDown(const std::string& k) const { return keys_.count(k) && !previousKeys_.count(k); }
bool Input::GetKeyUp(const std::string& k) const { return !keys_.count(k) && previousKeys_.count(k); }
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
        if (k == "mouse0" ? GetMouseButtonDown(0) : k == "mouse1" ? GetMouseButtonDown(1) : GetKeyDown(k))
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
    if (name == "Horizontal") v = (GetKey("right") ? 1.f : 0.f) - (GetKey("left") ? 1.f : 0.f);
    if (name == "Vertical") v = (GetKey("up") ? 1.f : 0.f) - (GetKey("down") ? 1.f : 0.f);
    return v;
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return {};
    return touches_[index];
}

}  // namespace engine
