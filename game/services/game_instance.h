#pragma once
// GameInstance: the one object that lives from the first scene until the game ends. It holds
// the player's identity and choices, the weather of the chosen city, the room to enter, the
// pictures taken, the master volume, and the checks of text the player types.
//
// Identity string (PlayerNameTag): first tag word + "#" + second tag word + "/" + name,
// e.g. "騒がしい#祭人/はなこ". It is also the player's nickname in the room service.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/easing.h"
#include "engine/core/reactive_property.h"
#include "engine/core/text_asset.h"
#include "game/services/screen_shot_info.h"
#include "game/services/table_base.h"

namespace engine {
struct Sprite;
}

namespace game {

class WeatherLoader;
struct WeatherEntity;

class GameInstance : public engine::Component {
public:
    static constexpr const char* TAG = "GameInstance";

    GameInstance();

    // The current world's game instance, searched for by type when none is cached; null (and
    // "Null GameInstance" logged) when no loaded scene has one.
    static GameInstance* Instance();
    // The same for a given world (components pass their own).
    static GameInstance* Instance(engine::World& world);

    std::string PlayerNameTag = "騒がしい祭人";
    std::shared_ptr<engine::Sprite> WeatherIcon;
    std::string Temperature;  // "23℃"
    std::string Humidity;     // "60%"
    int32_t WeatherID = 0;    // 0 fair, 1 cloudy or misty, 2 wet
    // Raised after GetWeatherInfo set the four values: a record that arrives while a room or
    // the result is on screen shows at once.
    engine::Event<> WeatherChanged;
    // Set once the debug weather board applied weather by hand: choosing a room then keeps it.
    bool bIsDebugModeWeather = false;
    // The last record the loader delivered, and how many it has delivered (a room shares the
    // fresh ones with its members).
    std::shared_ptr<const WeatherEntity> WeatherRecord;
    uint64_t WeatherRecordCount = 0;

private:
    engine::ReactiveProperty<float> CurrentVolume_{1.0f};

public:
    // The volume setting 0..1; subscribers get the current value and every change.
    const engine::ReadOnlyReactiveProperty<float> CurrentVolume{CurrentVolume_};
    // The setting restored when sound is switched back on.
    float OldCurrentVolume = 1;
    // The curve from volume setting to mixer level.
    engine::Ease EaseType_ = engine::Ease::OutCubic;
    // Played when a fade toward the title scene begins.
    engine::Ref<engine::AudioSource> SE_ToTitle;
    float latitude = 35.68096f;
    float longitude = 139.7673f;
    engine::Ref<WeatherLoader> Loader;
    std::vector<std::shared_ptr<engine::Sprite>> WeatherIcons;  // by weather class, at least 3
    StringIntTable CityIDMaps;  // city display name -> weather-service city number
    bool bIsVisibleNameTag = true;
    // The pictures of the current visit to a room, oldest first.
    std::vector<std::shared_ptr<ScreenShotInfo>> ScreenShotInfoList;
    // The mixer whose "Volume" is the master level in dB; null means the world's master mixer.
    engine::AudioMixer* audioMixer = nullptr;
    std::string JoinRoomName;
    int32_t MaxRoomPlayerNum = 20;
    std::string CreateRoomCityName;
    std::shared_ptr<engine::TextAsset> ngwordFile;  // the banned-word list
    // Half-width katakana -> full-width katakana, 81 entries.
    const std::map<std::string, std::string> DictHalfFullKana;

    void Awake() override;

    // --- identity ---
    // Stores the identity string into the single instance.
    static void SetPlayerNameTag(const std::string& NameTag);
    std::string GetPlayerName() const;           // "はなこ"
    std::string GetPlayerNameTag() const;        // "騒がしい祭人", "Noisy Reveler"
    std::string GetPlayerNameTagFirst() const;   // "騒がしい"
    std::string GetPlayerNameTagSecond() const;  // "祭人"
    // The two tag words as shown: side by side, with a space between two Latin words.
    static std::string JoinTagWords(const std::string& first, const std::string& second);

    // --- volume ---
    // Volume slider: sets the setting and the mixer level 80·curve(vol) − 80 dB.
    void SetActiveSound(float vol);
    // Sound on/off button: off keeps the setting in OldCurrentVolume; on restores it.
    void SwitchActiveSound();
    // (level + 80) / 80 of the mixer's "Volume"; 0 or less means silent.
    float GetMasterVolume() const;

    // --- typed text ---
    // True when the text, after the katakana width conversion, contains a banned word. Case,
    // full-width Latin and the half-width prolonged mark do not hide a word; an entry written
    // "<word>" matches only as a whole word, any other also inside a word.
    bool CheckNGWord(const std::string& word);
    // Half-width katakana to full-width (voiced forms first); everything else unchanged.
    std::string HalftoFullWidthNum(const std::string& sentence) const;

    // --- weather ---
    // Starts a weather update for the city with this display name; returns at once, the four
    // weather values change when the answer arrives. A city missing from CityIDMaps is logged
    // and nothing is requested.
    void UpdateWeatherInfo(const std::string& CityName);
    // The loader's callback: sets WeatherIcon, Temperature, Humidity and WeatherID.
    void GetWeatherInfo(const WeatherEntity& weatherEntity);
    // Maps an icon code ("10n") to its weather class, stores the class in the single
    // instance's WeatherID and returns the class's icon.
    std::shared_ptr<engine::Sprite> GetSpriteByWeatherID(const std::string& WeatherID);

private:
    engine::AudioMixer& Mixer() const;
    void SetMixerLevel(float decibels);

    bool warnedEmptyNgEntry_ = false;
};

// The half-width to full-width katakana table of GameInstance::DictHalfFullKana.
std::map<std::string, std::string> BuildHalfFullKanaTable();

}  // namespace game
