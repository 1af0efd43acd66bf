#pragma once
// ParticleSystem: a CPU particle emitter on its object. Simulated in the world's LateAnimate
// phase on scaled game time, deterministic for a given seed (each system draws its random
// numbers from its own generator, reseeded each time it starts playing: from `randomSeed` when
// set, else from the world's generator), and drawn by the ParticleSystemRenderer on the same
// object (added with the system) as additive glow sprites with trails.
//
// Play/Stop/Clear act on the child systems too unless asked not to. A system with playOnAwake
// starts at its first step after its object becomes active (so scene code can finish setting
// it up); deactivating the object clears it. Stop lets particles in flight finish their lives;
// isPlaying stays true until the last one is gone after a one-shot system ends, and turns
// false at once on Stop. Sub-emitters are other
// ParticleSystems (usually children, with emission off) that the parent makes emit from a
// particle's place when the particle is born or dies.

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/phase_registry.h"
#include "engine/particles/gradient.h"
#include "engine/render/blend_mode.h"
#include "engine/render/renderer.h"

namespace engine {

class World;
class ParticleSystem;
class ParticleSystemRenderer;
class Painter;

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
enum class ParticleSystemShapeType { Cone, Sphere, Hemisphere, Circle, Point };

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    float startLifetime = 1;
    float remainingLifetime = 1;
    float startSize = 1;
    Color startColor = Color::White();
    float rotation = 0;
    uint32_t randomSeed = 0;  // per-particle randomness (over-lifetime ranges, trail choice)
    float trailLifetime = 0;  // seconds a trail point lasts; 0: no trail
    // The particle's trail points are a ring in the system's pool.
    int trailHead = 0;   // next slot to write
    int trailCount = 0;  // points stored
    float age() const { return startLifetime - remainingLifetime; }
    float normalizedAge() const {
        return startLifetime > 0 ? std::clamp(age() / startLifetime, 0.0f, 1.0f) : 1.0f;
    }
};

struct TrailPointSample {
    Vector3 position;
    double time = 0;  // the system's simulation clock when sampled
};

struct ParticleBurst {
    float time = 0;
    MinMaxCurve count = 30;
    int cycleCount = 1;  // 0: repeat for as long as the system emits
    float repeatInterval = 0.01f;
    float probability = 1;
};

struct MainModule {
    float duration = 5;
    bool loop = true;
    MinMaxCurve startDelay = 0;
    MinMaxCurve startLifetime = 5;
    MinMaxCurve startSpeed = 5;
    MinMaxCurve startSize = 1;
    MinMaxCurve startRotation = 0;  // radians
    MinMaxGradient startColor = Color::White();
    MinMaxCurve gravityModifier = 0;  // times 9.81 units/s² down (−y)
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1;
    bool playOnAwake = true;
    int maxParticles = 1000;
    ParticleSystemStopBehavior stopAction = ParticleSystemStopBehavior::StopEmitting;
};

struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime = 10;  // evaluated over the system's normalized duration
    std::vector<ParticleBurst> bursts;
    void SetBursts(std::vector<ParticleBurst> b) { bursts = std::move(b); }
    int burstCount() const { return static_cast<int>(bursts.size()); }
};

struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25;  // cone half-angle, degrees
    float radius = 1;
    float radiusThickness = 1;  // 0: emit from the surface / rim only, 1: the whole volume
    float arc = 360;            // degrees, for circles and cones
    // Placement of the shape in the system's object; the cone and circle open along +z by
    // default, as in a 3D scene; set rotation (degrees) to turn them, e.g. (-90,0,0) for +y.
    Vector3 position;
    Vector3 rotation;
    float randomDirectionAmount = 0;
};

struct ColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color = Color::White();  // multiplies the start colour
};

struct SizeOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve size = 1;  // multiplies the start size
};

// Slows particles down: velocity loses `drag` per second (a fraction, 0..).
struct LimitVelocityOverLifetimeModule {
    bool enabled = false;
    float drag = 0;
};

// Smooth random drift added to the velocity.
struct NoiseModule {
    bool enabled = false;
    float strength = 1;
    float frequency = 0.5f;
    float scrollSpeed = 0;
};

struct TrailModule {
    bool enabled = false;
    float ratio = 1;           // share of particles that get a trail
    MinMaxCurve lifetime = 1;  // seconds a trail point lasts (× the particle's lifetime when
                               // lifetimeIsRelative)
    bool lifetimeIsRelative = false;
    float minVertexDistance = 0.05f;
    int maxPoints = 12;  // per particle
    MinMaxGradient colorOverLifetime = Color::White();
    MinMaxGradient colorOverTrail = Color::White();  // head (0) to tail (1)
    MinMaxCurve widthOverTrail = 1;
    bool inheritParticleColor = true;
    bool sizeAffectsWidth = true;
    bool dieWithParticles = true;  // trails always end with their particle
    float widthMultiplier = 1;
};

enum class ParticleSystemSubEmitterType { Birth, Death };
enum ParticleSystemSubEmitterProperties : int {
    InheritNothing = 0,
    InheritColor = 1,
    InheritSize = 2,
    InheritLifetime = 4,
    InheritVelocity = 8,  // not implemented beyond adding the parent's velocity
};

struct SubEmitter {
    Ref<ParticleSystem> system;
    ParticleSystemSubEmitterType type = ParticleSystemSubEmitterType::Death;
    int properties = InheritNothing;
    float emitProbability = 1;
    int emitCount = 0;  // 0: the sub-system's first burst count (or 1)
};

struct SubEmittersModule {
    bool enabled = false;
    std::vector<SubEmitter> emitters;
    void AddSubEmitter(ParticleSystem* system, ParticleSystemSubEmitterType type,
                       int properties = InheritNothing, float probability = 1, int count = 0) {
        emitters.push_back({Ref<ParticleSystem>(system), type, properties, probability, count});
        enabled = true;
    }
    int subEmittersCount() const { return static_cast<int>(emitters.size()); }
};

struct EmitParams {
    bool applyShapeToPosition = false;
    bool hasPosition = false;
    Vector3 position;  // simulation space
    bool hasVelocity = false;
    Vector3 velocity;
    bool hasColor = false;
    Color startColor;
    bool hasSize = false;
    float startSize = 1;
    bool hasLifetime = false;
    float startLifetime = 1;
};

class ParticleSystem : public Component {
public:
    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    LimitVelocityOverLifetimeModule limitVelocityOverLifetime;
    NoiseModule noise;
    TrailModule trails;
    SubEmittersModule subEmitters;
    // Fixed seed for repeatable pictures; 0: seeded from the world's generator on Play.
    uint32_t randomSeed = 0;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits now, from the shape, with the start values.
    void Emit(int count);
    void Emit(const EmitParams& params, int count);
    // Runs the simulation forward by `t` seconds now (restarting first when asked).
    void Simulate(float t, bool withChildren = true, bool restart = true);

    bool isPlaying() const { return (playing_ || AwaitsPlay()) && !paused_; }
    bool isEmitting() const { return (emitting_ || AwaitsPlay()) && !paused_; }
    bool isStopped() const { return !playing_; }
    bool isPaused() const { return paused_; }
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }
    float totalTime() const { return totalTime_; }        // since the last Play, simulation seconds
    double simulationClock() const { return simClock_; }  // every simulated second

    std::span<const Particle> particles() const { return particles_; }
    // The live trail points of particle `index`, newest first, into `out`; returns the count.
    int GetTrail(int index, std::span<TrailPointSample> out) const;
    // World-space position of a particle (simulation space converted).
    Vector3 ParticleWorldPosition(const Particle& p) const;
    // Current colour and size of a particle with the over-lifetime modules applied.
    Color CurrentColor(const Particle& p) const;
    float CurrentSize(const Particle& p) const;
    bool HasTrail(const Particle& p) const;
    float TrailLifetime(const Particle& p) const;

    ParticleSystemRenderer* renderer() const;

    // One simulation step of `dt` game seconds (the world's LateAnimate phase calls this).
    void Step(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

private:
    friend class ParticleSystemManager;
    bool AwaitsPlay() const { return pendingPlay_ && main.playOnAwake; }
    // Where a particle is born and where it heads: the shape's sample in the object's space,
    // then in the simulation's, with the shape's offset for emission at a given place.
    struct ShapeSample {
        Vector3 position;
        Vector3 direction{0, 0, 1};
        Vector3 offset;
    };
    void EmitOne(const EmitParams* params, float preSimulate);
    ShapeSample SampleShape();
    ShapeSample ToSimulationSpace(ShapeSample s) const;
    // The start values from the main module and `params`; false when the particle is born dead.
    bool SetUpParticle(Particle& p, float nt, const ShapeSample& birth, const EmitParams* params);
    // Adds the particle with its first trail point, birth sub-emitters and head start.
    void AddParticle(const Particle& p, float preSimulate);
    void EmitFromShape(int count, float dtForSpread);
    void Kill(size_t index);
    void EnsurePool();
    float Rand01();
    void SpawnSub(const Particle& parent, ParticleSystemSubEmitterType type);
    void RunEmission(float from, float to);
    void SimulateParticles(float dt);
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& fn);
    void PlaySelf();
    void StopSelf(ParticleSystemStopBehavior behavior);
    void ClearSelf();
    Vector3 LocalGravity() const;
    Vector3 ToSimulationSpace(Vector3 world) const;

    std::vector<Particle> particles_;
    std::vector<TrailPointSample> trailPool_;  // trailCapacity_ slots per particle, by index
    int trailCapacity_ = 0;
    std::mt19937 rng_;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    bool pendingPlay_ = false;  // play-on-awake waits for the first step (scene data is set)
    bool registered_ = false;
    bool freshStart_ = false;
    float time_ = 0;
    float totalTime_ = 0;
    double simClock_ = 0;  // never reset: trail point ages
    float delayLeft_ = 0;
    double emitAccumulator_ = 0;
    std::vector<int> burstCyclesDone_;
};

// Draws a system's particles and trails as glow into the camera's target. Additive drawing
// (the default) writes the pixels directly from precomputed glow sprites; other blend modes go
// through the painter. The material's colour, when there is a material, tints everything.
class ParticleSystemRenderer : public Renderer {
public:
    BlendMode blendMode = BlendMode::Additive;
    // A particle draws as a soft glow of `glowScale` × its size with a bright core of
    // `coreScale` × its size; trails as lines of the trail width with a faint halo.
    float glowScale = 2.0f;
    float coreScale = 0.5f;
    float glowIntensity = 0.5f;
    float coreIntensity = 1.0f;
    // A second, wider and fainter line under each trail (0: none).
    float trailHalo = 0.0f;
    // Particles drawn smaller than this many pixels across are splatted as a point.
    float minPixelSize = 1.5f;

    void Render(Painter& painter, const Camera& camera) override;

private:
    // A glow of a whole pixel radius, as weights (8.8 fixed point) of its square.
    struct GlowSprite {
        int radius = 0;
        std::vector<uint16_t> weights;
        std::vector<int16_t> spanFrom, spanTo;  // the non-zero columns of each row
    };
    const GlowSprite& Sprite(int radius);
    void RenderThroughPainter(Painter& painter, const ParticleSystem& ps, Color tint);

    // The trail's colour and width along its length, tabled once and kept while the module's
    // gradient and curve stay the same.
    static constexpr int kRampSteps = 64;
    struct TrailRamp {
        bool valid = false;
        MinMaxGradient colour;
        MinMaxCurve width;
        Color colours[kRampSteps + 1];
        float widths[kRampSteps + 1] = {};
    };
    const TrailRamp& Ramp(const TrailModule& trails);

    std::vector<TrailPointSample> trailScratch_;
    TrailRamp ramp_;
    std::vector<GlowSprite> sprites_;    // by radius, made on first use
    float spriteKey_[3] = {-1, -1, -1};  // glowIntensity, coreIntensity, coreScale / glowScale
};

// The world's particle systems, stepped in the LateAnimate phase. Installed by the first one.
class ParticleSystemManager : public PhaseRegistry<ParticleSystem> {
public:
    explicit ParticleSystemManager(World& world);
    static ParticleSystemManager& Install(World& world);
    static ParticleSystemManager* Of(const World& world);
};

}  // namespace engine
