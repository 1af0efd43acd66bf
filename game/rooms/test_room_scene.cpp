/*
 * Connects on its own and enters a fixed room: reaching the server triggers the join, and joining
 * triggers the spawn. Both handlers are subscribed before ConnectUsingSettings and do nothing
 * while the component is inactive or disabled.
 */
#include "game/rooms/test_room_scene.h"

#include "engine/core/log.h"
#include "game/rooms/room_spawn.h"
#include "net/client/room_client.h"

namespace game {

void TestRoomScene::Start() {
    client_ = net::CurrentRoomClient();
    if (!client_) {
        engine::Log::Warning("TestRoomScene: no room client; the test room cannot be entered");
        return;
    }
    client_->OnConnectedToMaster.Subscribe(
        [this] {
            if (!isActiveAndEnabled()) return;
            net::RoomOptions options;  // listed, open, no limit, no properties
            client_->JoinOrCreateRoom(TEST_ROOM_NAME, options);
        },
        this);
    client_->OnJoinedRoom.Subscribe(
        [this] {
            // The template's rotation is kept here, whereas SampleScene spawns with the identity
            // rotation.
            if (isActiveAndEnabled()) SpawnOwnObject(*client_, SpawnObject.get(), true);
        },
        this);
    client_->ConnectUsingSettings();
    client_->SetNickName(TEST_NICKNAME);
}

void TestRoomScene::ExitConnet(bool) {
    if (client_ && client_->IsConnected()) client_->Disconnect();
}

}  // namespace game
