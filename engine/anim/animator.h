#pragma once
// Animator: plays the states of a controller on its object. Controllers (states, transitions,
// parameter defaults) are shared data; each Animator keeps its own parameters and play head.
//
// Time: the animator advances in the world's Animate phase by scaled game time times
// `speed`, times the "Speed" float parameter when the controller declares one, times the
// state's own speed. Normalized time is 0 at a state's start and 1 at its end; it keeps
// growing while a looping state repeats (2.5 = halfway through the third pass) and is held
// between 0 and 1 by a state that does not loop. A disabled animator's time stands still.
//
// Timeline events fire once each time the play head crosses them (forwards or backwards),
// including every pass a large step crosses in a looping state, and call
// Component::OnAnimationEvent(hook) on every component of the animator's object.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/core/component.h"
#include "engine/core/phase_registry.h"

namespace engine {

class GameObject;
class World;

struct AnimationEvent {
    float normalizedTime = 0;
    std::string hook;
};

// A float curve over a state's normalized time (0..1 of one pass) handed to `apply` every
// frame the state plays: fades, drops and scales.
struct AnimatorCurve {
    AnimationCurve curve;
    std::function<void(GameObject&, float)> apply;
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds of one pass at speed 1
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEvent> events;
    std::vector<AnimatorCurve> curves;

    AnimatorState& AddEvent(float normalizedTime, std::string hook) {
        events.push_back({normalizedTime, std::move(hook)});
        return *this;
    }
    AnimatorState& AddCurve(AnimationCurve curve, std::function<void(GameObject&, float)> apply) {
        curves.push_back({std::move(curve), std::move(apply)});
        return *this;
    }
};

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

// From `from` (empty: from any state) to `to` when every condition holds and, with
// hasExitTime, once the source has played to `exitTime` (normalized). Transitions are instant.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    bool canTransitionToSelf = false;

    AnimatorTransition& When(AnimatorConditionMode mode, std::string parameter,
                             float threshold = 0) {
        conditions.push_back({mode, std::move(parameter), threshold});
        return *this;
    }
    AnimatorTransition& ExitTime(float t) {
        hasExitTime = true;
        exitTime = t;
        return *this;
    }
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // tried in order; the first that holds wins
    std::vector<AnimatorControllerParameter> parameters;
    std::string defaultState;  // the first state when empty

    AnimatorState& AddState(std::string stateName, float length = 1, bool loop = false);
    AnimatorTransition& AddTransition(std::string from, std::string to);
    AnimatorTransition& AddAnyStateTransition(std::string to) {
        return AddTransition("", std::move(to));
    }
    void AddParameter(std::string paramName, AnimatorControllerParameterType type);
    void AddFloat(std::string paramName, float value);
    void AddInt(std::string paramName, int value);
    void AddBool(std::string paramName, bool value);
    void AddTrigger(std::string paramName) {
        AddParameter(std::move(paramName), AnimatorControllerParameterType::Trigger);
    }

    const AnimatorState* FindState(const std::string& stateName) const;
    const AnimatorControllerParameter* FindParameter(const std::string& paramName) const;
};

// Animators refer to a controller's states by position: add states, do not remove or reorder
// them while animators use the controller.
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;  // seconds of one pass
    bool loop = false;
    float speed = 1;  // the state's own speed
    bool IsName(const std::string& n) const { return n == name; }
};

class Animator : public Component {
public:
    // Play's default: restart a state that is not playing, keep the time of one that is.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    float speed = 1;

    Animator() = default;
    explicit Animator(AnimatorControllerPtr controller) { SetController(std::move(controller)); }

    // Resets parameters to the controller's defaults and enters its default state.
    void SetController(AnimatorControllerPtr controller);
    // The same with the current controller. Switching the animator or its object off and on
    // keeps state, time and parameters; this starts over.
    void Rebind() { SetController(controller_); }
    const AnimatorControllerPtr& controller() const { return controller_; }

    void SetFloat(const std::string& name, float value);
    void SetInteger(const std::string& name, int value);
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // Jumps to a state (layer 0 only); false and a warning when the state is unknown.
    bool Play(const std::string& stateName, int layer = 0, float normalizedTime = kKeepTime);
    bool HasState(const std::string& stateName) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    const AnimatorState* currentState() const {
        return controller_ && stateIndex_ >= 0 &&
                       stateIndex_ < static_cast<int>(controller_->states.size())
                   ? &controller_->states[stateIndex_]
                   : nullptr;
    }

    // The playback factor this frame: speed × "Speed" parameter (when declared) × state speed.
    float EffectiveSpeed() const;

    // Advances by `dt` seconds of game time now (the world's Animate phase calls this).
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;
    ~Animator() override;

private:
    struct Value {
        AnimatorControllerParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    void EnterState(const AnimatorState* state, float normalizedTime);
    // False when a handler ended the step (state change, animator off).
    bool FireEvents(double from, double to, bool includeStart, uint64_t gen);
    void ApplyCurves();
    bool ConditionHolds(const AnimatorCondition& c) const;
    const AnimatorTransition* ChooseTransition(bool exitTimeOnly) const;
    bool TakeTransition(bool exitTimeOnly);
    Value* FindValue(const std::string& name, AnimatorControllerParameterType type, const char* op);
    const Value* FindValue(const std::string& name) const;

    AnimatorControllerPtr controller_;
    std::map<std::string, Value> values_;
    int stateIndex_ = -1;      // in the controller's states
    double time_ = 0;          // normalized, unbounded for loops
    bool freshStart_ = false;  // events at the entry time fire on the next advance
    uint64_t generation_ = 0;  // counts state entries
    bool registered_ = false;
    struct EventHit {
        double at;
        const AnimationEvent* ev;
    };
    std::vector<EventHit> scratch_;
};

// The world's animators, advanced in the Animate phase. Installed by the first animator.
class AnimatorSystem : public PhaseRegistry<Animator> {
public:
    explicit AnimatorSystem(World& world);
    static AnimatorSystem& Install(World& world);
    static AnimatorSystem* Of(const World& world);
};

}  // namespace engine
