#include "engine/anim/animator.h"

namespace engine {

AnimatorState& AnimatorController::AddState(std::string n, float length, bool loop) {
    AnimatorState s;
    s.name = std::move(n);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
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
    parameters.push_back({std::move(n), type});
}
void AnimatorController::AddFloat(std::string n, float v) {
    parameters.push_back({std::move(n), AnimatorControllerParameterType::Float, v});
}
void AnimatorController::AddInt(std::string n, int v) {
    parameters.push_back({std::move(n), AnimatorControllerParameterType::Int, 0, v});
}
void AnimatorController::AddBool(std::string n, bool v) {
    parameters.push_back({std::move(n), AnimatorControllerParameterType::Bool, 0, 0, v});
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

void Animator::SetController(AnimatorControllerPtr c) { controller_ = std::move(c); }
void Animator::SetFloat(const std::string&, float) {}
void Animator::SetInteger(const std::string&, int) {}
void Animator::SetBool(const std::string&, bool) {}
void Animator::SetTrigger(const std::string&) {}
void Animator::ResetTrigger(const std::string&) {}
float Animator::GetFloat(const std::string&) const { return 0; }
int Animator::GetInteger(const std::string&) const { return 0; }
bool Animator::GetBool(const std::string&) const { return false; }
bool Animator::HasParameter(const std::string&) const { return false; }
bool Animator::Play(const std::string&, int, float) { return false; }
bool Animator::HasState(const std::string& n) const { return controller_ && controller_->FindState(n); }
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const { return {}; }
float Animator::EffectiveSpeed() const { return speed; }
void Animator::Advance(float) {}
void Animator::OnEnable() {}
void Animator::OnDisable() {}
Animator::~Animator() = default;

AnimatorSystem::AnimatorSystem(World& world) : world_(world) {}
AnimatorSystem::~AnimatorSystem() = default;
AnimatorSystem& AnimatorSystem::Install(World& world) { static AnimatorSystem* s; return *s; }
AnimatorSystem* AnimatorSystem::Of(const World&) { return nullptr; }
void AnimatorSystem::Add(Animator*) {}
void AnimatorSystem::Remove(Animator*) {}
void AnimatorSystem::Step(float) {}
int AnimatorSystem::Count() const { return 0; }

}  // namespace engine
