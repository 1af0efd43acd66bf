#pragma once
// TitleUIManager: the title scene's controller. Restores and checks the player's name, composes
// the identity string for the game instance, opens and closes the sliding tab panel (how-to
// pages and the tag page), switches the room sub-panels, shows the link confirmation and offers
// the tweet and copy-folder actions. It preselects the default room at start.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "game/services/table_base.h"

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
class Image;
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class ConfirmationURL;

class TitleUIManager : public engine::Component {
public:
    static constexpr const char* PLAYERNAME_KEY = "PLAYERNAME";
    static constexpr const char* NAME_PLACEHOLDER = "おなまえ";
    static constexpr const char* NAME_PLACEHOLDER_EN = "Your name";
    static constexpr const char* DEFAULT_ROOM = "バーチャル 東京";
    static constexpr int MAX_NAME_LENGTH = 5;  // UTF-16 code units
    static constexpr float NOTIFY_FADE_TIME = 0.4f;
    static constexpr float NOTIFY_HOLD_TIME = 3.0f;  // real time
    static constexpr float PANEL_TIME = 0.4f;
    static constexpr float PANEL_LOW_Y = -50;

    engine::Ref<engine::ui::Text> TagName_;
    // The name part of the identity string: the name field's own text display.
    engine::Ref<engine::ui::Text> PlayerName_;
    engine::Ref<engine::GameObject> TabUI_;
    engine::Ref<engine::GameObject> SelectTagUI_;
    std::vector<engine::Ref<engine::GameObject>> TabUI_Description;
    int TabUI_Description_Index = 0;
    std::vector<engine::Ref<engine::GameObject>> TabUI_RoomSelect;  // 0 room list, 1 create room
    engine::Ref<ConfirmationURL> ConfirmationURL_;
    StringStringTable ConfirmationURLTable_;  // site name -> link, in designed order
    engine::Ref<engine::GameObject> ModalImage_;
    engine::Ref<engine::ui::InputField> inputField_;
    engine::Ref<engine::ui::Text> PlayerNameText_;
    engine::Ref<engine::ui::Image> PlayerNameImage_;
    float NonActiveAlpha_ = 0.35f;
    std::string FirstTagName;
    std::string SecondTagName;
    engine::Ref<engine::ui::InputField> inputFieldCreateRoomName_;
    engine::Ref<engine::ui::CanvasGroup> NGWordNotify;
    engine::TweenHandle tweenNotify;
    float MordalFirstPosition = 0;

    // The fixed texts of the two tweet actions.
    std::string TestTweetText = "よみびのテストです\nhttps://github.com/yomibi";
    std::string TestTweetHashtag = "YomibiTest";
    // The page the product post links to; empty: the game's own site on the room server.
    std::string TweetPictureLink;
    std::string TweetHashtag = "Yomibi";

    void Start() override;

    void OnEndSetupName();
    void OnCompleteNGWordNotify();
    void SetPlayerName();
    void DecisionTag(const std::string& FirstTag, const std::string& SecondTag);
    // Accepts a checked name: into the field and the label, and stored when not empty.
    void SetPlayerNameText(const std::string& name);

    void OpenTabUI();
    void OpenSelectTagUI();
    void CloseTabUI();
    void CloseSelectTagUI();
    void OpenAnimation();
    void CloseAnimation();
    void OnCompleteAnimation();

    void BackDescriptionUI();
    void NextDescriptionUI();
    void OpenSetDescriptionUI(int OpenID);

    void OpenRoomSelectUI(int OpenID);
    void CloseRoomSelectUI();

    void OpenConfirmationURL(int URLInfo);

    void OpenTwitterURL();
    void TweetWithScreenshot();
    // The address TweetWithScreenshot opens.
    std::string ScreenshotTweetURL() const;
    void SetClipBoard();
    void OpenFolder() {}

private:
    engine::Routine TweetAtEndOfFrame();
    void OpenInBrowser(const std::string& url);
    std::string TweetHost() const;
    engine::TweenHandle FadeNotify(float alpha);
    void ShowPage(int index, bool shown);
    engine::ui::CanvasGroup* TabGroup() const;
    void FadeTab(float alpha);
    void MoveTab(float y);
    // The panel's running move and fade: a new open or close replaces them, so a close that
    // is still running cannot hide a panel opened after it.
    engine::TweenHandle tabMove_;
    engine::TweenHandle tabFade_;
};

}  // namespace game
