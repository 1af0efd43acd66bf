#pragma once
// The room scene "20_Room": camera, sky, field, candle, spare sticks, the player's hand and the
// room controller that spawns the player's networked sparkler, the HUD and the capture
// component.

#include <string>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace scenes {

inline constexpr const char* ROOM_SPARKLER_PREFAB = "Sparkler";

// Where things stand in the room (world units; the camera sees 5.625 x 10 around its centre).
struct RoomLayout {
    // Sparklers share one depth with the other players' copies (which always stand at -9.18),
    // so a tip can touch another player's burning tip.
    static constexpr engine::Vector3 SPAWN{0, -1, -9.18f};
    // The candle stands on the ground in a tall holder, so its flame burns well above the
    // height where a held sparkler drops (-1.3): a tip in the flame lights and stays lit.
    static constexpr engine::Vector3 CANDLE{1.7f, -1.1f, -9.1f};
    // The spare sticks stand in a bucket on the ground.
    static constexpr engine::Vector3 SPARE0{-1.65f, -3.1f, -9};
    static constexpr engine::Vector3 SPARE1{-1.95f, -3.1f, -9};
    static constexpr float CAMERA_Z = -10;
};

// Registers the builder under "20_Room".
void RegisterRoomScene(engine::World& world);
// Builds the room into the world's current scene.
void BuildRoomScene(engine::World& world);
// Registers the sparkler prefab with the world's room client (when there is one).
void RegisterSparklerPrefab(engine::World& world);

// Builds the overlay; returns its root (canvas, group and InGameUIManager).
engine::GameObject* BuildRoomHud(engine::World& world);

}  // namespace scenes
