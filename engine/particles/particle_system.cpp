/*
 * Emits, moves and retires particles. The manager calls Step on each registered system; Step moves
 * the living particles first and then lets RunEmission add new ones for the time that passed. A
 * birth runs through EmitOne: a sample of the shape, its conversion to the simulation space, the
 * start values, and AddParticle. Particle i owns slice i of trailPool_, so whatever moves a
 * particle must move its slice too. Births draw from rng_, while values needed again each frame
 * are hashed from the particle's own seed.
 */
#include "engine/particles/particle_system.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
// A looping system shorter than this would replay its bursts hundreds of times a frame.
constexpr float kMinDuration = 0.01f;

// A small integer hash: per-particle random values without storing them.
uint32_t Hash(uint32_t x) {
    // Each step can be undone (a shift-xor or a multiplication by an odd number), so different
    // inputs never collide.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Keeps the top 24 bits, which a float holds exactly, for a result from 0 up to but not including
// 1. The salt gives one particle several unrelated values: 1 is used for colour, 2 for size, 3 for
// gravity, 7 and 8 for trails. A new property needs a salt of its own, or it will vary in step
// with an old one.
float HashFloat(uint32_t seed, uint32_t salt) {
    return static_cast<float>(Hash(seed ^ (salt * 0x9e3779b9U)) >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in 3D from the hash, cheap enough per particle.
float Noise1(float x, float y, float z, uint32_t salt) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y)),
        zi = static_cast<int>(std::floor(z));
    float fx = x - xi, fy = y - yi, fz = z - zi;
    // The slope is zero at both ends, so the noise has no creases where two cells meet.
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float ux = s(fx), uy = s(fy), uz = s(fz);
    // The random value at one corner of the cell, from -1 up to 1. Neighbouring cells hash the
    // same corner to the same value, which makes the noise continuous.
    auto v = [&](int dx, int dy, int dz) {
        uint32_t h = Hash(static_cast<uint32_t>(xi + dx) * 73856093U ^
                          static_cast<uint32_t>(yi + dy) * 19349663U ^
                          static_cast<uint32_t>(zi + dz) * 83492791U ^ salt);
        return static_cast<float>(h >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // Blends the eight corners along x, then y, then z.
    float x00 = lerp(v(0, 0, 0), v(1, 0, 0), ux), x10 = lerp(v(0, 1, 0), v(1, 1, 0), ux);
    float x01 = lerp(v(0, 0, 1), v(1, 0, 1), ux), x11 = lerp(v(0, 1, 1), v(1, 1, 1), ux);
    return lerp(lerp(x00, x10, uy), lerp(x01, x11, uy), uz);
}

// Takes two values in 0..1. An evenly chosen height z with an even angle covers the sphere evenly,
// without crowding at the poles. The max guards the root against a tiny negative from rounding.
Vector3 RandomUnit(float u, float v) {
    float z = 2 * u - 1;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    float phi = 2 * Mathf::PI * v;
    return {r * std::cos(phi), r * std::sin(phi), z};
}

}  // namespace

// ---------------------------------------------------------------- control

void ParticleSystem::Awake() {
    // A renderer that is already on the object is kept with its settings.
    if (!GetComponent<ParticleSystemRenderer>())
        gameObject()->AddComponent<ParticleSystemRenderer>();
}

ParticleSystemRenderer* ParticleSystem::renderer() const {
    return GetComponent<ParticleSystemRenderer>();
}

void ParticleSystem::OnEnable() {
    // Creates the world's manager if this is the first system to be enabled.
    ParticleSystemManager::Install(world()).Add(this);
    registered_ = true;
    if (!playing_) pendingPlay_ = true;  // play-on-awake is read at the first step
}

void ParticleSystem::OnDisable() {
    // Asks with Of, not Install, so that shutting down does not create a manager.
    if (registered_)
        if (auto* m = ParticleSystemManager::Of(world())) m->Remove(this);
    // Tells the destructor that there is nothing left to remove.
    registered_ = false;
    // An inactive system shows nothing and starts afresh when it comes back.
    pendingPlay_ = false;
    playing_ = emitting_ = paused_ = false;
    ClearSelf();
}

ParticleSystem::~ParticleSystem() {
    if (registered_ && gameObject())
        if (auto* m = ParticleSystemManager::Of(world())) m->Remove(this);
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& fn) {
    // The system itself comes first, then its descendants.
    fn(*this);
    if (!withChildren || !gameObject()) return;
    // Every system below this one, depth first, inactive ones included.
    std::vector<Transform*> stack(transform()->children().rbegin(), transform()->children().rend());
    // An explicit stack instead of recursion. Children are pushed in reverse, so the first child
    // is popped, and visited, first.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (auto* ps : t->gameObject()->GetComponents<ParticleSystem>()) fn(*ps);
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& s) { s.StopSelf(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // An idle system is not marked, since a paused Step returns early and particles emitted
        // later would hang still.
        if (s.playing_ || s.AwaitsPlay() || !s.particles_.empty()) s.paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.ClearSelf(); });
}

// Resumes, ignores or starts. A paused system that was still playing continues where it stopped;
// one that was paused with only leftover particles begins again. A real start resets the clocks,
// the emission remainder and the burst counters, but leaves existing particles alone.
void ParticleSystem::PlaySelf() {
    pendingPlay_ = false;
    if (paused_) {
        paused_ = false;
        if (playing_) return;
    }
    if (playing_) return;  // already playing: nothing changes
    playing_ = emitting_ = true;
    // Lets a burst placed exactly at the start count as due.
    freshStart_ = true;
    time_ = 0;
    totalTime_ = 0;
    emitAccumulator_ = 0;
    burstCyclesDone_.assign(emission.bursts.size(), 0);
    // A non-zero seed repeats the same run each time; 0 draws a fresh one from the world's
    // generator.
    uint32_t seed = randomSeed;
    if (seed == 0 && gameObject()) seed = static_cast<uint32_t>(world().random().Engine()());
    rng_.seed(seed);
    // Drawn after seeding, so a random delay is repeatable as well.
    delayLeft_ = main.startDelay.Evaluate(0, Rand01());
    EnsurePool();
}

// Only emission ends here. Step keeps moving the particles that are left until they die, unless
// the caller asked to clear them.
void ParticleSystem::StopSelf(ParticleSystemStopBehavior behavior) {
    pendingPlay_ = false;
    playing_ = emitting_ = false;
    paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ClearSelf();
}

void ParticleSystem::ClearSelf() {
    // The vector keeps its capacity, so restarting does not allocate again.
    particles_.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    bool alive = false;
    // The walk is shared with the changing calls and therefore not const; this callback only
    // reads.
    const_cast<ParticleSystem*>(this)->ForSelfAndChildren(withChildren, [&](ParticleSystem& s) {
        if (s.emitting_ || s.AwaitsPlay() || !s.particles_.empty()) alive = true;
    });
    return alive;
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForSelfAndChildren(withChildren, [&](ParticleSystem& s) {
        // Stopping first clears the paused and playing flags, so PlaySelf makes a full start
        // instead of resuming.
        if (restart) {
            s.StopSelf(ParticleSystemStopBehavior::StopEmittingAndClear);
            s.PlaySelf();
        }
        // Whole steps of a frame at 50 Hz keep a long preview stable.
        float left = t;
        // A t of 0.05 runs as 0.02, 0.02 and 0.01. The small threshold drops what rounding leaves
        // over.
        while (left > 1e-6f) {
            float dt = std::min(left, 0.02f);
            s.Step(dt);
            left -= dt;
        }
    });
}

// ---------------------------------------------------------------- randomness and pools

float ParticleSystem::Rand01() {
    // Advances rng_, so adding, removing or reordering calls changes every later value of a run
    // with a fixed seed.
    return static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::EnsurePool() {
    int maxP = std::max(0, main.maxParticles);
    // Reserved up front, so births within maxParticles do not reallocate the list.
    if (particles_.capacity() < static_cast<size_t>(maxP)) particles_.reserve(maxP);
    int cap = trails.enabled ? std::max(1, trails.maxPoints) : 0;
    // A new trail length moves the start of every slice, so the old points no longer belong to
    // their particles and all trails start empty.
    if (cap != trailCapacity_) {
        trailCapacity_ = cap;
        for (auto& p : particles_) p.trailCount = p.trailHead = 0;
    }
    // One slice of cap points per particle: 100 particles with 16 points need 1600. The pool grows
    // but never shrinks here.
    size_t need = static_cast<size_t>(std::max(maxP, static_cast<int>(particles_.size()))) * cap;
    if (trailPool_.size() < need) trailPool_.resize(need);
}

Vector3 ParticleSystem::ToSimulationSpace(Vector3 world) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !gameObject()) return world;
    return transform()->InverseTransformPoint(world);
}

Vector3 ParticleSystem::ParticleWorldPosition(const Particle& p) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !gameObject())
        return p.position;
    return transform()->TransformPoint(p.position);
}

Vector3 ParticleSystem::LocalGravity() const {
    Vector3 g{0, -kGravity, 0};
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !gameObject()) return g;
    // Only the rotation is undone, so gravity keeps pointing down in the world when the object is
    // tilted.
    return transform()->rotation().Inverse() * g;
}

// ---------------------------------------------------------------- emission

void ParticleSystem::Emit(int count) {
    // Emitting by hand also works on a system that never played, so the pools must be set up here.
    EnsurePool();
    for (int i = 0; i < count; ++i) EmitOne(nullptr, 0);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
    EnsurePool();
    for (int i = 0; i < count; ++i) EmitOne(&params, 0);
}

void ParticleSystem::EmitFromShape(int count, float dtForSpread) {
    // Spread the births of one step over it, so a stream does not come out in clumps.
    for (int i = 0; i < count; ++i) {
        // Each birth gets the middle of its share of the step. With 4 births in 0.02 s the first
        // is 0.0175 s old at the end of the step and the last 0.0025 s.
        float pre = count > 0 ? dtForSpread * (1.0f - (i + 0.5f) / count) : 0.0f;
        EmitOne(nullptr, pre);
    }
}

void ParticleSystem::EmitOne(const EmitParams* params, float preSimulate) {
    // At the limit new births are dropped; old particles are not replaced.
    if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
    // Place in the duration as 0..1, at which the start curves are read.
    float nt = main.duration > 0 ? std::clamp(time_ / main.duration, 0.0f, 1.0f) : 0.0f;
    Particle p;
    p.randomSeed = static_cast<uint32_t>(rng_());
    const ShapeSample birth = ToSimulationSpace(SampleShape());
    if (!SetUpParticle(p, nt, birth, params)) return;  // born dead
    AddParticle(p, preSimulate);
}

ParticleSystem::ShapeSample ParticleSystem::SampleShape() {
    // Place and direction from the shape, in the object's space.
    ShapeSample s;
    // A disabled shape leaves the sample at its defaults.
    if (!shape.enabled) return s;
    Vector3& pos = s.position;
    Vector3& dir = s.direction;
    float arc = std::clamp(shape.arc, 0.0f, 360.0f) * Mathf::Deg2Rad;
    float thick = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
    switch (shape.shapeType) {
        case ParticleSystemShapeType::Cone: {
            float phi = Rand01() * arc;
            // The square root spreads points evenly over the area instead of crowding the centre.
            // Thickness 1 fills the disc, 0.5 keeps f between about 0.71 and 1, and 0 leaves only
            // the rim.
            float f = std::sqrt(1 - thick + thick * Rand01());  // 1: the rim
            if (thick == 0) f = 1;
            float cs = std::cos(phi), sn = std::sin(phi);
            pos = {cs * f * shape.radius, sn * f * shape.radius, 0};
            // The tilt grows with the distance from the axis: at an angle of 30, a point halfway
            // out leans 15 degrees and the centre goes straight along z.
            float tilt = std::clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad * f;
            dir = {cs * std::sin(tilt), sn * std::sin(tilt), std::cos(tilt)};
            break;
        }
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            dir = RandomUnit(Rand01(), Rand01());
            // Folds the lower half up, which keeps the spread even.
            if (shape.shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
            // The cube root does for a volume what the square root does for a disc.
            float f = std::cbrt(1 - thick + thick * Rand01());
            pos = dir * (shape.radius * f);
            break;
        }
        case ParticleSystemShapeType::Circle: {
            float phi = Rand01() * arc;
            float f = std::sqrt(1 - thick + thick * Rand01());
            dir = {std::cos(phi), std::sin(phi), 0};
            pos = dir * (shape.radius * f);
            break;
        }
        case ParticleSystemShapeType::Point:
            dir = RandomUnit(Rand01(), Rand01());
            break;
    }
    if (shape.randomDirectionAmount > 0) {
        Vector3 r = RandomUnit(Rand01(), Rand01());
        dir =
            Vector3::Lerp(dir, r, std::clamp(shape.randomDirectionAmount, 0.0f, 1.0f)).Normalized();
        // Opposite directions can cancel out in the blend; the random one is used then, so the
        // particle still has a heading.
        if (dir.SqrMagnitude() == 0) dir = r;
    }
    // Turned before shape.position is added, so the shape rotates around its own centre and not
    // the object's.
    if (shape.rotation != Vector3{}) {
        Quaternion q = Quaternion::Euler(shape.rotation);
        pos = q * pos;
        dir = q * dir;
    }
    pos += shape.position;
    return s;
}

ParticleSystem::ShapeSample ParticleSystem::ToSimulationSpace(ShapeSample s) const {
    // The shape's offset as a vector of the simulation space, for emission at a given place.
    s.offset = s.position;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World && gameObject()) {
        // Subtracting the transformed origin leaves the offset with the object's rotation and
        // scale but without its place.
        Vector3 origin = transform()->TransformPoint({});
        s.position = transform()->TransformPoint(s.position);
        s.offset = s.position - origin;
        // Only rotated and then normalised, so the object's scale does not change the start speed.
        s.direction = (transform()->rotation() * s.direction).Normalized();
    }
    return s;
}

// Fills in the start values, with params overriding the module's settings one by one. Returns
// false for a particle that should not exist. The module values are drawn even when they are
// overridden, so the overrides do not shift the random sequence.
bool ParticleSystem::SetUpParticle(Particle& p, float nt, const ShapeSample& birth,
                                   const EmitParams* params) {
    p.startLifetime = main.startLifetime.Evaluate(nt, Rand01());
    float speed = main.startSpeed.Evaluate(nt, Rand01());
    p.startSize = main.startSize.Evaluate(nt, Rand01());
    p.rotation = main.startRotation.Evaluate(nt, Rand01());
    p.startColor = main.startColor.Evaluate(nt, Rand01());
    p.position = birth.position;
    p.velocity = birth.direction * speed;
    if (params) {
        if (params->hasPosition) {
            p.position =
                params->applyShapeToPosition ? params->position + birth.offset : params->position;
        }
        // With applyShapeToPosition the given velocity is added to the shape's own; otherwise it
        // replaces it.
        if (params->hasVelocity)
            p.velocity = params->velocity + (params->applyShapeToPosition ? p.velocity : Vector3{});
        if (params->hasColor) p.startColor = params->startColor;
        if (params->hasSize) p.startSize = params->startSize;
        if (params->hasLifetime) p.startLifetime = params->startLifetime;
    }
    // Written as a negation so that NaN is refused along with zero and negative lifetimes.
    if (!(p.startLifetime > 0)) return false;
    p.remainingLifetime = p.startLifetime;
    // The hash decides which particles get a trail: with a ratio of 0.3 about three in ten do. The
    // others keep their default trail lifetime.
    if (trails.enabled && HashFloat(p.randomSeed, 7) < trails.ratio) {
        float l = trails.lifetime.Evaluate(0, HashFloat(p.randomSeed, 8));
        // A relative lifetime is a share of the particle's own: 0.5 of a 4 s life is 2 s.
        p.trailLifetime = std::max(0.0f, trails.lifetimeIsRelative ? l * p.startLifetime : l);
    }
    return true;
}

void ParticleSystem::AddParticle(const Particle& p, float preSimulate) {
    // The particle's place in the list is also the number of its trail slice.
    size_t index = particles_.size();
    particles_.push_back(p);
    if (trailCapacity_ > 0) {
        if (trailPool_.size() < (index + 1) * trailCapacity_)
            trailPool_.resize((index + 1) * trailCapacity_);
        Particle& q = particles_.back();
        q.trailHead = 0;
        q.trailCount = 0;
        if (q.trailLifetime > 0) {
            // The trail begins at the birthplace, before any pre-simulation moves the particle.
            trailPool_[index * trailCapacity_] = {q.position, simClock_};
            // With room for a single point the head wraps back to 0 at once.
            q.trailHead = 1 % trailCapacity_;
            q.trailCount = 1;
        }
    }
    // Runs before the pre-simulation, so birth sub-emitters fire at the birthplace.
    if (subEmitters.enabled) SpawnSub(particles_.back(), ParticleSystemSubEmitterType::Birth);
    if (preSimulate > 0 && index < particles_.size()) {
        // Found again by index, since the sub-emitters ran in between.
        Particle& q = particles_[index];
        q.remainingLifetime -= preSimulate;
        q.position += q.velocity * preSimulate;
    }
}

void ParticleSystem::SpawnSub(const Particle& parent, ParticleSystemSubEmitterType type) {
    Vector3 worldPos = ParticleWorldPosition(parent);
    for (auto& e : subEmitters.emitters) {
        ParticleSystem* sub = e.system.get();
        // Skipping itself keeps a system listed as its own sub-emitter from recursing without end.
        if (!sub || sub == this || e.type != type) continue;
        if (e.emitProbability < 1 && Rand01() >= e.emitProbability) continue;
        EmitParams params;
        params.hasPosition = true;
        params.applyShapeToPosition = true;
        // The sub-system may simulate in another space than this one, so the place is handed over
        // by way of world coordinates.
        params.position = sub->ToSimulationSpace(worldPos);
        if (e.properties & InheritColor) {
            params.hasColor = true;
            params.startColor = CurrentColor(parent);
        }
        if (e.properties & InheritSize) {
            params.hasSize = true;
            params.startSize = CurrentSize(parent);
        }
        if (e.properties & InheritLifetime) {
            params.hasLifetime = true;
            params.startLifetime = parent.startLifetime;
        }
        if (e.properties & InheritVelocity) {
            params.hasVelocity = true;
            params.velocity = parent.velocity;
        }
        int count = e.emitCount;
        // Without an explicit count the sub-system's first burst decides, and without bursts a
        // single particle is emitted.
        if (count <= 0) {
            count = 1;
            if (!sub->emission.bursts.empty())
                count = std::max(0, static_cast<int>(std::lround(
                                        sub->emission.bursts[0].count.Evaluate(0, sub->Rand01()))));
        }
        sub->Emit(params, count);
    }
}

void ParticleSystem::RunEmission(float from, float to) {
    // Emission over [from, to] of this loop of the duration.
    float dt = to - from;
    if (!emission.enabled || dt < 0) return;
    float nt = main.duration > 0 ? std::clamp(from / main.duration, 0.0f, 1.0f) : 0.0f;
    float rate = std::max(0.0f, emission.rateOverTime.Evaluate(nt, Rand01()));
    // In double with a little slack: 50/s over steps of 0.02 s must give one per step.
    emitAccumulator_ += static_cast<double>(rate) * dt;
    double whole = std::floor(emitAccumulator_ + 1e-4);
    // The slack can round up slightly more than was gathered; the max keeps the remainder from
    // going negative.
    emitAccumulator_ = std::max(0.0, emitAccumulator_ - whole);
    // No more than there is room for: a huge rate must not spin here.
    int room = std::max(0, main.maxParticles - particleCount());
    // All whole births were already taken off the accumulator, so those that find no room are lost
    // and do not pour out later.
    int n = static_cast<int>(std::min(whole, static_cast<double>(room)));
    if (n > 0) EmitFromShape(n, dt);
    // The list of bursts may have been edited during play; new ones start with no cycles done.
    if (burstCyclesDone_.size() != emission.bursts.size())
        burstCyclesDone_.resize(emission.bursts.size(), 0);
    for (size_t i = 0; i < emission.bursts.size(); ++i) {
        const ParticleBurst& b = emission.bursts[i];
        int& done = burstCyclesDone_[i];
        float interval = std::max(b.repeatInterval, 0.0001f);
        // Bounds how many cycles of one burst a single call can fire, since a cycleCount of 0 or
        // less repeats without limit.
        for (int guard = 0; guard < 1000; ++guard) {
            if (b.cycleCount > 0 && done >= b.cycleCount) break;
            // A burst at 0.5 with interval 0.2 has its third cycle (done = 2) at 0.9.
            float at = b.time + done * interval;
            // A time equal to `to` normally waits for the next chunk, so a burst on the border
            // does not fire twice. At the end of the duration there is no next chunk, so it fires
            // now.
            bool due = at < to || (at == to && to >= main.duration) ||
                       (at <= to && freshStart_ && at == from);
            if (!due) break;
            // Counted before the probability test: a cycle that fails its roll is used up, not
            // tried again.
            ++done;
            if (b.probability < 1 && Rand01() >= b.probability) continue;
            int count = static_cast<int>(std::lround(b.count.Evaluate(nt, Rand01())));
            count = std::clamp(count, 0, std::max(0, main.maxParticles - particleCount()));
            // How long before the end of the chunk the burst went off: at 0.005 in a chunk from 0
            // to 0.02 it is 0.015.
            float pre = std::max(0.0f, to - std::max(at, from));
            EmitFromShape(std::max(0, count), 0);
            if (pre > 0) {
                // Burst particles were born at the burst's time inside this step.
                for (size_t k = particles_.size() - std::min<size_t>(particles_.size(), count);
                     k < particles_.size(); ++k) {
                    particles_[k].remainingLifetime -= pre;
                    particles_[k].position += particles_[k].velocity * pre;
                }
            }
        }
    }
    freshStart_ = false;
}

// ---------------------------------------------------------------- the step

void ParticleSystem::Step(float gameDt) {
    // Waits until the first step, so settings made after enabling still count.
    if (pendingPlay_) {
        pendingPlay_ = false;
        if (main.playOnAwake) PlaySelf();
    }
    // Returns before simClock_ advances, so trails do not fade during a pause.
    if (paused_) return;
    float dt = gameDt * main.simulationSpeed;
    // Refuses zero, negative and NaN steps alike.
    if (!(dt > 0)) return;
    // Done on every step because maxParticles and the trail settings may change at any time.
    EnsurePool();
    simClock_ += dt;

    // Existing particles move first; the ones born this step start where they are born.
    SimulateParticles(dt);

    if (playing_) {
        float step = dt;
        // The delay uses up the front of the step and emission gets the rest: 0.01 left of the
        // delay in a step of 0.02 leaves 0.01 to emit in.
        if (delayLeft_ > 0) {
            float used = std::min(delayLeft_, step);
            delayLeft_ -= used;
            step -= used;
        }
        totalTime_ += dt;
        // Cuts the step at the end of the duration. At time 0.98 of 1 a step of 0.05 emits for
        // 0.02, wraps, and emits for 0.03 in the next loop.
        while (step > 0 && emitting_) {
            float duration = std::max(main.duration, kMinDuration);
            float chunk = std::min(step, duration - time_);
            RunEmission(time_, time_ + chunk);
            time_ += chunk;
            step -= chunk;
            // The tolerance keeps rounding from leaving a sliver of time as a chunk of its own.
            if (time_ >= duration - 1e-6f) {
                if (main.loop) {
                    time_ = 0;
                    // Each loop replays its bursts from the first cycle.
                    std::fill(burstCyclesDone_.begin(), burstCyclesDone_.end(), 0);
                    freshStart_ = true;
                } else {
                    time_ = duration;
                    emitting_ = false;
                }
            }
        }
        // A finished system stops once its last particle is gone.
        if (!emitting_ && particles_.empty()) playing_ = false;
    }
}

void ParticleSystem::SimulateParticles(float dt) {
    Vector3 gravity = LocalGravity();
    float drag =
        limitVelocityOverLifetime.enabled ? std::max(0.0f, limitVelocityOverLifetime.drag) : 0.0f;
    // Held at 0 so that strong drag stops a particle instead of reversing it. Drag 2 over 0.02 s
    // keeps 0.96 of the speed.
    float dragFactor = std::max(0.0f, 1.0f - drag * dt);
    bool useNoise = noise.enabled && noise.strength != 0;
    float scroll = totalTime_ * noise.scrollSpeed;
    // No increment in the header: Kill moves the last particle into slot i, and that one must be
    // handled as well.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0) {
            if (subEmitters.enabled) {
                // Sub-emitters work from a copy whose lifetime is exactly 0, not the overshoot
                // below it.
                Particle copy = p;
                copy.remainingLifetime = 0;
                SpawnSub(copy, ParticleSystemSubEmitterType::Death);
            }
            Kill(i);
            continue;
        }
        float g = main.gravityModifier.Evaluate(p.normalizedAge(), HashFloat(p.randomSeed, 3));
        // Velocity changes before the position does, so the move below already uses the new speed.
        if (g != 0) p.velocity += gravity * (g * dt);
        if (drag > 0) p.velocity *= dragFactor;
        if (useNoise) {
            float f = noise.frequency;
            Vector3 q = p.position * f;
            // Picks one of 256 noise fields, so particles close together do not all drift alike.
            // The three axes use neighbouring salts.
            uint32_t s = p.randomSeed & 0xff;
            p.velocity +=
                Vector3(Noise1(q.x + scroll, q.y, q.z, s), Noise1(q.x, q.y + scroll, q.z, s + 1),
                        Noise1(q.x, q.y, q.z + scroll, s + 2)) *
                (noise.strength * dt);
        }
        p.position += p.velocity * dt;
        if (p.trailLifetime > 0 && trailCapacity_ > 0) {
            TrailPointSample* ring = &trailPool_[i * trailCapacity_];
            // Adding the capacity keeps the index from going negative when the head is at 0.
            int last = (p.trailHead - 1 + trailCapacity_) % trailCapacity_;
            // A point is laid only after enough movement, compared in squares to avoid a root. A
            // particle that stands still adds none.
            if (p.trailCount == 0 || (ring[last].position - p.position).SqrMagnitude() >=
                                         trails.minVertexDistance * trails.minVertexDistance) {
                ring[p.trailHead] = {p.position, simClock_};
                // Once the ring is full the head overwrites the oldest point, and the count stays
                // at the capacity.
                p.trailHead = (p.trailHead + 1) % trailCapacity_;
                p.trailCount = std::min(p.trailCount + 1, trailCapacity_);
            }
        }
        ++i;
    }
}

// Fills the gap with the last particle, so removal costs the same anywhere in the list but does
// not keep the order. The trail slice is copied along, or the moved particle would take over the
// dead one's trail.
void ParticleSystem::Kill(size_t index) {
    size_t last = particles_.size() - 1;
    if (index != last) {
        particles_[index] = particles_[last];
        if (trailCapacity_ > 0)
            std::copy_n(trailPool_.begin() + last * trailCapacity_, trailCapacity_,
                        trailPool_.begin() + index * trailCapacity_);
    }
    particles_.pop_back();
}

// ---------------------------------------------------------------- queries

int ParticleSystem::GetTrail(int index, std::span<TrailPointSample> out) const {
    // Writes the trail of one particle to `out`, newest point first, and returns how many points
    // were written. A bad index or a particle without a trail gives 0.
    if (index < 0 || index >= particleCount() || trailCapacity_ == 0) return 0;
    const Particle& p = particles_[index];
    if (p.trailLifetime <= 0) return 0;
    const TrailPointSample* ring = &trailPool_[static_cast<size_t>(index) * trailCapacity_];
    int n = 0;
    int slot = ((p.trailHead - 1) % trailCapacity_ + trailCapacity_) % trailCapacity_;
    for (int k = 1; k <= p.trailCount && n < static_cast<int>(out.size()); ++k) {
        const TrailPointSample& s = ring[slot];
        // Points only get older from here on, so the first expired one ends the walk.
        if (simClock_ - s.time > p.trailLifetime) break;  // older points have faded
        out[n++] = s;
        slot = slot == 0 ? trailCapacity_ - 1 : slot - 1;
    }
    return n;
}

bool ParticleSystem::HasTrail(const Particle& p) const {
    return trails.enabled && p.trailLifetime > 0;
}
float ParticleSystem::TrailLifetime(const Particle& p) const {
    return p.trailLifetime;
}

// The salt and the seed stay the same for life, so a random blend between two gradients does not
// flicker from frame to frame.
Color ParticleSystem::CurrentColor(const Particle& p) const {
    Color c = p.startColor;
    if (colorOverLifetime.enabled)
        c = c * colorOverLifetime.color.Evaluate(p.normalizedAge(), HashFloat(p.randomSeed, 1));
    return c;
}

float ParticleSystem::CurrentSize(const Particle& p) const {
    float s = p.startSize;
    if (sizeOverLifetime.enabled)
        s *= sizeOverLifetime.size.Evaluate(p.normalizedAge(), HashFloat(p.randomSeed, 2));
    return s;
}

// ---------------------------------------------------------------- manager

ParticleSystemManager::ParticleSystemManager(World& world)
    : PhaseRegistry(world, Phase::LateAnimate, [](ParticleSystem& s, float dt) {
          // Catching per system lets the others still run when one of them throws.
          try {
              s.Step(dt);
          } catch (const std::exception& e) {
              Log::Error("Particle system '" + s.name() + "' failed: " + e.what());
          }
      }) {}

// Can be called repeatedly: an existing manager is returned and a second one is never made.
ParticleSystemManager& ParticleSystemManager::Install(World& world) {
    if (auto* existing = world.GetService<ParticleSystemManager>()) return *existing;
    return world.EmplaceService<ParticleSystemManager>(world);
}

// Only looks the manager up; callers must expect null when none is installed.
ParticleSystemManager* ParticleSystemManager::Of(const World& world) {
    return world.GetService<ParticleSystemManager>();
}

}  // namespace engine
