#pragma once
// VideoLoader: plays the weather background clip on the video player of its own object. In
// in-game mode the clip follows GameInstance::WeatherID (sunny, cloudy, rainy); it is fetched
// once through the AssetBundleManager (or read from the shipped assets folder) and playback
// starts at frame 1 once the player is prepared.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/task.h"
#include "engine/media/video_player.h"

namespace game {

class VideoLoader : public engine::Component {
public:
    static constexpr const char* SUNNY = "movie_ingame_sunny/V_AppIngame_Sunny_1.mp4";
    static constexpr const char* CLOUDY = "movie_ingame_cloudy/V_AppIngame_Cloudy_1.mp4";
    static constexpr const char* RAINY = "movie_ingame_rainy/V_AppIngame_Rainy_1.mp4";

    int32_t Index = 1;
    int32_t MaxIndex = 1;
    engine::Ref<engine::VideoPlayer> CurrentPlayer;
    bool bIsInGameMode = false;
    // The clip as "folder/file"; replaced by the weather clip in in-game mode.
    std::string BaseVideoName_ = "xxxx.mp4";
    // True: play from the shipped assets folder; false: download and play the local copy.
    bool bIsLocalDownload_ = false;

    // The weather clip for a weather class; `fallback` for any other class.
    static std::string ClipForWeather(int32_t weatherID, const std::string& fallback);

    void Awake() override;
    void Start() override;
    // Download-then-play, fire and forget.
    void LoadVideo(std::string Path);
    void PrepareCompleted(engine::VideoPlayer& player);
    engine::Routine ShowMovie(engine::VideoPlayer& player);
    // Moves to the next clip of a numbered sequence at the player's loop point.
    void SeekCompleted(engine::VideoPlayer& player);
    // Does nothing: the clip is chosen once, when the scene starts.
    void Restart() {}

    // Subscribes SeekCompleted to the player's loop point (the sequence runs only then).
    void SubscribeSeekCompleted(engine::VideoPlayer& player);
    // How many times playback was started after a preparation.
    int ShowCount() const { return showCount_; }

private:
    engine::Task<void> LoadVideoTask(std::string Path);
    void SubscribePrepareCompleted(engine::VideoPlayer& player);
    engine::VideoPlayer* Player();
    std::string StreamingAssetsFolder() const;

    engine::Subscription prepareSub_;
    engine::Subscription seekSub_;
    int showCount_ = 0;
};

}  // namespace game
