#pragma once
// One picture taken in a room. The picture list owns its records and each record owns its
// texture, so a picture stays alive for as long as it is in the list (through the result scene).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture2d.h"

namespace game {

struct ScreenShotInfo {
    // The part of `texture` that is the picture; always (0, 0, width, height) when captured.
    // Show it as a sprite cut by this rectangle, pivot at its lower-left corner.
    engine::Rect ScreenRect;
    // Upright RGBA8 pixels, bottom row first.
    engine::Texture2DPtr texture;
    // An encoded copy; nothing fills it at capture time.
    std::vector<uint8_t> bytes;
    // "Sparkler_yyyy-MM-dd-HHmmssfff.png", local time of the capture.
    std::string fileName;
    // Persistent data folder joined with fileName once the picture is saved or shared.
    std::string path;
    bool bIsAuto = false;
};

// The list in GameInstance holds records by pointer so the gallery and the result screen can
// keep one while the list changes.
using ScreenShotInfoList = std::vector<std::shared_ptr<ScreenShotInfo>>;

}  // namespace game
