/*
 * Plays a controller's states on one object: Advance first takes at most one transition, then
 * moves the normalized play head, fires the timeline events it crossed, applies the state's curves
 * and lets exit-time transitions act on the new time. Setters only write into values_, which
 * transition conditions and the speed factor read later. Every state entry goes through
 * EnterState, which raises generation_; that is how a running step notices that an event handler
 * changed the state beneath it. AnimatorSystem holds the enabled animators and drives Advance in
 * the Animate phase.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// A large step in a fast looping state could cross events many thousand times; a frame calls
// at most this many.
constexpr int kMaxEventsPerAdvance = 4096;

// Runs an event handler or curve callback and turns whatever it throws into a log entry, so one
// failing callback does not keep the others from running.
template <class F>
void Guard(const std::string& what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(what + " failed: " + e.what());
    } catch (...) {
        Log::Error(what + " failed");
    }
}

}  // namespace

// ---------------------------------------------------------------- controller

AnimatorState& AnimatorController::AddState(std::string n, float length, bool loop) {
    AnimatorState s;
    s.name = std::move(n);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    // The reference points into the vector and can dangle after the next AddState, so finish the
    // chained AddEvent and AddCurve calls first.
    return states.back();
}

AnimatorTransition& AnimatorController::AddTransition(std::string from, std::string to) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    transitions.push_back(std::move(t));
    return transitions.back();
}

void AnimatorController::AddParameter(std::string n, AnimatorControllerParameterType type) {
    AnimatorControllerParameter p;
    p.name = std::move(n);
    p.type = type;
    parameters.push_back(std::move(p));
}

void AnimatorController::AddFloat(std::string n, float v) {
    AddParameter(std::move(n), AnimatorControllerParameterType::Float);
    parameters.back().defaultFloat = v;
}

void AnimatorController::AddInt(std::string n, int v) {
    AddParameter(std::move(n), AnimatorControllerParameterType::Int);
    parameters.back().defaultInt = v;
}

void AnimatorController::AddBool(std::string n, bool v) {
    AddParameter(std::move(n), AnimatorControllerParameterType::Bool);
    parameters.back().defaultBool = v;
}

const AnimatorState* AnimatorController::FindState(const std::string& n) const {
    for (auto& s : states)
        if (s.name == n) return &s;
    return nullptr;
}

const AnimatorControllerParameter* AnimatorController::FindParameter(const std::string& n) const {
    for (auto& p : parameters)
        if (p.name == n) return &p;
    return nullptr;
}

// ---------------------------------------------------------------- parameters

void Animator::SetController(AnimatorControllerPtr c) {
    controller_ = std::move(c);
    values_.clear();
    stateIndex_ = -1;
    time_ = 0;
    if (!controller_) return;
    for (auto& p : controller_->parameters) {
        Value v{p.type};
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.type == AnimatorControllerParameterType::Trigger ? false : p.defaultBool;
        values_[p.name] = v;
    }
    // An empty default name picks the first state. A name that matches none gives null, which
    // leaves the animator without a current state, and Advance then does nothing.
    const AnimatorState* first =
        controller_->defaultState.empty()
            ? (controller_->states.empty() ? nullptr : &controller_->states[0])
            : controller_->FindState(controller_->defaultState);
    EnterState(first, 0);
}

// The type is not checked, which lets the setters convert; only an unknown name fails, with a
// warning and null.
Animator::Value* Animator::FindValue(const std::string& n, AnimatorControllerParameterType,
                                     const char* op) {
    auto it = values_.find(n);
    if (it == values_.end()) {
        Log::Warning(std::string("Animator '") + (gameObject() ? name() : std::string()) +
                     "': " + op + " of parameter '" + n + "' that does not exist");
        return nullptr;
    }
    return &it->second;
}

const Animator::Value* Animator::FindValue(const std::string& n) const {
    auto it = values_.find(n);
    return it == values_.end() ? nullptr : &it->second;
}

// A value set through another type's setter is converted, as a number would be.
void Animator::SetFloat(const std::string& n, float value) {
    if (auto* v = FindValue(n, AnimatorControllerParameterType::Float, "SetFloat")) {
        // All three forms are written so that getters and conditions of another type see the value
        // too: 0.5 is stored as 0.5, 0 and true.
        v->f = value;
        v->i = static_cast<int>(value);
        v->b = value != 0;
    }
}

void Animator::SetInteger(const std::string& n, int value) {
    if (auto* v = FindValue(n, AnimatorControllerParameterType::Int, "SetInteger")) {
        v->i = value;
        v->f = static_cast<float>(value);
        v->b = value != 0;
    }
}

void Animator::SetBool(const std::string& n, bool value) {
    if (auto* v = FindValue(n, AnimatorControllerParameterType::Bool, "SetBool")) {
        v->b = value;
        v->i = value ? 1 : 0;
        v->f = value ? 1.0f : 0.0f;
    }
}

void Animator::SetTrigger(const std::string& n) {
    SetBool(n, true);
}
void Animator::ResetTrigger(const std::string& n) {
    SetBool(n, false);
}

float Animator::GetFloat(const std::string& n) const {
    auto* v = FindValue(n);
    return v ? v->f : 0.0f;
}
int Animator::GetInteger(const std::string& n) const {
    auto* v = FindValue(n);
    return v ? v->i : 0;
}
bool Animator::GetBool(const std::string& n) const {
    auto* v = FindValue(n);
    return v ? v->b : false;
}
bool Animator::HasParameter(const std::string& n) const {
    return values_.count(n) > 0;
}

// ---------------------------------------------------------------- playing

bool Animator::HasState(const std::string& n) const {
    return controller_ && controller_->FindState(n) != nullptr;
}

bool Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    const AnimatorState* s = controller_ ? controller_->FindState(stateName) : nullptr;
    if (!s || layer != 0) {
        Log::Warning(std::string("Animator '") + (gameObject() ? name() : std::string()) +
                     "': no state '" + stateName + "' on layer " + std::to_string(layer));
        return false;
    }
    // The default time means carry on: a state already playing is left alone, so its entry events
    // do not fire again and generation_ stays put. Another state starts at 0.
    if (std::isinf(normalizedTime) && normalizedTime < 0) {
        if (s == currentState()) return true;
        normalizedTime = 0;
    }
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    EnterState(s, normalizedTime);
    return true;
}

void Animator::EnterState(const AnimatorState* state, float normalizedTime) {
    stateIndex_ = -1;
    // Matched by address, so the state must belong to the current controller; null leaves the
    // index at -1.
    if (state && controller_)
        for (size_t i = 0; i < controller_->states.size(); ++i)
            if (&controller_->states[i] == state) stateIndex_ = static_cast<int>(i);
    state = currentState();
    double t = normalizedTime;
    // A state that does not loop stays within 0 to 1, while a looping one keeps its whole passes
    // and only wraps negatives: -0.25 becomes 0.75 and 2.5 stays.
    if (state && !state->loop) t = std::clamp(t, 0.0, 1.0);
    if (t < 0) t -= std::floor(t);
    time_ = t;
    freshStart_ = true;
    ++generation_;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (!currentState()) return info;
    info.name = currentState()->name;
    info.normalizedTime = static_cast<float>(time_);
    info.length = currentState()->length;
    info.loop = currentState()->loop;
    info.speed = currentState()->speed;
    return info;
}

float Animator::EffectiveSpeed() const {
    float s = speed;
    // A parameter named Speed counts only when declared as a float. Animator speed 2, parameter
    // 0.5 and state speed 3 give 3; a negative product plays backwards.
    if (auto* v = FindValue("Speed"); v && v->type == AnimatorControllerParameterType::Float)
        s *= v->f;
    if (currentState()) s *= currentState()->speed;
    return s;
}

bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    auto* v = FindValue(c.parameter);
    // An undeclared parameter fails every mode, IfNot included.
    if (!v) return false;
    float x = v->type == AnimatorControllerParameterType::Int ? static_cast<float>(v->i) : v->f;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v->b;
        case AnimatorConditionMode::IfNot:
            return !v->b;
        case AnimatorConditionMode::Greater:
            return x > c.threshold;
        case AnimatorConditionMode::Less:
            return x < c.threshold;
        case AnimatorConditionMode::Equals:
            return x == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return x != c.threshold;
    }
    return false;
}

// Returns the first transition in list order that passes each test; from-any entries get no
// priority beyond their place in the list. With exitTimeOnly, entries without an exit time are
// passed over, since Advance already tried them before moving the head.
const AnimatorTransition* Animator::ChooseTransition(bool exitTimeOnly) const {
    if (!controller_ || !currentState()) return nullptr;
    for (auto& t : controller_->transitions) {
        bool fromAny = t.from.empty();
        if (!fromAny && t.from != currentState()->name) continue;
        if (exitTimeOnly && !t.hasExitTime) continue;
        const AnimatorState* target = controller_->FindState(t.to);
        if (!target) continue;
        if (target == currentState() && !t.canTransitionToSelf) continue;
        // time_ counts whole passes, so in a loop an exit time of 0.75 also holds at 1.2, when the
        // second pass has just begun.
        if (t.hasExitTime && time_ < t.exitTime) continue;
        bool ok = true;
        for (auto& c : t.conditions)
            if (!ConditionHolds(c)) {
                ok = false;
                break;
            }
        if (ok) return &t;
    }
    return nullptr;
}

bool Animator::TakeTransition(bool exitTimeOnly) {
    const AnimatorTransition* t = ChooseTransition(exitTimeOnly);
    if (!t) return false;
    // Triggers are used up by the transition that consumes them.
    for (auto& c : t->conditions)
        if (auto it = values_.find(c.parameter);
            it != values_.end() && it->second.type == AnimatorControllerParameterType::Trigger)
            it->second.b = false;
    EnterState(controller_->FindState(t->to), 0);
    return true;
}

// Conditions are tested before the head moves, so a parameter set since the last step acts now and
// this step's time goes to the new state. The exit-time test comes last and sees the new time; a
// state entered there fires its events and applies its curves from the next step on.
void Animator::Advance(float dt) {
    if (!controller_ || !currentState()) return;
    TakeTransition(false);

    float factor = EffectiveSpeed();
    double delta = 0;
    // Seconds become passes: 0.5 seconds in a state of length 2 at factor 1 move the head by 0.25.
    // A looping state of length 0 never moves.
    if (currentState()->length > 0)
        delta = static_cast<double>(dt) * factor / currentState()->length;
    else if (!currentState()->loop && factor != 0)
        delta = factor > 0 ? 1.0 : -1.0;  // an empty state ends at once
    double from = time_, to = time_ + delta;
    if (!currentState()->loop) to = std::clamp(to, 0.0, 1.0);
    bool includeStart = freshStart_;
    freshStart_ = false;
    // Stored before the events fire, so a handler asking for the state info sees the end of the
    // step.
    time_ = to;
    uint64_t gen = generation_;
    if (FireEvents(from, to, includeStart, gen) && gen == generation_) {
        // Wrapping waits until the events have fired, because they need the unbroken range: a step
        // from 0.1 to -0.2 crosses 0 and only then becomes 0.8.
        if (time_ < 0) time_ -= std::floor(time_);  // a looping state played backwards wraps
        ApplyCurves();
        TakeTransition(true);
    }
}

bool Animator::FireEvents(double from, double to, bool includeStart, uint64_t gen) {
    if (currentState()->events.empty() || !gameObject()) return true;
    bool forward = to >= from;
    double lo = std::min(from, to), hi = std::max(from, to);
    // At zero speed the head crosses nothing, yet a freshly entered state still fires an event at
    // its entry time.
    if (!includeStart && lo == hi) return true;
    // Every pass k of the state the step touches: an event at e sits at k + e.
    long long firstPass = currentState()->loop ? static_cast<long long>(std::floor(lo)) - 1 : 0;
    // A looping step from 1.75 to 3.25 tries passes 0 to 3. An event at 0.5 then sits at 0.5, 1.5,
    // 2.5 and 3.5, and only 2.5 lies inside the step.
    long long lastPass = currentState()->loop ? static_cast<long long>(std::floor(hi)) : 0;
    using Hit = EventHit;
    std::vector<Hit>& hits = scratch_;
    hits.clear();
    for (long long k = firstPass;
         k <= lastPass && static_cast<int>(hits.size()) < kMaxEventsPerAdvance; ++k)
        for (auto& e : currentState()->events) {
            double at = static_cast<double>(k) + e.normalizedTime;
            // The crossing excludes where the head was, unless the state just began there.
            bool inside = forward ? ((at > from || (includeStart && at == from)) && at <= to)
                                  : ((at < from || (includeStart && at == from)) && at >= to);
            if (inside) hits.push_back({at, &e});
        }
    // Events may be listed out of time order, and a backward step meets them in descending order.
    // The sort is stable, so events of one pass that share a moment keep their list order.
    std::stable_sort(hits.begin(), hits.end(), [forward](const Hit& a, const Hit& b) {
        return forward ? a.at < b.at : a.at > b.at;
    });
    if (static_cast<int>(hits.size()) > kMaxEventsPerAdvance) hits.resize(kMaxEventsPerAdvance);
    std::vector<Hit> local(hits.begin(), hits.end());  // handlers may advance other animators
    GameObject* go = gameObject();
    for (auto& h : local) {
        // Copied, so the name outlives a handler that swaps the controller and releases the event.
        std::string hook = h.ev->hook;
        // Indexed, with the size read anew each time, because a handler may add components and
        // that could invalidate iterators.
        for (size_t i = 0; i < go->components().size(); ++i) {
            Component* c = go->components()[i].get();
            if (!c || c->IsDestroyRequested()) continue;
            Guard("Animation event '" + hook + "'", [&] { c->OnAnimationEvent(hook); });
        }
        // A handler that switched the animator off, left the object or changed the state
        // ends this step's events.
        if (gen != generation_ || !isActiveAndEnabled() || IsDestroyRequested()) return false;
    }
    return true;
}

void Animator::ApplyCurves() {
    if (currentState()->curves.empty() || !gameObject()) return;
    // Curves cover a single pass, so a looping state at 2.25 is read at 0.25.
    float pass = static_cast<float>(currentState()->loop ? time_ - std::floor(time_) : time_);
    if (currentState()->loop && time_ > 0 && pass == 0)
        pass = 1;  // a whole number of passes: the end
    for (auto& c : currentState()->curves)
        if (c.apply) {
            float v = c.curve.Evaluate(pass);
            Guard("Animation curve of '" + currentState()->name + "'",
                  [&] { c.apply(*gameObject(), v); });
        }
}

// ---------------------------------------------------------------- system

void Animator::OnEnable() {
    AnimatorSystem::Install(world()).Add(this);
    registered_ = true;
}

void Animator::OnDisable() {
    if (registered_)
        if (auto* s = AnimatorSystem::Of(world())) s->Remove(this);
    registered_ = false;
}

Animator::~Animator() {
    // OnDisable clears the flag, so only an animator destroyed while still registered has to leave
    // here; otherwise the system could keep a pointer to a destroyed object.
    if (registered_ && gameObject())
        if (auto* s = AnimatorSystem::Of(world())) s->Remove(this);
}

AnimatorSystem::AnimatorSystem(World& world)
    : PhaseRegistry(world, Phase::Animate, [](Animator& a, float dt) { a.Advance(dt); }) {}

AnimatorSystem& AnimatorSystem::Install(World& world) {
    if (auto* existing = world.GetService<AnimatorSystem>()) return *existing;
    return world.EmplaceService<AnimatorSystem>(world);
}

AnimatorSystem* AnimatorSystem::Of(const World& world) {
    return world.GetService<AnimatorSystem>();
}

}  // namespace engine
