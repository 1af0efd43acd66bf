// The capture routines no request starts, and the texture helpers of the capture component.

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "game/capture/screen_shot_crop.h"
#include "game/capture/sns_manager.h"
#include "game/services/game_instance.h"
#include "game/services/screen_shot_info.h"
#include "game/ui/hud/in_game_ui_manager.h"

namespace game {

// Reads the whole screen through GrabInto and crops afterwards, unlike the end-of-frame handler,
// which reads the kept block directly. It does not set bIsProcess or bIsNotNotify itself;
// bIsNotNotify must already tell a manual capture from an automatic one.
engine::Routine SNSManager::UpdateScreenshotTexture() {
    co_await engine::WaitForEndOfFrame();
    auto grab =
        std::make_shared<engine::Texture2D>(engine::Screen::width(), engine::Screen::height());
    screenShot = grab;
    if (!GrabInto(*grab, 24)) co_return;  // stays in flight, as this variant always did
    RecordPicture(*grab, !bIsNotNotify, true);
    if (bIsNotNotify)
        if (auto* hud = world().FindObjectOfType<InGameUIManager>()) hud->CaptureScreenShotNotify();
    bIsProcess = bIsNotNotify = false;
    screenShot.reset();
}

// Renders the main camera once more into an off-screen texture instead of reading the screen, so
// the picture holds what that camera draws, at full screen size and without cropping.
engine::Routine SNSManager::CaptchaScreen() {
    co_await engine::WaitForEndOfFrame();
    auto* camera = engine::Camera::main();
    if (!camera) {
        engine::Log::Warning("SNSManager: no main camera to render; no picture taken");
        co_return;
    }
    int w = engine::Screen::width(), h = engine::Screen::height();
    // `target` owns the texture until the routine ends; `rt` merely borrows it and is cleared
    // before that.
    auto target = std::make_unique<engine::RenderTexture>(w, h, 24);
    rt = target.get();
    camera->targetTexture = rt;
    camera->Render();
    // `prev` was saved in Start; without this the camera would go on drawing into a texture about
    // to be destroyed.
    camera->targetTexture = prev;

    auto picture = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGB24);
    // ReadPixels reads from the active render texture, so this has to be set first.
    engine::RenderTexture::active = rt;
    picture->ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    engine::RenderTexture::active = nullptr;
    rt = nullptr;

    auto info = std::make_shared<ScreenShotInfo>();
    info->fileName = ScreenShotFileNameSeconds(world().time().Now());
    info->texture = picture;
    info->ScreenRect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    // Without a game instance the picture is dropped when the routine's references end.
    if (auto* instance = GameInstance::Instance())
        instance->ScreenShotInfoList.push_back(std::move(info));
}

// Row j takes row h - 1 - j: with h = 3, rows 0, 1, 2 become 2, 1, 0. The second buffer is needed
// because writing in place would overwrite rows still to be read.
void SNSManager::FlipTextureVertically(engine::Texture2D& texture) {
    int w = texture.width(), h = texture.height();
    std::vector<engine::Color32> pixels = texture.GetPixels32();
    std::vector<engine::Color32> flipped(pixels.size());
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            flipped[static_cast<size_t>(j) * w + i] =
                pixels[static_cast<size_t>(h - 1 - j) * w + i];
    texture.SetPixels32(flipped);
    texture.Apply();
}

engine::SpritePtr SNSManager::CreateSpriteFromBytes(const std::vector<uint8_t>& bytes) {
    // A cheap length check before decoding; longer input can still be rejected by LoadImage, which
    // also ends in null.
    if (bytes.size() < 24) {
        engine::Log::Warning("CreateSpriteFromBytes: " + std::to_string(bytes.size()) +
                             " bytes are too few for a PNG; no sprite");
        return nullptr;
    }
    // The decoder takes the size from the header itself; a texture sized from untrusted header
    // fields up front could ask for gigabytes.
    auto texture = std::make_shared<engine::Texture2D>();
    if (!texture->LoadImage(bytes)) return nullptr;
    // The rectangle needs the decoded size, so the sprite is made after LoadImage has succeeded.
    return engine::Sprite::Create(
        texture,
        {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
        {0, 0});
}

}  // namespace game
