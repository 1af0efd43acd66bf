#pragma once
// SampleScene: the room scene's controller. Takes the player from the lobby into the chosen
// room, spawns the player's own networked sparkler for everyone, starts the rain in wet
// weather and shows the go-home panel once the connection is gone.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "net/protocol/messages.h"

namespace net {
class IRoomClient;
}

namespace game {

struct WeatherEntity;

class SampleScene : public engine::Component {
public:
    // The unlisted room a client enters when it reaches the matchmaking server on its own.
    static constexpr const char* DEV_ROOM_NAME = "DevRoom1";
    static constexpr const char* DEV_ROOM_CITY = "東京";
    static constexpr const char* CITY_PROPERTY = "CityName";

    // Template of the player's sparkler: its name is the registered prefab name, its position
    // the spawn point. Kept inactive in the scene.
    engine::Ref<engine::GameObject> SpawnObject;
    // Designed hidden; shown when the connection is gone.
    engine::Ref<engine::GameObject> GoHomeUI;
    engine::Ref<engine::AudioSource> RainSound_;
    // The players' sparklers stand side by side this far apart, each in a place of its own.
    float RowSpacing = 1.1f;
    // Places of the row kept free of sparklers (x of the candle's flame).
    std::vector<float> RowKeepClearX;
    // Real seconds the spawn waits for the others' sparklers to arrive after the join.
    static constexpr float SPAWN_WAIT = 1.0f;

    void Start() override;
    void Update() override;

    // Leaves the service; with true also shows the go-home panel.
    void ExitConnet(bool bIsSuccess);

    // Room options for a room this player creates (also used by the development room).
    static net::RoomOptions NormalRoomOptions(int maxPlayers, const std::string& cityName,
                                              bool listed = true);

private:
    void OnConnectedToMaster();
    void OnJoinedRoom();
    void OnJoinRoomFailed(int16_t code, const std::string& message);
    void SpawnWhenPlaced();
    void ShareWeather(const WeatherEntity& record);
    void OnRoomPropertiesChanged(const net::Properties& changed);
    void ShowGoHome();

    net::IRoomClient* client_ = nullptr;
    bool spawnPending_ = false;
    uint64_t sharedRecords_ = 0;  // the loader's records seen (shared or superseded by the room's)
    float spawnWaited_ = 0;
};

// The player limit travels as one byte: 1..255, anything else is clamped into that range.
uint8_t ClampRoomPlayerLimit(int maxPlayers);

}  // namespace game
