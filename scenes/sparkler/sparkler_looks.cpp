// The room's look table: the sticks' shapes and paper colours, and ten looks, each with its
// own colours for every stage. Respawned sparklers only draw looks 0 to 3, so those are the
// classic warm ones.

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/sparkler/sparkler_random_param_data.h"
#include "scenes/sparkler/sparkler_parts.h"
#include "scenes/sparkler/sparkler_prefab.h"

namespace scenes {

using engine::Color;

namespace {

// Hue of each look's sparks (0..1).
constexpr float LOOK_HUES[] = {0.07f, 0.02f, 0.12f, 0.95f, 0.55f,
                               0.78f, 0.33f, 0.62f, 0.09f, 0.47f};

Color Hue(float h, float s, float v, float a = 1) {
    return Color::HSVToRGB(h - std::floor(h), s, v, a);
}

game::GradientRef Trail(Color head, Color tail) {
    return std::make_shared<engine::Gradient>(
        engine::Gradient({{head, 0}, {tail, 1}}, {{head.a, 0}, {head.a * 0.5f, 0.4f}, {0, 1}}));
}

game::SparklerBaseParam Stage(float hue, int slot) {
    // Botan is molten and deep, matsuba white-hot, then deeper and redder as the burn ends.
    constexpr float SATURATION[5] = {0.5f, 0.28f, 0.58f, 0.62f, 0.72f};
    const float sat = SATURATION[std::clamp(slot, 0, 4)];
    const float drift = 0.015f * slot;
    game::SparklerBaseParam p;
    p.MainStartColor = Hue(hue + drift, sat, 1);
    p.MainTrailGradient = Trail(Hue(hue + drift, sat * 0.6f, 1), Hue(hue - 0.04f, 0.9f, 0.6f));
    p.LongStartColor = Hue(hue + 0.05f, sat + 0.1f, 1);
    p.LongTrailGradient = Trail(Hue(hue + 0.05f, sat, 1), Hue(hue + 0.1f, 1, 0.5f));
    p.GlowStartColor = Hue(hue - 0.02f, slot == 0 ? 0.85f : 0.75f, 1, 0.9f);
    p.ShortStartColor = Hue(hue + 0.08f, sat * 0.5f, 1);
    p.ShortTrailGradient = Trail(Hue(hue + 0.08f, sat * 0.4f, 1), Hue(hue, 0.8f, 0.7f));
    // The forks keep the colours of the sparks they fork from: matsuba's branches (and their
    // twigs) those of its main sparks, yanagi's twigs those of its long ones. No other stage forks.
    if (slot == 1) {
        p.SubStartColor = p.MainStartColor;
        p.SubTrailGradient = p.MainTrailGradient;
    } else if (slot == 2) {
        p.SubStartColor = p.LongStartColor;
        p.SubTrailGradient = p.LongTrailGradient;
    }
    return p;
}

engine::MaterialPtr Paper(const char* name, Color color) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent"));
    m->name = name;
    m->SetColor(color);
    m->SetFloat("_Alpha", 0);
    return m;
}

}  // namespace

std::vector<engine::MeshPtr> SparklerMeshes() {
    const float straight[] = {0.035f, 0.03f, 0.03f, 0.03f, 0.035f};
    const float twisted[] = {0.05f, 0.03f, 0.04f, 0.028f, 0.04f, 0.03f, 0.045f};
    const float tapered[] = {0.06f, 0.045f, 0.035f, 0.03f, 0.028f, 0.026f};
    std::vector<engine::MeshPtr> meshes = {
        engine::Mesh::Rod(STICK_LENGTH, straight),
        engine::Mesh::Rod(STICK_LENGTH, twisted, 0.06f),
        engine::Mesh::Rod(STICK_LENGTH * 0.92f, tapered, -0.1f),
    };
    meshes[0]->name = "Straight";
    meshes[1]->name = "Twisted";
    meshes[2]->name = "Bent";
    return meshes;
}

std::vector<engine::MaterialPtr> SparklerMaterials() {
    return {
        Paper("Crimson", Color(0.78f, 0.12f, 0.2f)), Paper("Sakura", Color(0.95f, 0.55f, 0.7f)),
        Paper("Moegi", Color(0.45f, 0.7f, 0.25f)),   Paper("Ai", Color(0.2f, 0.35f, 0.75f)),
        Paper("Fuji", Color(0.6f, 0.45f, 0.8f)),     Paper("Kincha", Color(0.85f, 0.6f, 0.15f)),
    };
}

engine::GameObject* BuildSparklerLookTable(engine::World& world) {
    engine::GameObject* go = world.CreateGameObject("SparklerRandomParamData");
    auto* table = go->AddComponent<game::SparklerRandomParamData>();
    table->Material_ = SparklerMaterials();
    table->Mesh_ = SparklerMeshes();
    for (float hue : LOOK_HUES) {
        game::SparklerBaseParams look;
        for (int slot = 0; slot < 5; ++slot) look.SparklerBaseParam_.push_back(Stage(hue, slot));
        table->SparklerBaseParams_.push_back(std::move(look));
    }
    return go;
}

}  // namespace scenes
