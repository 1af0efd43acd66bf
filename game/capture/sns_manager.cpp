#include "game/capture/sns_manager.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_capture.h"
#include "game/capture/screen_shot_crop.h"
#include "game/services/game_instance.h"
#include "game/services/screen_shot_info.h"
#include "game/ui/hud/in_game_ui_manager.h"

namespace game {

using engine::RenderTexture;

void SNSManager::Start() {
    if (auto* camera = engine::Camera::main()) prev = camera->targetTexture;
    bIsSelfCapture = false;
}

void SNSManager::OnDestroy() {
    Unregister();
    screenShot.reset();
}

void SNSManager::StartScreenShot() {
    if (bIsProcess) return;
    if (auto* instance = GameInstance::Instance()) {
        auto& list = instance->ScreenShotInfoList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& info) { return !info || info->bIsAuto; }),
                   list.end());
    }
    bIsSelfCapture = true;
    bIsProcess = true;
    bIsNotNotify = true;
    StartCoroutine(UpdateScreenshotTextureRendering());
}

void SNSManager::StartScreenShotAuto() {
    if (bIsProcess) return;
    bIsProcess = true;
    bIsNotNotify = false;
    StartCoroutine(UpdateScreenshotTextureRendering());
}

void SNSManager::Unregister() {
    if (handlerOwner_ && handlerId_) handlerOwner_->OnEndFrameRendering.Remove(handlerId_);
    handlerOwner_ = nullptr;
    handlerId_ = 0;
}

engine::Routine SNSManager::UpdateScreenshotTextureRendering() {
    auto* system = engine::RenderSystem::Of(world());
    if (!system) {
        // Nothing draws in this world, so no frame would ever arrive: give the request up.
        engine::Log::Warning("SNSManager: this world draws nothing; no picture taken");
        bIsProcess = bIsNotNotify = false;
        co_return;
    }
    if (!handlerId_) {
        handlerOwner_ = system;
        handlerId_ = system->OnEndFrameRendering.Add(
            [this](engine::RenderSystem& context, const std::vector<engine::Camera*>& cameras) {
                OnEndFrameRendering(context, cameras);
            });
    }
    while (!screenShot) co_await engine::WaitForEndOfFrame();

    // The handler already cut the kept block out of the frame: it becomes the picture as it is.
    auto started = std::chrono::steady_clock::now();
    RecordPicture(screenShot, !bIsNotNotify);
    lastCaptureSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (bIsNotNotify)
        if (auto* hud = world().FindObjectOfType<InGameUIManager>()) hud->CaptureScreenShotNotify();
    bIsProcess = bIsNotNotify = false;
    screenShot.reset();
    Unregister();
}

void SNSManager::RecordPicture(const engine::Texture2D& grab, bool isAuto, bool crop) {
    engine::Texture2DPtr picture;
    if (crop) {
        CropBlock block = ComputeCropBlock(engine::Screen::width(), engine::Screen::height(),
                                           grab.width(), Screenshot_Width, Screenshot_Height);
        picture = CropTexture(grab, block);
    } else {
        picture = std::make_shared<engine::Texture2D>();
        picture->MutablePixels() = grab.Pixels();
    }
    RecordPicture(std::move(picture), isAuto);
}

void SNSManager::RecordPicture(engine::Texture2DPtr picture, bool isAuto) {
    auto info = std::make_shared<ScreenShotInfo>();
    info->fileName = ScreenShotFileName(world().time().Now());
    info->texture = picture;
    info->bIsAuto = isAuto;
    info->ScreenRect = {0, 0, static_cast<float>(picture->width()),
                        static_cast<float>(picture->height())};
    picture->name = info->fileName;
    if (auto* instance = GameInstance::Instance())
        instance->ScreenShotInfoList.push_back(std::move(info));
}

void SNSManager::OnEndFrameRendering(engine::RenderSystem&, const std::vector<engine::Camera*>&) {
    auto started = std::chrono::steady_clock::now();
    // Only the kept block is read, straight from the framebuffer into the picture's own
    // storage, turned upright in the same copy: no full-screen grab, no temporary targets.
    int w = engine::Screen::width(), h = engine::Screen::height();
    CropBlock block = ComputeCropBlock(w, h, w, Screenshot_Width, Screenshot_Height);
    auto picture = std::make_shared<engine::Texture2D>();
    screenShot = picture;  // handed over before the read: a failed read still leaves a picture
    try {
        engine::ScreenCapture::CaptureScreenBlockIntoTexture(*picture, block.x, block.y,
                                                             block.width, block.height);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Exception: ") + e.what());
    }
    lastCaptureSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The finished screen, upright, into `grab`. False (logged) when the grab failed; the texture
// then keeps whatever it held.
bool SNSManager::GrabInto(engine::Texture2D& grab, int depthOfSecondTarget) {
    int w = grab.width(), h = grab.height();
    RenderTexture* a = RenderTexture::GetTemporary(w, h, 0);
    RenderTexture* b = nullptr;
    bool ok = true;
    try {
        engine::ScreenCapture::CaptureScreenshotIntoRenderTexture(a);
        b = RenderTexture::GetTemporary(w, h, depthOfSecondTarget);
        // The grab arrives upside down in bottom-first rows; the mirrored copy stands it up.
        engine::Graphics::Blit(engine::TextureSource(*a), b, {1, -1}, {0, 1});
        RenderTexture::active = b;
        if (b->width() == w && b->height() == h)
            grab.MutablePixels() = b->Pixels();  // shares the bytes; the pool copies on reuse
        else
            grab.ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
        grab.MarkChanged();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Exception: ") + e.what());
        ok = false;
    }
    RenderTexture::active = nullptr;
    RenderTexture::ReleaseTemporary(a);
    if (b) RenderTexture::ReleaseTemporary(b);
    if (ok) grab.Apply();
    return ok;
}

}  // namespace game
