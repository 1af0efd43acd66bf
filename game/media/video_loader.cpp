/*
 * Points the video player on this object at a local file and starts it once the player reports
 * that it is prepared. Start picks the clip, then either uses the shipped assets folder or waits
 * for a download; both routes set the url, subscribe to prepareCompleted and call Prepare, in that
 * order. PrepareCompleted then runs ShowMovie to begin playback. A separate loop-point
 * subscription steps through numbered clips and feeds them into the same preparation.
 */
#include "game/media/video_loader.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "game/media/asset_bundle_manager.h"
#include "game/services/game_instance.h"

namespace game {

std::string VideoLoader::ClipForWeather(int32_t weatherID, const std::string& fallback) {
    switch (weatherID) {
        case 0:
            return SUNNY;
        case 1:
            return CLOUDY;
        case 2:
            return RAINY;
        default:
            return fallback;
    }
}

void VideoLoader::Awake() {
    // The loader needs a player on its own object.
    if (!gameObject()->GetComponent<engine::VideoPlayer>())
        gameObject()->AddComponent<engine::VideoPlayer>();
}

engine::VideoPlayer* VideoLoader::Player() {
    return gameObject()->GetComponent<engine::VideoPlayer>();
}

std::string VideoLoader::StreamingAssetsFolder() const {
    if (auto* platform = world().GetService<engine::PlatformServices>())
        return platform->paths.AssetsFolder().string();
    return engine::Paths::FindAssetsFolder().string();
}

void VideoLoader::Start() {
    if (bIsInGameMode) {
        CurrentPlayer = Player();
        GameInstance* gi = GameInstance::Instance();
        // Without a game instance the class counts as 0, which selects the sunny clip. A class
        // outside 0 to 2, such as 7, keeps the name already set.
        BaseVideoName_ = ClipForWeather(gi ? gi->WeatherID : 0, BaseVideoName_);
        if (CurrentPlayer) {
            CurrentPlayer->isLooping = true;
            CurrentPlayer->Play();
        }
    }
    if (!bIsLocalDownload_) {
        LoadVideo(BaseVideoName_);
        return;
    }
    engine::VideoPlayer* player = Player();
    if (!player) return;
    player->source = engine::VideoSource::Url;
    player->isLooping = true;
    player->url = StreamingAssetsFolder() + "/" + BaseVideoName_;
    // Subscribing comes before Prepare so that a completion raised at once is not missed.
    SubscribePrepareCompleted(*player);
    player->Prepare();
}

void VideoLoader::LoadVideo(std::string Path) {
    (void)LoadVideoTask(std::move(Path));
}

engine::Task<void> VideoLoader::LoadVideoTask(std::string Path) {
    // Tracks whether this component still exists. After the wait, members may be touched only once
    // this reference has been tested.
    engine::Ref<VideoLoader> self(this);
    if (AssetBundleManager* manager = AssetBundleManager::Instance())
        co_await manager->DownloadVideoFromWeb(Path);
    if (!self) co_return;  // the scene went while the file came
    auto parts = AssetBundleManager::SplitName(Path);
    if (parts.size() < 2) co_return;  // logged by the download
    engine::VideoPlayer* player = Player();
    if (!player) co_return;
    player->source = engine::VideoSource::Url;
    // The manager is looked up again because it may have gone during the wait. For the sunny clip
    // the url ends in "/V_AppIngame_Sunny_1.mp4", the name under which the download stored it.
    player->url =
        (AssetBundleManager::Instance() ? AssetBundleManager::Instance()->DataFolder().string()
                                        : engine::Paths::FromEnvironment().DataFolder().string()) +
        "/" + parts[1];
    SubscribePrepareCompleted(*player);
    player->Prepare();
}

void VideoLoader::SubscribePrepareCompleted(engine::VideoPlayer& player) {
    prepareSub_ =
        player.prepareCompleted.Subscribe([this](engine::VideoPlayer& p) { PrepareCompleted(p); });
}

void VideoLoader::SubscribeSeekCompleted(engine::VideoPlayer& player) {
    seekSub_ =
        player.loopPointReached.Subscribe([this](engine::VideoPlayer& p) { SeekCompleted(p); });
}

void VideoLoader::PrepareCompleted(engine::VideoPlayer& player) {
    // Each preparation starts playback once.
    prepareSub_.Dispose();
    StartCoroutine(ShowMovie(player));
}

engine::Routine VideoLoader::ShowMovie(engine::VideoPlayer& player) {
    ++showCount_;
    engine::Ref<engine::VideoPlayer> p(&player);
    player.SetFrame(1);
    player.Play();
    player.SetFrame(1);
    while (p && p->frame() < 1) co_await engine::NextFrame();
}

void VideoLoader::SeekCompleted(engine::VideoPlayer& player) {
    (void)player;
    seekSub_.Dispose();
    // Index runs from 1 to MaxIndex and wraps: with MaxIndex 3 it goes 1, 2, 3, 1, and with
    // MaxIndex 1 it stays at 1.
    Index = Index + 1 > MaxIndex ? 1 : Index + 1;
    engine::VideoPlayer* own = Player();
    if (!own) return;
    own->source = engine::VideoSource::Url;
    // A sequence needs BaseVideoName_ without its extension: "intro" with Index 2 gives
    // "intro_2.mp4", read from the shipped assets folder.
    own->url =
        StreamingAssetsFolder() + "/" + BaseVideoName_ + "_" + std::to_string(Index) + ".mp4";
    SubscribePrepareCompleted(*own);
    // Renewed here because the handler disposed of its subscription on entry; without this the
    // sequence would stop after one step.
    SubscribeSeekCompleted(*own);
    own->Prepare();
}

}  // namespace game
