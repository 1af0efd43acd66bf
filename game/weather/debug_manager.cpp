/*
 * Shows or hides a board and, on apply, overrides the game instance's weather with what was
 * entered there. ApplyWeather turns the dropdown's choice into an icon code and starts or stops
 * the rain sound, stores icon, temperature and humidity with the debug flag, and only then reloads
 * the renderer and restarts the video.
 */
#include "game/weather/debug_manager.h"

#include "engine/core/game_object.h"
#include "game/media/video_loader.h"
#include "game/rooms/sample_scene.h"
#include "game/services/game_instance.h"
#include "game/weather/weather_renderer.h"

namespace game {

void DebugManager::OpenDebugUI() {
    if (BaseCanvasGroup_) BaseCanvasGroup_->SetAlpha(1);
    if (DebugBoard_) DebugBoard_->gameObject()->SetActive(true);
}

void DebugManager::CloseDebugUI() {
    if (BaseCanvasGroup_) BaseCanvasGroup_->SetAlpha(0);
    if (DebugBoard_) DebugBoard_->gameObject()->SetActive(false);
}

void DebugManager::ApplyWeather() {
    // An empty field is filled with 1, so the text built below is 1℃ rather than a bare unit.
    if (Temperatureature_ && Temperatureature_->text().empty()) Temperatureature_->SetText("1");
    if (Humidity_ && Humidity_->text().empty()) Humidity_->SetText("1");

    int choice = WeatherDropdown_ ? WeatherDropdown_->value() : 0;
    engine::AudioSource* rain = SampleScene_ ? SampleScene_->RainSound_.get() : nullptr;
    std::string code = "01n";
    switch (choice) {
        case 0:
        case 1:
            code = choice == 0 ? "01n" : "03n";
            if (rain && rain->isPlaying()) rain->Stop();
            break;
        case 2:
            code = "09n";
            if (rain) rain->Play();
            break;
        // Another choice keeps 01n and leaves the rain sound as it is.
        default:
            break;
    }

    GameInstance* gi = GameInstance::Instance();
    if (!gi) return;
    gi->WeatherIcon = gi->GetSpriteByWeatherID(code);
    gi->Temperature = (Temperatureature_ ? Temperatureature_->text() : std::string("1")) + "℃";
    gi->Humidity = (Humidity_ ? Humidity_->text() : std::string("1")) + "%";
    gi->bIsDebugModeWeather = true;
    if (WeatherRenderer_) WeatherRenderer_->Reload();
    if (VideoLoader_) VideoLoader_->Restart();
}

}  // namespace game
