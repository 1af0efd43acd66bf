#pragma once
// The scenes the game's code names. The start and room scenes are reached only through scene
// data (scene buttons, builders); their names are here so that data agrees on them.

#include <string_view>

namespace game::SceneNames {

inline constexpr std::string_view Start = "00_Start";
inline constexpr std::string_view Title = "10_Title";
inline constexpr std::string_view TitleApp = "10_Title_App";
inline constexpr std::string_view UpdateInfo = "02_UpdateInfo";
inline constexpr std::string_view Room = "20_Room";
inline constexpr std::string_view Result = "30_Result";
inline constexpr std::string_view DemoResult = "Demo_Result";

// A scene whose name holds this shows the loading label while a fade leaves it.
inline constexpr std::string_view TitleMarker = "Title";

}  // namespace game::SceneNames
