#pragma once
// Every scene's name, the one place the code and the scene data take them from.

#include <string_view>

namespace game::SceneNames {

inline constexpr std::string_view Start = "00_Start";
inline constexpr std::string_view Title = "10_Title";
inline constexpr std::string_view TitleApp = "10_Title_App";
inline constexpr std::string_view UpdateInfo = "02_UpdateInfo";
inline constexpr std::string_view Room = "20_Room";
inline constexpr std::string_view Result = "30_Result";
inline constexpr std::string_view DemoRoom = "Demo_Room";
inline constexpr std::string_view DemoResult = "Demo_Result";

// A scene whose name holds this shows the loading label while a fade leaves it.
inline constexpr std::string_view TitleMarker = "Title";

}  // namespace game::SceneNames
