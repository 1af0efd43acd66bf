/*
 * Creates the world objects for game state, screen fades, sounds and word data, and fills them
 * from asset files. BuildGameServices finds the assets folder once and hands it to the builders
 * that read files; the fade overlay needs none. Sounds are not loaded but computed by Chime as
 * mono sample buffers. ShippedAssets and LoadCityIDMaps can also be called on their own, and the
 * title's footer and room list use the former to find their tables.
 */
#include "scenes/title/game_services_prefab.h"

#include <charconv>
#include <cmath>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/text_asset.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/services/audio_manager.h"
#include "game/services/csv_data_manager.h"
#include "game/services/fade_manager.h"
#include "game/services/game_instance.h"
#include "game/services/word_list.h"
#include "game/ui/widgets/localized_text.h"

namespace scenes {

std::filesystem::path ShippedAssets(engine::World& world) {
    // A world without PlatformServices still gets a folder, through the static search below.
    if (auto* platform = world.GetService<engine::PlatformServices>())
        return platform->paths.AssetsFolder();
    return engine::Paths::FindAssetsFolder();
}

// Pairs are appended to whatever the table already holds, so loading the same file twice doubles
// them. A file that can't be loaded leaves the table as it was.
void LoadCityIDMaps(const std::filesystem::path& file, game::StringIntTable& table) {
    auto asset = engine::TextAsset::Load(file.string());
    if (!asset) return;
    for (std::string_view line : game::SplitLines(asset->text)) {
        // The last comma splits the line, so a city name may itself hold commas: "a,b,12" gives
        // "a,b" and 12.
        const auto comma = line.rfind(',');
        int number = 0;
        const char* end = line.data() + line.size();
        // The npos test has to come first, since npos + 1 wraps to 0 and the whole line would be
        // parsed as the number. Parsing must also stop at the very end of the line: "x,12a" stops
        // at the a and is skipped.
        if (comma == std::string_view::npos ||
            std::from_chars(line.data() + comma + 1, end, number).ptr != end) {
            if (!line.empty())
                engine::Log::Warning("City table: skipped the line '" + std::string(line) + "'");
            continue;
        }
        table.list.emplace_back(std::string(line.substr(0, comma)), number);
    }
}

namespace {

// A short sound of soft bell partials: each note starts `step` seconds after the one before.
std::shared_ptr<engine::AudioClip> Chime(const char* name, std::initializer_list<float> notes,
                                         float step, float decay, float gain) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->frequency = 22050;
    clip->channels = 1;
    // exp(-4.6) is about 0.01. A decay of 6 rings for 0.77 s; two notes 0.12 s apart then need
    // 0.89 s, or about 19,550 samples.
    const float ring = 4.6f / decay;  // down to 1 %
    // The list must hold at least one note, because size() - 1 is unsigned and would wrap for an
    // empty one.
    const float length = step * static_cast<float>(notes.size() - 1) + ring;
    clip->samples.assign(static_cast<size_t>(length * clip->frequency), 0.0f);
    int n = 0;
    for (float note : notes) {
        const int begin = static_cast<int>(step * static_cast<float>(n++) * clip->frequency);
        // Each note runs to the end of the buffer, so earlier notes ring on under later ones and
        // the last has room for its full decay.
        for (size_t i = begin; i < clip->samples.size(); ++i) {
            const float t = static_cast<float>(i - begin) / clip->frequency;
            // The second partial is a quarter as loud and a little sharp of the octave: 880 Hz
            // gets 1768.8 Hz, not 1760.
            const float tone = std::sin(2 * 3.14159265f * note * t) +
                               0.25f * std::sin(2 * 3.14159265f * 2.01f * note * t);
            // Notes are summed into the buffer. The 4 ms ramp starts each one from zero, which
            // avoids a click at its onset. Two notes at gain 0.22 stay within 2 * 1.25 * 0.22 =
            // 0.55.
            clip->samples[i] += gain * tone * std::exp(-t * decay) * std::min(t / 0.004f, 1.0f);
        }
    }
    return clip;
}

void BuildGameInstance(engine::World& world, const std::filesystem::path& assets) {
    engine::GameObject* go = world.CreateGameObject("GameInstance");
    go->tag = game::GameInstance::TAG;
    auto* gi = go->AddComponent<game::GameInstance>();
    gi->ngwordFile = engine::TextAsset::Load((assets / "ngwords.txt").string());
    LoadCityIDMaps(assets / "tables" / "city_ids.csv", gi->CityIDMaps);
    // Going back to the title: two falling notes.
    auto* toTitle = go->AddComponent<engine::AudioSource>();
    toTitle->clip = Chime("SE_ToTitle", {880.0f, 659.25f}, 0.12f, 6, 0.22f);
    gi->SE_ToTitle = toTitle;
}

void BuildFadeManager(engine::World& world) {
    engine::GameObject* go = world.CreateGameObject("FadeManager");
    go->tag = game::FadeManager::TAG;
    auto* canvas = go->AddComponent<engine::ui::Canvas>();
    canvas->sortingOrder = 1000;  // above every scene's interface
    auto* fade = go->AddComponent<game::FadeManager>();
    auto* group = go->AddComponent<engine::ui::CanvasGroup>();
    // The whole overlay starts transparent; FadeManager gets this group below and can fade panel
    // and label together through it.
    group->alpha = 0;
    engine::GameObject* panel = world.CreateGameObject("Panel", go->transform());
    panel->AddComponent<engine::ui::RectTransform>()->StretchToParent();
    auto* image = panel->AddComponent<engine::ui::Image>();
    image->color = {0.02f, 0.02f, 0.06f, 1};
    // The panel covers the screen above the other canvases, so it must not catch the taps meant
    // for them.
    image->raycastTarget = false;
    engine::GameObject* loading = world.CreateGameObject("Loading", go->transform());
    auto* rt = loading->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = {400, 60};
    auto* label = loading->AddComponent<engine::ui::Text>();
    label->text = "よみこみ中…";
    label->fontSize = 28;
    label->color = {1, 1, 1, 1};
    label->alignment = engine::ui::TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    game::Localize(label, "Loading…");
    loading->SetActive(false);
    fade->BaseCanvasGroup_ = group;
    fade->FadeImage_ = image;
    fade->LoadingText_ = loading;
}

void BuildCsvData(engine::World& world, const std::filesystem::path& assets) {
    auto* csv = world.CreateGameObject("CsvDataManager")->AddComponent<game::CsvDataManager>();
    const auto& locales = world.localization().AvailableLocales();
    const auto words = assets / "words";
    csv->NameTagFirstFilesApp = game::LoadLocalizedWordLists(words, "name_tag_first", locales);
    csv->NameTagSecondFilesApp = game::LoadLocalizedWordLists(words, "name_tag_second", locales);
    // The files are read once; the lists without "App" start out equal to the App ones.
    csv->NameTagFirstFiles = csv->NameTagFirstFilesApp;
    csv->NameTagSecondFiles = csv->NameTagSecondFilesApp;
    csv->CityNameFiles = game::LoadLocalizedWordLists(words, "city_names", locales);
}

}  // namespace

void BuildGameServices(engine::World& world) {
    const auto assets = ShippedAssets(world);
    BuildGameInstance(world, assets);
    BuildFadeManager(world);
    engine::GameObject* audio = world.CreateGameObject("AudioManager");
    audio->tag = game::AudioManager::TAG;
    auto* manager = audio->AddComponent<game::AudioManager>();
    auto* click = audio->AddComponent<engine::AudioSource>();
    // With a single note the step plays no part: the clip is just the ring, 4.6 / 38 = 0.12 s.
    click->clip = Chime("SE_Click", {1318.5f}, 0, 38, 0.18f);
    manager->ClickSound = click;
    BuildCsvData(world, assets);
}

}  // namespace scenes
