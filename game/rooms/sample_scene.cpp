/*
 * Runs the room scene from connection to spawn through the client's events. Start subscribes and
 * then either joins the room chosen in GameInstance or, when not connected yet, connects and lets
 * OnConnectedToMaster enter the development room. OnJoinedRoom settles the weather and sets
 * spawnPending_, after which Update retries SpawnWhenPlaced until the others have arrived or the
 * wait is over. Weather travels through the room's property in both directions, and sharedRecords_
 * keeps Update from sending the same fetched record again.
 */
#include "game/rooms/sample_scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/rooms/room_spawn.h"
#include "game/rooms/room_weather.h"
#include "game/services/game_instance.h"
#include "game/weather/data/weather_entity.h"
#include "net/client/room_client.h"

namespace game {

// A plain cast to one byte would wrap: 300 would become 44 instead of 255.
uint8_t ClampRoomPlayerLimit(int maxPlayers) {
    int clamped = std::clamp(maxPlayers, 1, 255);
    if (clamped != maxPlayers)
        engine::Log::Warning("MaxRoomPlayerNum " + std::to_string(maxPlayers) +
                             " is outside 1..255; using " + std::to_string(clamped));
    return static_cast<uint8_t>(clamped);
}

net::RoomOptions SampleScene::NormalRoomOptions(int maxPlayers, const std::string& cityName,
                                                bool listed) {
    net::RoomOptions options;
    options.IsVisible = listed;
    options.IsOpen = true;
    options.MaxPlayers = ClampRoomPlayerLimit(maxPlayers);
    options.CustomRoomProperties[CITY_PROPERTY] = cityName;
    options.CustomRoomPropertiesForLobby = {CITY_PROPERTY};
    options.EmptyRoomTtl = 0;
    options.PlayerTtl = 0;
    options.CleanupCacheOnLeave = true;
    options.BroadcastPropsChangeToAll = true;
    return options;
}

void SampleScene::Start() {
    // Rain that shows up late is heard too; a late fair record stops it.
    if (GameInstance* gi = GameInstance::Instance())
        gi->WeatherChanged.Subscribe(
            [this, gi] {
                // Before the own sparkler stands in the room the spawn starts the rain.
                if (!RainSound_ || !client_ || !client_->IsInRoom() || spawnPending_) return;
                // The isPlaying tests leave a sound alone that is already in the right state, so a
                // second rainy record does not start the clip again.
                if (gi->WeatherID == 2 && !RainSound_->isPlaying()) RainSound_->Play();
                if (gi->WeatherID != 2 && RainSound_->isPlaying()) RainSound_->Stop();
            },
            this);
    client_ = net::CurrentRoomClient();
    if (!client_) {
        engine::Log::Warning("SampleScene: no room client; the room cannot be entered");
        return;
    }
    // The handlers are in place before ConnectUsingSettings below, so they cannot miss an event
    // that connecting sets off.
    client_->OnConnectedToMaster.Subscribe([this] { OnConnectedToMaster(); }, this);
    client_->OnJoinedRoom.Subscribe([this] { OnJoinedRoom(); }, this);
    client_->OnJoinRoomFailed.Subscribe(
        [this](int16_t code, const std::string& message) { OnJoinRoomFailed(code, message); },
        this);
    client_->OnRoomPropertiesChanged.Subscribe(
        [this](const net::Properties& changed) { OnRoomPropertiesChanged(changed); }, this);

    if (!client_->IsConnected()) {
        client_->ConnectUsingSettings();
        return;
    }
    auto* instance = GameInstance::Instance();
    int maxPlayers = instance ? instance->MaxRoomPlayerNum : 20;
    std::string city = instance ? instance->CreateRoomCityName : "";
    std::string room = instance ? instance->JoinRoomName : "";
    client_->JoinOrCreateRoom(room, NormalRoomOptions(maxPlayers, city));
}

void SampleScene::OnConnectedToMaster() {
    if (!isActiveAndEnabled()) return;
    auto* instance = GameInstance::Instance();
    int maxPlayers = instance ? instance->MaxRoomPlayerNum : 20;
    client_->JoinOrCreateRoom(DEV_ROOM_NAME, NormalRoomOptions(maxPlayers, DEV_ROOM_CITY, false));
}

void SampleScene::OnJoinedRoom() {
    if (!isActiveAndEnabled()) return;
    // The room's weather is everybody's; a room without one takes this player's.
    if (auto* instance = GameInstance::Instance()) {
        // Records fetched before the join are marked as seen, so Update does not push them over
        // the weather the room already has.
        sharedRecords_ = instance->WeatherRecordCount;
        if (!ApplyRoomWeather(client_->CurrentRoomProperties(), *instance) &&
            instance->WeatherRecord)
            ShareWeather(*instance->WeatherRecord);
    }
    // The others' sparklers arrive right behind the join; the own one takes a free place among
    // them, so spawning waits for them (a moment at most).
    spawnPending_ = true;
    spawnWaited_ = 0;
    // Tried at once, so a player alone in the room does not wait for the next frame.
    SpawnWhenPlaced();
}

void SampleScene::SpawnWhenPlaced() {
    // Leaving the room during the wait drops the spawn; a later join requests it anew with a fresh
    // wait.
    if (!spawnPending_ || !client_ || !client_->IsInRoom()) {
        spawnPending_ = false;
        return;
    }
    // With frames of 0.25 s and somebody still missing, the fourth Update brings spawnWaited_ to
    // 1.0 and the spawn goes ahead anyway.
    if (spawnWaited_ < SPAWN_WAIT && !OthersHaveArrived(world(), *client_)) return;
    spawnPending_ = false;
    if (!SpawnObject) {
        // Nothing is spawned from null; the call is there for its warning, and the rain is not
        // started here either.
        SpawnOwnObject(*client_, nullptr, false);
        return;
    }
    const engine::Vector3 place = FreeRowPlace(SpawnObject->transform()->position(), RowSpacing,
                                               TakenRowPlaces(world()), RowKeepClearX);
    SpawnOwnObjectAt(*client_, SpawnObject.get(), place, /*keepTemplateRotation=*/false);
    auto* instance = GameInstance::Instance();
    // The WeatherChanged handler does nothing while the spawn is pending, so rain that is already
    // known has to start here.
    if (instance && instance->WeatherID == 2 && RainSound_) RainSound_->Play();
}

void SampleScene::OnJoinRoomFailed(int16_t code, const std::string& message) {
    engine::Log::Warning("ルーム参加に失敗しました: " + message);
}

void SampleScene::ShareWeather(const WeatherEntity& record) {
    client_->SetRoomProperties({{WEATHER_PROPERTY, net::Value(WeatherToRoomText(record))}});
}

void SampleScene::OnRoomPropertiesChanged(const net::Properties& changed) {
    if (!isActiveAndEnabled()) return;
    // The weather's displays and the rain follow the game instance's change.
    if (auto* instance = GameInstance::Instance()) ApplyRoomWeather(changed, *instance);
}

void SampleScene::Update() {
    // A record fetched while in the room is news for everyone in it.
    if (auto* instance = GameInstance::Instance(); instance && client_ && client_->IsInRoom() &&
                                                   instance->WeatherRecordCount != sharedRecords_) {
        // If several records came in since the last frame, only the one now in WeatherRecord is
        // sent.
        sharedRecords_ = instance->WeatherRecordCount;
        if (instance->WeatherRecord) ShareWeather(*instance->WeatherRecord);
    }
    if (spawnPending_) {
        spawnWaited_ += world().time().unscaledDeltaTime;
        SpawnWhenPlaced();
    }
    if (!client_ || !client_->IsConnected()) ShowGoHome();
}

void SampleScene::ExitConnet(bool bIsSuccess) {
    if (client_ && client_->IsConnected()) client_->Disconnect();
    // With false the panel is not shown here, but Update still shows it once it finds the
    // connection gone.
    if (bIsSuccess) ShowGoHome();
}

void SampleScene::ShowGoHome() {
    // The activeSelf test lets Update call this frame after frame without activating the panel
    // again.
    if (GoHomeUI && !GoHomeUI->activeSelf()) GoHomeUI->SetActive(true);
}

}  // namespace game
