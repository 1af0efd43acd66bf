#pragma once
// SNSManager: turns what is on the screen into pictures. A manual request (the HUD's capture
// button) or an automatic one (the player's burning sparkler) grabs the finished frame after
// the cameras have drawn, crops it to the configured part of the screen and appends a
// ScreenShotInfo to GameInstance::ScreenShotInfoList. Automatic pictures are placeholders:
// the first manual request of a scene removes them and stops further automatic requests.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/render/texture2d.h"
#include "engine/ui/sprite.h"
#include "game/services/scene_names.h"

namespace engine {
class Camera;
class RenderSystem;
class RenderTexture;
}  // namespace engine

namespace game {

class SNSManager : public engine::Component {
public:
    // Where the game goes once the player's last sparkler of a limited game has burnt out.
    std::string ResultSceneName = std::string(game::SceneNames::Result);
    std::string TwitterText;
    std::vector<std::string> hashTags;
    // Camera-render variant: its target, and the main camera's own target to restore.
    engine::RenderTexture* rt = nullptr;
    engine::RenderTexture* prev = nullptr;
    bool bIsProcess = false;
    // The capture in flight is a manual one.
    bool bIsNotNotify = false;
    // A manual picture has been taken in this scene; the sparkler then stops asking.
    bool bIsSelfCapture = false;
    // The kept part of the screen, as fractions in (0, 1] of its width and height.
    float Screenshot_Width = 1;
    float Screenshot_Height = 1;
    // The picture handed from the end-of-frame handler to the capture routine: the kept block
    // of the frame, already upright.
    engine::Texture2DPtr screenShot;

    void Start() override;
    void OnDestroy() override;

    // Manual request: drops the automatic pictures, then captures. Ignored while one runs.
    void StartScreenShot();
    // Automatic request. Ignored while a capture runs.
    void StartScreenShotAuto();

    engine::Routine UpdateScreenshotTextureRendering();
    // Fills `screenShot` with the kept block of the finished frame, upright. Arguments unused.
    void OnEndFrameRendering(engine::RenderSystem& context,
                             const std::vector<engine::Camera*>& cameras);

    // Alternative capture routines; no request starts them.
    engine::Routine UpdateScreenshotTexture();
    engine::Routine CaptchaScreen();

    // Time the last automatic or manual picture took: its read from the framebuffer and its
    // record in the picture list (the room bench reads it).
    double LastCaptureSeconds() const { return lastCaptureSeconds_; }

    static void FlipTextureVertically(engine::Texture2D& texture);
    // A sprite over a decoded PNG, pivot at its lower-left corner; null for bytes that are
    // not a PNG.
    static engine::SpritePtr CreateSpriteFromBytes(const std::vector<uint8_t>& bytes);

    // Links, opened by the system browser (or the app registered for the address).
    void OpenURL(const std::string& URL);
    // The pre-filled post on the microblog's intent page: a line break, "#Yomibi", a line
    // break, "Download: " and the game's download link.
    void OpenTwitter();
    // The application's store page.
    void OpenURLEachStore();

    // host + "/intent/tweet?text=" + the post text, percent-encoded as UTF-8.
    static std::string TwitterIntentURL(const std::string& host, const std::string& downloadLink);
    // Every byte but the unreserved ones (A-Z a-z 0-9 - _ . ~) as %XX.
    static std::string PercentEncode(const std::string& text);

private:
    bool GrabInto(engine::Texture2D& grab, int depthOfSecondTarget);
    // Cuts the kept block out of a full grab (or shares the whole grab) and records it.
    void RecordPicture(const engine::Texture2D& grab, bool isAuto, bool crop);
    void RecordPicture(engine::Texture2DPtr picture, bool isAuto);
    void Unregister();

    int handlerId_ = 0;
    engine::RenderSystem* handlerOwner_ = nullptr;
    double lastCaptureSeconds_ = 0;
};

}  // namespace game
