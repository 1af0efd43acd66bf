#pragma once
// TestRoomScene: the stripped-down controller of the test room scene. Connects, enters the
// fixed test room under a fixed nickname and spawns the player's object.

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace net {
class IRoomClient;
}

namespace game {

class TestRoomScene : public engine::Component {
public:
    static constexpr const char* TEST_ROOM_NAME = "TestRoom2";
    static constexpr const char* TEST_NICKNAME = "TestName";

    engine::Ref<engine::GameObject> SpawnObject;

    void Start() override;
    // Disconnects if connected; the argument is ignored and no panel is shown.
    void ExitConnet(bool bIsSuccess);

private:
    net::IRoomClient* client_ = nullptr;
};

}  // namespace game
