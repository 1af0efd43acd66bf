#pragma once
// The room's sky: the weather video behind everything, drifting clouds in cloudy and wet
// weather, lightning with thunder in wet weather, and, while the clip is still being
// downloaded for the first time, a progress bar over the screen.
//
//   game::AddWeatherBackground(world, camera);   // in the room scene's builder
//
// The video plays into a render target shown on a quad that fills the camera's view, drawn
// over a scene's own painted sky (sorting order -100) once the clip shows its first picture
// and under everything else the scene draws (orders from -60 up); the weather is read when the
// scene starts and followed when a record arrives later.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"

namespace game {

class AssetBundleManager;
class VideoLoader;
class Lightning;
class ScrollUV_Clouds;

class WeatherBackground : public engine::Component {
public:
    static constexpr int VIDEO_WIDTH = 270, VIDEO_HEIGHT = 480;
    // Objects set up by AddWeatherBackground.
    engine::Ref<VideoLoader> Video;
    engine::Ref<ScrollUV_Clouds> Clouds;
    engine::Ref<Lightning> Storm;

    WeatherBackground();
    ~WeatherBackground() override;

    engine::RenderTexture& Target() { return *target_; }
    // 0..1 while the clip is being downloaded, nothing otherwise.
    std::optional<float> DownloadProgress() const;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    // Sky, clouds and lightning of the game instance's current weather class.
    void FollowWeather();

private:
    int32_t shownWeather_ = 0;
    std::unique_ptr<engine::RenderTexture> target_;
    int passId_ = 0;
    mutable engine::Ref<AssetBundleManager> bundles_;
    mutable int64_t nextBundleSearch_ = 0;
};

// Builds the sky in the current scene in front of `camera` (the main camera when null).
WeatherBackground* AddWeatherBackground(engine::World& world, engine::Camera* camera = nullptr);

}  // namespace game
