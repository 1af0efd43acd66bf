#pragma once
// Pointer, touch and key input for one world. A window backend or a test writes raw input
// (Set*); the world latches it once per frame so down/up edges last exactly one frame.
//
// Raw input is a queue of events in the order they came. A latch applies them in order and
// stops before an event that would undo a change it already made this frame (a release right
// after its press), which then waits for the next frame: a click whose press and release
// arrive between two frames is a down frame and an up frame, never lost.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // --- raw state, written by the backend or a test between frames ---
    void SetPointerPosition(Vector2 screenPixels);
    void SetMouseButton(int button, bool down);
    void SetKey(const std::string& key, bool down);
    void SetTouch(int fingerId, Vector2 position, bool down);
    void ClearTouches();
    // Text typed (UTF-8), for focused input fields.
    void AddTextInput(const std::string& utf8);
    // Input-method composition in progress (shown but not yet committed).
    void SetComposition(const std::string& utf8);

    // --- latched state, read by the game during the frame ---
    Vector2 mousePosition() const { return pointer_; }
    Vector2 mouseDelta() const { return pointer_ - previousPointer_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetKey(const std::string& key) const;
    bool GetKeyDown(const std::string& key) const;
    bool GetKeyUp(const std::string& key) const;
    bool anyKey() const;
    bool anyKeyDown() const;
    // "Fire1" is the primary button or Left Ctrl; "Jump" is Space.
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    // "Mouse X" / "Mouse Y": pointer movement this frame in pixels times axisSensitivity.
    float GetAxis(const std::string& name) const;
    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch GetTouch(int index) const;
    const std::string& inputString() const { return text_; }
    const std::string& compositionString() const { return composition_; }

    bool multiTouchEnabled = true;
    float axisSensitivity = 0.1f;

    // Called by the world at the start of each frame.
    void Latch();

    // Events beyond this many wait no longer: the rest of the queue is applied at once.
    static constexpr size_t MAX_QUEUED_EVENTS = 4096;

private:
    struct RawEvent {
        enum class Kind { Pointer, Button, Key, Touch, ClearTouches, Text, Composition } kind;
        Vector2 position{};
        int id = 0;
        bool down = false;
        std::string text{};
    };
    // What an event changes, for the once-per-frame rule ("b0", "kreturn", "t3"); empty when
    // it changes no pressed state.
    std::string ControlOf(const RawEvent& e) const;
    void Apply(const RawEvent& e);
    std::vector<std::string> ButtonKeys(const std::string& name) const;

    std::deque<RawEvent> queue_;
    Vector2 rawPointer_, pointer_, previousPointer_;
    std::map<int, bool> rawButtons_, buttons_, previousButtons_;
    std::set<std::string> rawKeys_, keys_, previousKeys_;
    std::map<int, Vector2> rawTouches_;
    std::vector<Touch> touches_;
    std::map<int, Vector2> previousTouches_;
    std::string rawText_, text_, composition_;
};

}  // namespace engine
