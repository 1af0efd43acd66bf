// Saving and sharing the composed result image, and the saved-picture notice.

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/file_util.h"
#include "engine/platform/platform_services.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas_group.h"
#include "game/capture/result/result_ui_manager.h"
#include "game/capture/share/share_sheet_request.h"
#include "game/services/game_instance.h"
#include "game/ui/widgets/localized_text.h"

namespace game {

namespace ui = engine::ui;

// Copies the image into a temporary target and reads that back, because ReadPixels takes its
// pixels from the active render target. A render texture wins over a plain texture when both are
// set; with neither the result is null.
engine::Texture2DPtr ResultUIManager::ToTexture2D(const ui::RawImage& texture) {
    engine::TextureSource source;
    if (texture.renderTexture)
        source = engine::TextureSource(*texture.renderTexture);
    else if (texture.texture)
        source = engine::TextureSource(*texture.texture);
    if (!source.IsValid()) return nullptr;

    auto readable = std::make_shared<engine::Texture2D>(source.width, source.height);
    engine::RenderTexture* previous = engine::RenderTexture::active;
    engine::RenderTexture target(source.width, source.height, 32);
    engine::Graphics::Blit(source, &target);
    engine::RenderTexture::active = &target;
    readable->ReadPixels(
        {0, 0, static_cast<float>(source.width), static_cast<float>(source.height)}, 0, 0);
    readable->Apply();
    // The active target is a raw pointer to a local here, so it must be put back before target
    // goes out of scope.
    engine::RenderTexture::active = previous;
    return readable;
}

// Finds the record by texture identity, not by index, so it follows whichever thumbnail was
// pressed last. The PNG is made from the composed raw image, frame included, not from the
// picture's own texture. The caller must pass an empty png, since leftover bytes would pass for a
// successful encoding.
std::shared_ptr<ScreenShotInfo> ResultUIManager::EncodeShownPicture(std::vector<uint8_t>& png) {
    auto* instance = GameInstance::Instance();
    if (!instance || !SparklerImage_ || !SparklerImage_->sprite || !SparklerRawImage_)
        return nullptr;
    const engine::Texture2DPtr& shown = SparklerImage_->sprite->texture;
    for (const auto& picture : instance->ScreenShotInfoList) {
        if (!picture || !shown || picture->texture != shown) continue;
        if (auto readable = ToTexture2D(*SparklerRawImage_)) png = readable->EncodeToPNG();
        if (!png.empty()) return picture;
    }
    return nullptr;
}

// When no picture matches or the encoding fails, it ends without a notice. Otherwise the record's
// path is set before the save and stays set even if the save fails. With no platform service,
// saved stays false and the failure notice is shown.
void ResultUIManager::DownloadScreenShot() {
    std::vector<uint8_t> png;
    auto picture = EncodeShownPicture(png);
    if (!picture) return;
    picture->path = PersistentDataPath(world(), picture->fileName).string();
    bool saved = false;
    if (auto* platform = world().GetService<engine::PlatformServices>())
        saved = platform->gallery.SaveImage(png, GALLERY_ALBUM, picture->path).has_value();
    else
        engine::Log::Warning("Save: no device gallery in this world; the picture was not saved");
    // A save that failed is said to have failed, never shown as saved.
    ShowNotice(saved ? InLanguage(world(), SavedNotice_, SavedNoticeEnglish_)
                     : InLanguage(world(), SaveFailedNotice_, SaveFailedNoticeEnglish_));
}

// Starts the notice's cycle: FadeNotify(1, true) fades in, its completion calls
// CloseDownloadNotify, and after the hold FadeNotify(0, false) fades out. That is about 0.4 + 4 +
// 0.4 seconds.
void ResultUIManager::ShowNotice(const std::string& text) {
    if (!NotifyGroup()) return;
    if (auto* label = DownloadNotifyText_.get(); label && !text.empty()) label->text = text;
    // Cancels the hide still pending from an earlier notice; otherwise a second save 3 seconds
    // into the hold would have its notice faded out a second later.
    tweenNotify.Kill();
    FadeNotify(1, true);
}

// Does not hide at once but schedules the fade-out, and keeps the handle so that ShowNotice or
// OnDestroy can cancel it.
void ResultUIManager::CloseDownloadNotify() {
    engine::Ref<ResultUIManager> self(this);
    tweenNotify = world()
                      .Tweens()
                      .DelayedCall(NOTIFY_HOLD_TIME,
                                   [self] {
                                       if (self) self->FadeNotify(0, false);
                                   })
                      .SetLink(gameObject());
}

ui::CanvasGroup* ResultUIManager::NotifyGroup() const {
    return DownloadNotify_ ? DownloadNotify_->GetComponent<ui::CanvasGroup>() : nullptr;
}

void ResultUIManager::FadeNotify(float alpha, bool thenHold) {
    ui::CanvasGroup* group = NotifyGroup();
    if (!group) return;
    // One fade at a time: a new save takes over from a fade still running.
    fadeNotify_.Kill();
    engine::Ref<ui::CanvasGroup> ref(group);
    fadeNotify_ = engine::ui::CanvasGroup::Fade(ref, alpha, NOTIFY_FADE_TIME, group->gameObject());
    // Set on the way in and not on the way out, which is what ends the cycle.
    if (thenHold) {
        engine::Ref<ResultUIManager> self(this);
        fadeNotify_.OnComplete([self] {
            if (self) self->CloseDownloadNotify();
        });
    }
}

void ResultUIManager::ShareCurrentSparkerImage() {
    StartCoroutine(ShareRoutine());
}

// Writes the PNG to the record's path and then opens the share sheet on that file. It is a
// coroutine because it may wait some frames for the file to appear. With no matching picture or an
// empty path it ends without a message.
engine::Routine ResultUIManager::ShareRoutine() {
    std::vector<uint8_t> png;
    auto picture = EncodeShownPicture(png);
    if (!picture) co_return;
    std::filesystem::path path = PersistentDataPath(world(), picture->fileName);
    if (path.empty()) co_return;
    picture->path = path.string();
    // A failed write stops here, so the sheet is not opened on a file that was not written.
    if (!engine::WriteFileAtomic(path, png)) {
        engine::Log::Error("Share: the picture could not be written to " + path.string() +
                           "; nothing shared");
        co_return;
    }
    // With an error code, exists reports trouble as false instead of throwing, and the loop tries
    // again on the next frame.
    std::error_code ec;
    while (!std::filesystem::exists(path, ec)) co_await engine::NextFrame();

    engine::ShareRequest request;
    request.FilePath = path.string();
    request.Text = ShareMessage_;
    // The sheet may answer after this screen is gone, so the callback holds a Ref and tests it.
    engine::Ref<ResultUIManager> self(this);
    OpenShareSheet(world(), request, [self](engine::ShareOutcome outcome) {
        // A phone's sheet reports nothing to show; a desktop without a helper says so.
        if (self && outcome == engine::ShareOutcome::Unavailable)
            self->ShowNotice(InLanguage(self->world(), self->ShareUnavailableNotice_,
                                        self->ShareUnavailableNoticeEnglish_));
    });
}

}  // namespace game
