#include "engine/particles/particle_system.h"

namespace engine {

void ParticleSystem::Play(bool) {}
void ParticleSystem::Stop(bool, ParticleSystemStopBehavior) {}
void ParticleSystem::Pause(bool) {}
void ParticleSystem::Clear(bool) {}
void ParticleSystem::Emit(int) {}
void ParticleSystem::Emit(const EmitParams&, int) {}
void ParticleSystem::Simulate(float, bool, bool) {}
bool ParticleSystem::IsAlive(bool) const { return false; }
int ParticleSystem::GetTrail(int, std::span<TrailPointSample>) const { return 0; }
Vector3 ParticleSystem::ParticleWorldPosition(const Particle& p) const { return p.position; }
Color ParticleSystem::CurrentColor(const Particle& p) const { return p.startColor; }
float ParticleSystem::CurrentSize(const Particle& p) const { return p.startSize; }
bool ParticleSystem::HasTrail(const Particle&) const { return false; }
float ParticleSystem::TrailLifetime(const Particle&) const { return 0; }
ParticleSystemRenderer* ParticleSystem::renderer() const { return nullptr; }
void ParticleSystem::Step(float) {}
void ParticleSystem::Awake() {}
void ParticleSystem::OnEnable() {}
void ParticleSystem::OnDisable() {}
ParticleSystem::~ParticleSystem() = default;

void ParticleSystemRenderer::Render(Painter&, const Camera&) {}

ParticleSystemManager::ParticleSystemManager(World& world) : world_(world) {}
ParticleSystemManager::~ParticleSystemManager() = default;
ParticleSystemManager& ParticleSystemManager::Install(World&) { static ParticleSystemManager* m; return *m; }
ParticleSystemManager* ParticleSystemManager::Of(const World&) { return nullptr; }
void ParticleSystemManager::Add(ParticleSystem*) {}
void ParticleSystemManager::Remove(ParticleSystem*) {}
void ParticleSystemManager::Step(float) {}
int ParticleSystemManager::Count() const { return 0; }

}  // namespace engine
