// The decorative props: a hand-held sparkler that lights on "Fire1" and burns down its stick,
// and a spawner that sets off a burst of sparks at a marker on every "Jump".

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture2d.h"
#include "game/sparkler/decor/expload.h"
#include "game/sparkler/decor/sparkler.h"
#include "scenes/sparkler/sparkler_parts.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace scenes {

namespace {

// The stick's burn map: bright paper above, charred below; its offset moves the boundary.
engine::Texture2DPtr BurnMap() {
    auto texture = std::make_shared<engine::Texture2D>(2, 64);
    for (int y = 0; y < 64; ++y) {
        const float v = static_cast<float>(y) / 63.0f;
        // The edge is hard and lies in the middle: row 31 gives 31/63 = 0.49 and is charred, row
        // 32 gives 0.51 and is bright.
        const engine::Color c =
            v < 0.5f ? engine::Color(0.15f, 0.12f, 0.1f) : engine::Color::White();
        for (int x = 0; x < 2; ++x) texture->SetPixel(x, y, c);
    }
    // Applied once, after all 128 pixels are set, rather than per pixel.
    texture->Apply();
    return texture;
}

}  // namespace

// Builds the parts as children of one root and hands each to the game::Sparkler component through
// its fields. The component works on exactly these objects, so a part added here without being
// assigned to a field stays unknown to it.
engine::GameObject* BuildSparklerProp(engine::World& world) {
    engine::GameObject* root = world.CreateGameObject("SparklerProp");
    auto* prop = root->AddComponent<game::Sparkler>();

    engine::GameObject* stick = world.CreateGameObject("Stick", root->transform());
    stick->AddComponent<engine::MeshFilter>()->mesh = SparklerMeshes().front();
    // A new material and burn map are made on each call, so moving the map's offset on one prop
    // leaves the others' sticks as they are.
    auto material = std::make_shared<engine::Material>(engine::Shader::Find("Standard"));
    material->SetColor(engine::Color(0.6f, 0.55f, 0.5f));
    material->SetTexture(game::Sparkler::DETAIL_MAP, BurnMap());
    stick->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
    prop->sparklerMesh = stick;

    engine::GameObject* fx = world.CreateGameObject("SparklerFX", root->transform());
    detail::MakeSystem(world, fx->transform(), "Sparks", [](engine::ParticleSystem& s) {
        // Speed times lifetime sets the reach: from 1.5 * 0.2 = 0.3 up to 2.5 * 0.35 = 0.875
        // units, a small ball of sparks round the tip.
        s.main.startSpeed = engine::MinMaxCurve(1.5f, 2.5f);
        s.main.startLifetime = engine::MinMaxCurve(0.2f, 0.35f);
        s.main.startSize = 0.03f;
        s.main.startColor = engine::Color(1, 0.8f, 0.45f);
        s.emission.rateOverTime = 30;
        s.trails.enabled = true;
        s.trails.lifetime = 0.1f;
        s.trails.colorOverTrail = detail::FadingTrail(engine::Color(1, 0.7f, 0.3f));
    });
    prop->sparklerFX = fx;

    // The flame hangs below the sparks' object, so moving or switching that object takes the flame
    // along.
    engine::GameObject* flame = world.CreateGameObject("MainFX", fx->transform());
    detail::MakeSystem(world, flame->transform(), "Flame", [](engine::ParticleSystem& s) {
        // Simulated in local space so that the flame stays on its object when the prop moves,
        // instead of leaving particles behind.
        s.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
        s.main.startLifetime = 0.15f;
        s.main.startSize = 0.2f;
        s.main.startColor = engine::Color(1, 0.5f, 0.15f);
        // 30 a second living 0.15 s each keeps four or five particles alive, enough for them to
        // overlap into one steady flame.
        s.emission.rateOverTime = 30;
    });
    prop->mainFX = flame;

    engine::GameObject* flash = world.CreateGameObject("SparklerAnim", root->transform());
    auto flashAnim = std::make_shared<engine::AnimatorController>();
    // A single pass without looping: the scale starts at 1.6 and settles at 1, where it stays. z
    // is kept at 1.
    flashAnim->AddState("Light", 0.4f, false)
        .AddCurve(engine::AnimationCurve({{0, 1.6f}, {1, 1}}), [](engine::GameObject& go, float s) {
            go.transform()->localScale = {s, s, 1};
        });
    flash->AddComponent<engine::Animator>(flashAnim);
    prop->sparklerAnim = flash;

    // The smoke's particle system itself is handed over, not its object, because it does not start
    // by itself (playOnAwake is off) and has to be played. Once running, about 4 * 2 = 8 puffs are
    // alive, each drifting about half a unit.
    prop->smokeParticles =
        detail::MakeSystem(world, root->transform(), "Smoke", [](engine::ParticleSystem& s) {
            s.main.startColor = engine::Color(0.5f, 0.5f, 0.55f, 0.1f);
            s.main.startSpeed = 0.25f;
            s.main.startLifetime = 2.0f;
            s.main.startSize = 0.15f;
            s.emission.rateOverTime = 4;
            s.main.playOnAwake = false;
        });

    engine::GameObject* glow = world.CreateGameObject("BurnGlowTop", root->transform());
    detail::MakeSystem(world, glow->transform(), "Glow", [](engine::ParticleSystem& s) {
        // Local space again, so the glow keeps to its object as that is moved along the stick.
        // About 15 * 0.2 = 3 particles are alive at a time.
        s.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
        s.main.startLifetime = 0.2f;
        s.main.startSize = 0.12f;
        s.main.startColor = engine::Color(1, 0.4f, 0.1f, 0.7f);
        s.emission.rateOverTime = 15;
    });
    prop->burnGlowTop = glow;
    return root;
}

engine::GameObject* BuildExplosion(engine::World& world) {
    engine::GameObject* go = world.CreateGameObject("Explosion");
    detail::MakeSystem(world, go->transform(), "Burst", [](engine::ParticleSystem& s) {
        // One burst, no repeat. The longest-lived spark lasts 0.8 s, so the last one is gone
        // before the system's duration of 1 s is over.
        s.main.loop = false;
        s.main.duration = 1;
        s.main.startSpeed = engine::MinMaxCurve(2, 4);
        s.main.startLifetime = engine::MinMaxCurve(0.4f, 0.8f);
        s.main.startSize = 0.05f;
        s.main.gravityModifier = 0.2f;
        s.main.startColor = engine::Color(1, 0.75f, 0.35f);
        // All 60 sparks leave at time 0. The fastest could travel up to about 4 * 0.8 = 3.2 units,
        // apart from the pull of gravity.
        s.emission.SetBursts({{0, 60}});
        s.trails.enabled = true;
        s.trails.lifetime = 0.15f;
        s.trails.colorOverTrail = detail::FadingTrail(engine::Color(1, 0.6f, 0.2f));
    });
    return go;
}

engine::GameObject* BuildExploadSpawner(engine::World& world) {
    engine::GameObject* go = world.CreateGameObject("Expload");
    auto* spawner = go->AddComponent<game::Expload>();
    // The spawner gets a function instead of a finished object, so each call builds a fresh
    // explosion. The lambda captures nothing and takes the world as an argument, so it holds no
    // reference that could outlive this call.
    spawner->ExploadObj = [](engine::World& w) { return BuildExplosion(w); };
    // The marker is a child of the spawner, so it moves along with it, and it can be shifted on
    // its own to place the bursts elsewhere.
    spawner->ExploadPos = world.CreateGameObject("ExploadPos", go->transform());
    return go;
}

}  // namespace scenes
