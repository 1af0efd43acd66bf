#pragma once
// Ready-made weather displays for a scene builder:
//   AddWeatherDisplay: the icon, the temperature (alternating with Fahrenheit) and the
//                      humidity in the top-left corner;
//   AddDebugBoard:     the hidden weather board, opened by a small unmarked spot in the
//                      top-right corner, wired to the display, the weather video and the room.
// Both go on `canvas` when given, else on a screen canvas of their own.

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class DebugManager;
class SampleScene;
class VideoLoader;
class WeatherRenderer;

WeatherRenderer* AddWeatherDisplay(engine::World& world, engine::GameObject* canvas = nullptr);
DebugManager* AddDebugBoard(engine::World& world, engine::GameObject* canvas = nullptr,
                            WeatherRenderer* display = nullptr, VideoLoader* video = nullptr,
                            SampleScene* room = nullptr);

}  // namespace game
