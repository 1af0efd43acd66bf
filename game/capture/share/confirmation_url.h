#pragma once
// ConfirmationURL: the dialog that shows a site name and its link and opens the link only
// when the player confirms.

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"

namespace game {

class SNSManager;

class ConfirmationURL : public engine::Component {
public:
    engine::Ref<engine::ui::Text> SiteNameText_;
    // Its text is what is opened: the player sees the link before deciding.
    engine::Ref<engine::ui::Text> SiteURLText_;
    engine::Ref<SNSManager> SNSManager_;

    void SetInfo(const std::string& SiteName, const std::string& SiteURL);
    void CloseUI();
    // Confirm: opens the link shown, then closes.
    void OpenURL();
};

}  // namespace game
