/*
 * Builds a layered sky and keeps it in step with the weather. AddWeatherBackground puts a root at
 * the camera's position, hangs a video quad, a cloud quad and a storm object under it, generates
 * the cloud, bolt and thunder data in code, and hands the parts to the WeatherBackground
 * component. From then on Start registers the progress bar and the weather subscription,
 * FollowWeather switches the parts when the class changes, and LateUpdate decides each frame
 * whether the video quad is visible. The component owns the render target that both the player and
 * the quad's material point to, so OnDestroy detaches the player before the target goes.
 */
#include "game/weather/weather_background.h"

#include <cmath>
#include <random>

#include "engine/core/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/media/video_player.h"
#include "engine/platform/platform_services.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "game/media/asset_bundle_manager.h"
#include "game/media/video_loader.h"
#include "game/services/game_instance.h"
#include "game/ui/widgets/localized_text.h"
#include "game/weather/lightning.h"
#include "game/weather/scroll_uv_clouds.h"

namespace game {
namespace {

// The nearer layer also has the higher sorting order: video -90, clouds -89, bolt -88. Keep both
// sequences in agreement when adding a layer.
constexpr float SKY_DISTANCE = 29;  // in front of the camera, behind everything else
constexpr float CLOUD_DISTANCE = 28.9f;
constexpr float BOLT_DISTANCE = 28.8f;
// Over a scene's own painted sky (order -100) and under its horizon and field (-60 and up).
constexpr int VIDEO_ORDER = -90;

// Value noise that tiles with the given period, for a cloud texture that wraps seamlessly.
float TiledNoise(float x, float y, int period, uint32_t seed) {
    // The double modulo also brings negative indices into 0..period-1. With period 4, column 4
    // hashes like column 0, which is what makes opposite edges meet.
    auto hash = [&](int i, int j) {
        uint32_t h = static_cast<uint32_t>(((i % period) + period) % period) * 374761393u +
                     static_cast<uint32_t>(((j % period) + period) % period) * 668265263u +
                     seed * 2246822519u;
        // Mixes high bits into low ones, then scales the lowest 16 bits to 0..1.
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    // Splits the point into its lattice cell and the fraction within it; floor, unlike a plain
    // cast, is also right for negative values.
    int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    float fx = x - i, fy = y - j;
    // Smoothstep flattens the slope at the cell borders, so the lattice does not show as creases:
    // 0.25 becomes 0.15625, while 0, 0.5 and 1 stay put.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    // Bilinear blend: along x on both rows of corners, then between the two results along y.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Sums four octaves of noise with periods 4, 8, 16 and 32. Each period equals the number of
// lattice cells across the texture, so every octave wraps at the edge and so does the sum.
engine::Texture2DPtr MakeCloudTexture() {
    constexpr int SIZE = 128;
    auto texture = std::make_shared<engine::Texture2D>(SIZE, SIZE);
    texture->wrapMode = engine::TextureWrapMode::Repeat;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            // The amplitudes 0.55, 0.275, 0.1375 and 0.06875 add up to 1.03125, the highest n
            // possible.
            float n = 0, amplitude = 0.55f;
            for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f)
                n += amplitude * TiledNoise(x * period / float(SIZE), y * period / float(SIZE),
                                            period, 7 + octave);
            // Noise up to 0.45 becomes clear sky. Above it the clouds stay translucent: n = 0.7
            // gives alpha 0.16, and even the highest n gives only 0.372.
            float alpha = std::clamp((n - 0.45f) * 1.6f, 0.0f, 1.0f) * 0.4f;
            texture->SetPixel(x, y, engine::Color(0.78f, 0.80f, 0.86f, alpha));
        }
    return texture;
}

// First lays out one x position per row, then shades each pixel by its horizontal distance from
// that row's position. The fixed seed gives the same bolt on every run.
engine::Texture2DPtr MakeBoltTexture() {
    constexpr int W = 64, H = 256;
    auto texture = std::make_shared<engine::Texture2D>(W, H);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> jitter(-9, 9);
    std::vector<float> path(H);
    float x = W / 2.0f;
    for (int y = H - 1; y >= 0; --y) {
        // The position jumps only on rows divisible by 16, so the bolt is made of straight
        // vertical pieces with sideways steps. Clamping to 12..52 leaves room for the glow inside
        // the 64 pixel width.
        if (y % 16 == 0) x = std::clamp(x + jitter(rng), 12.0f, W - 12.0f);
        path[y] = x;
    }
    for (int y = 0; y < H; ++y)
        for (int px = 0; px < W; ++px) {
            float d = std::abs(px - path[y]);
            // The core is solid up to 1 pixel from the path and gone at 2. The glow starts at 0.6
            // and falls off smoothly, to about 0.24 at 6 pixels; the stronger of the two sets the
            // alpha.
            float core = std::clamp(2.0f - d, 0.0f, 1.0f);
            float glow = std::exp(-d * d / 40.0f) * 0.6f;
            // The bolt fades along its length, from 0.4 of full strength at row 0 to almost 1 at
            // row 255.
            float a = std::max(core, glow) * (0.4f + 0.6f * y / float(H));
            texture->SetPixel(px, y,
                              engine::Color(0.85f + 0.15f * core, 0.9f + 0.1f * core, 1.0f, a));
        }
    return texture;
}

// A rolling rumble: brown noise under a slow swell and decay.
std::shared_ptr<engine::AudioClip> MakeThunderClip(uint32_t seed, float seconds) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "Thunder" + std::to_string(seed);
    clip->frequency = 22050;
    clip->channels = 1;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> white(-1, 1);
    // One channel, so samples equal seconds times frequency: 2.5 s gives 55125.
    int n = static_cast<int>(seconds * clip->frequency);
    clip->samples.resize(n);
    float brown = 0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / clip->frequency;
        // Summing white noise favours low frequencies. The factor 0.995 keeps pulling the sum back
        // towards zero, without which it would wander off to the clamp limits and stay near them.
        brown = std::clamp(brown * 0.995f + white(rng) * 0.05f, -1.0f, 1.0f);
        // The rise over the first 0.15 s avoids a click at the start, and the decay leaves about 2
        // % after 2.5 s, so the end is not cut off audibly. The sine swings the level between 0.5
        // and 1, at 5, 6 or 7 radians per second depending on the seed.
        float envelope = std::min(t / 0.15f, 1.0f) * std::exp(-t * 1.6f) *
                         (0.75f + 0.25f * std::sin(t * (5.0f + seed % 3)));
        clip->samples[i] = brown * envelope * 2.2f;
    }
    return clip;
}

// Size of the camera's view in world units; orthographicSize is half the height. Before the camera
// has a pixel height the aspect falls back to 540:960, so a half height of 5 gives 5.625 by 10.
engine::Vector2 ViewSize(const engine::Camera& camera) {
    float height = camera.orthographicSize * 2;
    float aspect = camera.pixelHeight() > 0 ? camera.aspect() : 540.0f / 960.0f;
    return {height * aspect, height};
}

// The size goes into the mesh and not into the transform's scale, so children of the quad would
// not be stretched.
engine::GameObject* MakeQuad(engine::World& world, const char* name, engine::Transform* parent,
                             engine::Vector2 size, engine::MaterialPtr material, int order) {
    engine::GameObject* go = world.CreateGameObject(name, parent);
    go->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Quad(size.x, size.y);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterial(std::move(material));
    renderer->sortingOrder = order;
    return go;
}

// Prefers the folder of the installed platform service and searches for one only in a world
// without that service.
std::filesystem::path ShippedAssets(engine::World& world) {
    if (auto* platform = world.GetService<engine::PlatformServices>())
        return platform->paths.AssetsFolder();
    return engine::Paths::FindAssetsFolder();
}

}  // namespace

// The target is made here and not in Start because AddWeatherBackground takes its address right
// after adding the component.
WeatherBackground::WeatherBackground()
    : target_(std::make_unique<engine::RenderTexture>(VIDEO_WIDTH, VIDEO_HEIGHT)) {
    target_->name = "WeatherVideo";
    target_->Clear(engine::Color(0.04f, 0.05f, 0.11f, 1));
}

WeatherBackground::~WeatherBackground() = default;

std::optional<float> WeatherBackground::DownloadProgress() const {
    // Asked every frame: the manager is looked up again only now and then while there is none.
    const int64_t frame = world().time().frameCount;
    // After a miss at frame 100 the next search is at frame 130. A manager once found is kept
    // until its reference turns null.
    if (!bundles_ && frame >= nextBundleSearch_) {
        bundles_ = world().FindObjectOfType<AssetBundleManager>();
        if (!bundles_) nextBundleSearch_ = frame + 30;
    }
    AssetBundleManager* manager = bundles_.get();
    // With several downloads running, only the first in the list is reported.
    if (!manager || manager->ActiveDownloads().empty()) return std::nullopt;
    return manager->ActiveDownloads().front()->DownloadProgress();
}

void WeatherBackground::Start() {
    // While the first download runs the sky stays dark and a bar tells how far it got.
    auto& system = engine::RenderSystem::Install(world());
    // The pass holds a Ref and tests it on each draw, so a draw after the component is gone does
    // nothing.
    engine::Ref<WeatherBackground> self(this);
    passId_ = system.AddPass(engine::RenderStage::Overlay, -100, [self](engine::RenderSystem& rs) {
        if (!self) return;
        auto progress = self->DownloadProgress();
        if (!progress) return;
        engine::Painter painter(rs.Screen().TopDownSurface());
        float w = static_cast<float>(rs.ScreenWidth()), h = static_cast<float>(rs.ScreenHeight());
        // The bar takes the middle 70 % of the width: on a 540 pixel screen it starts at 81 and is
        // 378 wide. The backing panel reaches 52 pixels above the bar, to hold the caption, and 20
        // below it.
        engine::Rect bar{w * 0.15f, h * 0.5f, w * 0.7f, 10};
        painter.FillRoundedRect({bar.x - 16, bar.y - 52, bar.width + 32, 82}, 12,
                                engine::Color(0, 0, 0, 0.55f));
        painter.FillRoundedRect(bar, 5, engine::Color(1, 1, 1, 0.25f));
        painter.FillRoundedRect(
            {bar.x, bar.y, bar.width * std::clamp(*progress, 0.0f, 1.0f), bar.height}, 5,
            engine::Color(0.55f, 0.8f, 1, 0.95f));
        if (engine::FontPtr font = rs.DefaultFont()) {
            engine::TextStyle style;
            style.size = 20;
            style.align = engine::TextAlignment::Center;
            // Rounding down keeps 99.6 % at 99, so 100 shows only when the download is complete.
            int percent = static_cast<int>(std::floor(std::clamp(*progress, 0.0f, 1.0f) * 100));
            painter.DrawText(
                font.get(),
                InLanguage(self->world(), "空の映像をダウンロード中… ", "Downloading the sky… ") +
                    std::to_string(percent) + "%",
                {bar.x, bar.y - 40, bar.width, 30}, style);
        }
    });
    // Weather that arrives after the room opened changes the sky to it.
    if (GameInstance* gi = GameInstance::Instance()) {
        // Remembers the class the sky starts with, so that a notice repeating it is ignored by
        // FollowWeather.
        shownWeather_ = gi->WeatherID;
        gi->WeatherChanged.Subscribe([this] { FollowWeather(); }, this);
    }
}

void WeatherBackground::FollowWeather() {
    GameInstance* gi = GameInstance::Instance();
    // Without this test a record with an unchanged class would reload the video.
    if (!gi || gi->WeatherID == shownWeather_) return;
    shownWeather_ = gi->WeatherID;
    // Going from 0 to 2 turns on clouds and storm; going from 2 to 1 stops the storm and leaves
    // the clouds.
    if (Clouds) Clouds->gameObject()->SetActive(shownWeather_ == 1 || shownWeather_ == 2);
    if (Storm) Storm->gameObject()->SetActive(shownWeather_ == 2);
    if (Video) {
        // The name is stored before the load, so the loader's own field and the requested clip
        // agree.
        Video->BaseVideoName_ = VideoLoader::ClipForWeather(shownWeather_, Video->BaseVideoName_);
        Video->LoadVideo(Video->BaseVideoName_);
    }
}

void WeatherBackground::LateUpdate() {
    // Until the clip shows its first picture the scene's own sky stays in view.
    if (!Video) return;
    // A negative frame number means no picture yet. The test runs every frame, so the quad is
    // hidden again should the player return to that state.
    auto* player = Video->gameObject()->GetComponent<engine::VideoPlayer>();
    if (auto* renderer = Video->gameObject()->GetComponent<engine::MeshRenderer>())
        renderer->SetEnabled(player && player->frame() >= 0);
}

void WeatherBackground::OnDestroy() {
    // A zero passId_ means that no pass was registered, as when Start never ran.
    if (auto* system = engine::RenderSystem::Of(world()); system && passId_)
        system->RemovePass(passId_);
    passId_ = 0;
    // The player holds a plain pointer to the target, which dies with this component, while the
    // player's object may live a little longer.
    if (Video) {
        if (auto* player = Video->gameObject()->GetComponent<engine::VideoPlayer>())
            player->targetTexture = nullptr;
    }
}

// Builds and wires all parts at once, including those the current weather does not need, so that a
// later change only has to switch them. The returned component belongs to the world.
WeatherBackground* AddWeatherBackground(engine::World& world, engine::Camera* camera) {
    if (!camera) camera = engine::Camera::main();
    if (!world.FindObjectOfType<AssetBundleManager>())
        world.CreateGameObject("AssetBundleManager")->AddComponent<AssetBundleManager>();

    engine::GameObject* root = world.CreateGameObject("WeatherBackground");
    auto* background = root->AddComponent<WeatherBackground>();
    // With no camera at all, the view is 5.625 by 10 units seen from z = -10.
    engine::Vector2 view = camera ? ViewSize(*camera) : engine::Vector2{5.625f, 10};
    engine::Vector3 at = camera ? camera->transform()->position() : engine::Vector3{0, 0, -10};
    // The position is copied once and the root is not a child of the camera, so the sky stays
    // where it is if the camera moves later.
    root->transform()->SetPosition({at.x, at.y, at.z});

    // The video quad.
    auto videoMaterial = std::make_shared<engine::Material>();
    videoMaterial->name = "WeatherVideo";
    videoMaterial->SetTexture("_MainTex", &background->Target());
    videoMaterial->SetBlendMode(engine::BlendMode::Alpha);
    videoMaterial->SetRenderQueue(engine::Shader::QUEUE_TRANSPARENT);
    engine::GameObject* video =
        MakeQuad(world, "WeatherVideo", root->transform(), view, videoMaterial, VIDEO_ORDER);
    // Local to the root: with the camera at z = -10 the quad lies at z = 19.
    video->transform()->localPosition = {0, 0, SKY_DISTANCE};
    GameInstance* gi = world.FindObjectOfType<GameInstance>();
    int weather = gi ? gi->WeatherID : 0;
    auto* player = video->AddComponent<engine::VideoPlayer>();
    // The shipped clip of the weather plays until the downloaded one is prepared.
    std::filesystem::path shipped =
        ShippedAssets(world) / "video" / ("weather" + std::to_string(weather) + ".mp4");
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing;
    // the url then stays unset.
    if (std::filesystem::is_regular_file(shipped, ec)) player->url = shipped.string();
    player->targetTexture = &background->Target();
    player->isLooping = true;
    // Hidden from the start, because LateUpdate first gets to decide only later in the frame.
    video->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    auto* loader = video->AddComponent<VideoLoader>();
    loader->bIsInGameMode = true;
    background->Video = loader;

    // Clouds drift over the sky in cloudy and wet weather.
    auto cloudMaterial = std::make_shared<engine::Material>();
    cloudMaterial->name = "Clouds";
    cloudMaterial->SetMainTexture(MakeCloudTexture());
    // The vertical scale follows the view's proportions, so a tile is twice as tall as wide on any
    // screen: for 5.625 by 10 the scale is 1.2 by 1.067 and a tile covers about 4.69 by 9.38
    // units.
    cloudMaterial->SetMainTextureScale({1.2f, 1.2f * view.y / view.x * 0.5f});
    cloudMaterial->SetBlendMode(engine::BlendMode::Alpha);
    cloudMaterial->SetRenderQueue(engine::Shader::QUEUE_TRANSPARENT);
    engine::GameObject* clouds =
        MakeQuad(world, "Clouds", root->transform(), view, cloudMaterial, VIDEO_ORDER + 1);
    clouds->transform()->localPosition = {0, 0, CLOUD_DISTANCE};
    auto* drift = clouds->AddComponent<ScrollUV_Clouds>();
    // Much slower than the component's default: one full wrap takes about 83 seconds.
    drift->horizontalScrollSpeed = 0.012f;
    drift->verticalScrollSpeed = 0.0f;
    background->Clouds = drift;
    clouds->SetActive(weather == 1 || weather == 2);

    // Lightning and thunder in wet weather.
    engine::GameObject* storm = world.CreateGameObject("Lightning", root->transform());
    storm->transform()->localPosition = {0, 0, BOLT_DISTANCE};
    auto* lightning = storm->AddComponent<Lightning>();
    engine::GameObject* bolt = world.CreateGameObject("LightningBolt", storm->transform());
    bolt->transform()->localPosition = {view.x * 0.15f, view.y * 0.22f, 0};
    auto* boltRenderer = bolt->AddComponent<engine::SpriteRenderer>();
    boltRenderer->sprite = engine::Sprite::FromTexture(MakeBoltTexture(), {0.5f, 0.5f});
    // Makes the 256 pixel sprite half the view high: a view height of 10 gives 51.2 pixels per
    // unit, hence 5 units. Centred 2.2 above the middle, its upper end reaches 4.7, just inside
    // the view's edge at 5.
    boltRenderer->sprite->pixelsPerUnit = 256 / (view.y * 0.5f);
    boltRenderer->sortingOrder = VIDEO_ORDER + 2;
    bolt->SetActive(false);
    lightning->LightningBolt = bolt;
    // Pointers to the four named fields let one loop fill them.
    engine::Ref<engine::AudioSource>* slots[] = {
        &lightning->ThunderAudioA, &lightning->ThunderAudioB, &lightning->ThunderAudioC,
        &lightning->ThunderAudioD};
    for (int i = 0; i < 4; ++i) {
        auto* source = storm->AddComponent<engine::AudioSource>();
        // Seeds 101 to 104 and lengths of 2.5, 3, 3.5 and 4 seconds make the four recordings
        // differ.
        source->clip = MakeThunderClip(101 + i, 2.5f + 0.5f * i);
        *slots[i] = source;
    }
    background->Storm = lightning;
    storm->SetActive(weather == 2);
    return background;
}

}  // namespace game
