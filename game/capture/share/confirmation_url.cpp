/*
 * Fills the dialog's two texts and, on confirmation, passes the displayed link to SNSManager; the
 * dialog then closes by deactivating its object, even when a reference is unset.
 */
#include "game/capture/share/confirmation_url.h"

#include "engine/core/game_object.h"
#include "game/capture/sns_manager.h"

namespace game {

void ConfirmationURL::SetInfo(const std::string& SiteName, const std::string& SiteURL) {
    if (SiteNameText_) SiteNameText_->text = SiteName;
    if (SiteURLText_) SiteURLText_->text = SiteURL;
}

void ConfirmationURL::CloseUI() {
    gameObject()->SetActive(false);
}

void ConfirmationURL::OpenURL() {
    if (SNSManager_ && SiteURLText_) SNSManager_->OpenURL(SiteURLText_->text);
    CloseUI();
}

}  // namespace game
