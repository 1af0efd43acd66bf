/*
 * Runs the title scene's name entry, sliding panel, page switching and links. A typed name goes
 * through OnEndSetupName, which strips and checks it, then SetPlayerNameText, which shows and
 * stores it; SetPlayerName joins it with the tag words that DecisionTag left behind. The panel
 * moves and fades side by side, and the end of a closing fade hides its objects through
 * OnCompleteAnimation. The how-to pages share one index, and a page change hides the old page
 * before it shows the new one.
 */
#include "game/ui/title/title_ui_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/utf.h"
#include "game/capture/share/confirmation_url.h"
#include "game/services/game_instance.h"
#include "game/services/install/install_settings.h"
#include "game/ui/title/tweet_url.h"
#include "game/ui/widgets/localized_text.h"

namespace game {
namespace {

std::string WithoutChar(std::string text, char c) {
    std::erase(text, c);
    return text;
}

// Accepts an unset reference, so callers can pass optional scene objects without testing them.
void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}

}  // namespace

void TitleUIManager::Start() {
    if (auto* notice = NGWordNotify.get()) notice->SetAlpha(0);
    if (auto* tab = TabUI_.get()) {
        auto* parent = tab->transform()->parent();
        // The panel's open height, measured from its parent: 300 with the parent at 280 gives 20.
        // OpenAnimation uses it as the target local y.
        MordalFirstPosition = tab->transform()->position().y - (parent ? parent->position().y : 0);
        tab->SetActive(false);
    }
    auto* platform = world().GetService<engine::PlatformServices>();
    std::string name = platform ? platform->settings.GetString(PLAYERNAME_KEY) : "";
    // A stored name wins; the game instance's name is used only when the settings give none.
    if (name.empty()) {
        if (auto* gi = GameInstance::Instance(); gi && !gi->PlayerNameTag.empty())
            name = gi->GetPlayerName();
    }
    // The field and the label are each filled here because SetPlayerNameText does nothing unless
    // both exist.
    if (auto* field = inputField_.get()) field->SetTextWithoutNotify(name);
    if (auto* label = PlayerName_.get()) label->text = name;
    SetPlayerNameText(name);
    if (auto* gi = GameInstance::Instance()) gi->JoinRoomName = DEFAULT_ROOM;
    // The placeholder of an empty name follows the language.
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) {
            if (auto* field = inputField_.get(); field && field->text().empty())
                SetPlayerNameText("");
        },
        this);
}

engine::TweenHandle TitleUIManager::FadeNotify(float alpha) {
    engine::Ref<engine::ui::CanvasGroup> group = NGWordNotify;
    return engine::ui::CanvasGroup::Fade(group, alpha, NOTIFY_FADE_TIME, gameObject());
}

void TitleUIManager::OnEndSetupName() {
    auto* field = inputField_.get();
    if (!field) return;
    // "/" and "#" are the separators of the string SetPlayerName builds, so a typed name may hold
    // neither. "/" goes before the length cut and "#" after it, so a "#" still uses up length:
    // "ab#cdef" is cut to "ab#cd" and kept as "abcd".
    std::string text = WithoutChar(field->text(), '/');
    if (engine::ui::Utf16Length(text) > MAX_NAME_LENGTH)
        text = engine::ui::Utf16Truncate(text, MAX_NAME_LENGTH);
    // The name is kept without "#": that is the text to check ("ちん#こ" is kept as "ちんこ").
    text = WithoutChar(text, '#');
    auto* gi = GameInstance::Instance();
    if (gi && gi->CheckNGWord(text)) {
        // A refused name empties the field and gives it the focus again for another try. The
        // notice fades in over 0.4 seconds, and its hold time starts only when that fade is
        // complete.
        field->SetTextWithoutNotify("");
        field->ActivateInputField();
        if (NGWordNotify) FadeNotify(1).OnComplete([this] { OnCompleteNGWordNotify(); });
        // An empty name brings back the placeholder and is not stored, so the name saved earlier
        // survives a refusal.
        SetPlayerNameText("");
        return;
    }
    // Cancels a delayed fade-out still waiting from an earlier refusal.
    if (tweenNotify.IsActive()) tweenNotify.Kill();
    if (auto* notice = NGWordNotify.get()) notice->SetAlpha(0);
    SetPlayerNameText(text);
}

void TitleUIManager::OnCompleteNGWordNotify() {
    // A second refused name within the wait replaces the pending fade-out, never adds one.
    tweenNotify.Kill();
    // tweenNotify tracks just this wait, not the fades before and after it.
    tweenNotify = world().Tweens().DelayedCall(
        NOTIFY_HOLD_TIME, [this] { FadeNotify(0); }, true);
    tweenNotify.SetLink(gameObject());
}

// Needs both the field and PlayerName_, or nothing is shown or stored. An empty name shows the
// placeholder in the current language, dimmed to NonActiveAlpha_, and returns before the settings
// are touched. The field is written without notification, so this write does not count as a new
// edit.
void TitleUIManager::SetPlayerNameText(const std::string& name) {
    auto* field = inputField_.get();
    if (!field || !PlayerName_) return;
    field->SetTextWithoutNotify(name);
    const float alpha = name.empty() ? NonActiveAlpha_ : 1.0f;
    if (auto* label = PlayerNameText_.get()) {
        label->text =
            name.empty() ? InLanguage(world(), NAME_PLACEHOLDER, NAME_PLACEHOLDER_EN) : name;
        label->color.a = alpha;
    }
    if (auto* image = PlayerNameImage_.get()) image->color.a = alpha;
    if (name.empty()) return;
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform) {
        engine::Log::Warning("TitleUIManager: no settings store; the name is not kept");
        return;
    }
    // For a name that is not empty the label was set to that same name above, so both branches
    // store the same text.
    platform->settings.SetString(PLAYERNAME_KEY, PlayerNameText_ ? PlayerNameText_->text : name);
    platform->settings.Save();
}

void TitleUIManager::SetPlayerName() {
    const std::string name = PlayerName_ ? PlayerName_->text : "";
    // The words "Red" and "Fox" with the name "Ann" give "Red#Fox/Ann". A missing name label
    // leaves the part after "/" empty.
    GameInstance::SetPlayerNameTag(FirstTagName + "#" + SecondTagName + "/" + name);
}

// The words only reach the identity string with the next SetPlayerName call. The panel closes
// whether or not it was opened for the tag page.
void TitleUIManager::DecisionTag(const std::string& FirstTag, const std::string& SecondTag) {
    FirstTagName = FirstTag;
    SecondTagName = SecondTag;
    if (auto* t = TagName_.get()) t->text = GameInstance::JoinTagWords(FirstTag, SecondTag);
    CloseAnimation();
}

// --- the tab panel ---

engine::ui::CanvasGroup* TitleUIManager::TabGroup() const {
    return TabUI_ ? TabUI_->GetComponent<engine::ui::CanvasGroup>() : nullptr;
}

void TitleUIManager::FadeTab(float alpha) {
    engine::Ref<engine::ui::CanvasGroup> group = TabGroup();
    if (!group) return;
    tabFade_.Kill();
    auto fade = engine::ui::CanvasGroup::Fade(group, alpha, PANEL_TIME, gameObject());
    // Only a fade to 0 hides the objects at its end. The exact comparison works because callers
    // pass the literals 0 and 1.
    if (alpha == 0) fade.OnComplete([this] { OnCompleteAnimation(); });
    tabFade_ = fade;
}

// Only y changes: the target repeats the panel's present x and z. The tween's functions hold their
// own reference and test it at every step, as the panel may be gone before the move ends.
void TitleUIManager::MoveTab(float y) {
    engine::Ref<engine::GameObject> tab = TabUI_;
    if (!tab) return;
    tabMove_.Kill();
    tabMove_ = world()
                   .Tweens()
                   .To([tab] { return tab ? tab->transform()->localPosition : engine::Vector3{}; },
                       [tab](engine::Vector3 p) {
                           if (tab) tab->transform()->localPosition = p;
                       },
                       engine::Vector3{tab->transform()->localPosition.x, y,
                                       tab->transform()->localPosition.z},
                       PANEL_TIME)
                   .SetEase(engine::Ease::InQuad)
                   .SetLink(gameObject());
}

void TitleUIManager::OpenAnimation() {
    if (!TabUI_) return;
    // The panel jumps to the low position first, so each opening slides the whole way, for example
    // from -50 up to 20.
    TabUI_->transform()->localPosition.y = PANEL_LOW_Y;
    MoveTab(MordalFirstPosition);
    FadeTab(1);
}

void TitleUIManager::CloseAnimation() {
    if (!TabUI_) return;
    MoveTab(PANEL_LOW_Y);
    // The fade's completion hides the panel. Without a CanvasGroup there is no fade to wait for,
    // so the panel is hidden at once instead of staying on screen.
    if (TabGroup())
        FadeTab(0);
    else
        OnCompleteAnimation();
}

// Hides everything either opening method may have shown, so both kinds of page can share one way
// to close.
void TitleUIManager::OnCompleteAnimation() {
    SetShown(TabUI_, false);
    SetShown(ModalImage_, false);
    SetShown(SelectTagUI_, false);
}

void TitleUIManager::OpenTabUI() {
    SetShown(TabUI_, true);
    SetShown(SelectTagUI_, false);
    SetShown(ModalImage_, true);
    OpenAnimation();
    // An earlier visit may have left another page on, so all are hidden before page 0 is shown.
    for (auto& page : TabUI_Description) SetShown(page, false);
    TabUI_Description_Index = 0;
    ShowPage(0, true);
}

void TitleUIManager::OpenSelectTagUI() {
    SetShown(TabUI_, true);
    SetShown(SelectTagUI_, true);
    SetShown(ModalImage_, true);
    OpenAnimation();
    // The how-to pages share the panel with the tag page and must be off here. The page index can
    // stay as it is, since OpenTabUI resets it.
    for (auto& page : TabUI_Description) SetShown(page, false);
    if (auto* field = inputField_.get()) field->ActivateInputField();
}

void TitleUIManager::CloseTabUI() {
    CloseAnimation();
}
void TitleUIManager::CloseSelectTagUI() {
    CloseAnimation();
}

// --- how-to pages ---

void TitleUIManager::ShowPage(int index, bool shown) {
    // An index outside the list is ignored, which lets OpenTabUI ask for page 0 even when there
    // are no pages.
    if (index >= 0 && index < static_cast<int>(TabUI_Description.size()))
        SetShown(TabUI_Description[index], shown);
}

void TitleUIManager::NextDescriptionUI() {
    const int count = static_cast<int>(TabUI_Description.size());
    if (count == 0) return;
    ShowPage(TabUI_Description_Index, false);
    // Wraps at the end: with 3 pages, page 2 is followed by page 0.
    TabUI_Description_Index =
        TabUI_Description_Index + 1 >= count ? 0 : TabUI_Description_Index + 1;
    ShowPage(TabUI_Description_Index, true);
}

void TitleUIManager::BackDescriptionUI() {
    const int count = static_cast<int>(TabUI_Description.size());
    if (count == 0) return;
    ShowPage(TabUI_Description_Index, false);
    // Wraps at the start: with 3 pages, page 0 steps back to page 2.
    TabUI_Description_Index =
        TabUI_Description_Index - 1 < 0 ? count - 1 : TabUI_Description_Index - 1;
    ShowPage(TabUI_Description_Index, true);
}

void TitleUIManager::OpenSetDescriptionUI(int OpenID) {
    const int count = static_cast<int>(TabUI_Description.size());
    if (count == 0) return;
    ShowPage(TabUI_Description_Index, false);
    // An ID outside the list wraps to one of its ends instead of being refused: with 3 pages, 5
    // opens page 0 and -1 opens page 2.
    TabUI_Description_Index = OpenID >= count ? 0 : OpenID < 0 ? count - 1 : OpenID;
    ShowPage(TabUI_Description_Index, true);
}

// --- room sub-panels ---

void TitleUIManager::OpenRoomSelectUI(int OpenID) {
    // The panels are hidden before the ID is checked, so an unknown ID leaves none of them
    // showing.
    for (auto& panel : TabUI_RoomSelect) SetShown(panel, false);
    if (OpenID < 0 || OpenID >= static_cast<int>(TabUI_RoomSelect.size())) {
        engine::Log::Warning("TitleUIManager: no room panel " + std::to_string(OpenID));
        return;
    }
    SetShown(TabUI_RoomSelect[OpenID], true);
    if (OpenID == 1)
        if (auto* field = inputFieldCreateRoomName_.get()) field->ActivateInputField();
}

void TitleUIManager::CloseRoomSelectUI() {
    for (auto& panel : TabUI_RoomSelect) SetShown(panel, false);
    // Closing a sub-panel means going back to the room list, not hiding everything.
    if (!TabUI_RoomSelect.empty()) SetShown(TabUI_RoomSelect[0], true);
}

// --- links and tweets ---

void TitleUIManager::OpenConfirmationURL(int URLInfo) {
    auto* dialog = ConfirmationURL_.get();
    if (!dialog) return;
    dialog->gameObject()->SetActive(true);
    std::string site, link;
    const auto& rows = ConfirmationURLTable_.GetList();
    // An index without a row leaves both texts empty, and the dialog still opens with them.
    if (URLInfo >= 0 && URLInfo < static_cast<int>(rows.size())) {
        site = rows[URLInfo].Key;
        link = rows[URLInfo].Value;
    }
    dialog->SetInfo(site, link);
}

std::string TitleUIManager::TweetHost() const {
    auto* platform = world().GetService<engine::PlatformServices>();
    return platform ? InstallSettings(platform->config).TweetHost()
                    : InstallSettings::DEFAULT_TWEET_HOST;
}

void TitleUIManager::OpenInBrowser(const std::string& url) {
    auto* platform = world().GetService<engine::PlatformServices>();
    if (!platform || !platform->browser) {
        engine::Log::Warning("TitleUIManager: no browser to open " + url);
        return;
    }
    platform->browser->OpenURL(url);
}

void TitleUIManager::OpenTwitterURL() {
    OpenInBrowser(TweetIntentURL(TweetHost(), TestTweetText, TestTweetHashtag));
}

std::string TitleUIManager::ScreenshotTweetURL() const {
    std::string page = TweetPictureLink;
    // A set TweetPictureLink is used as it is; otherwise the page comes from the install settings,
    // in English or the default version.
    if (page.empty())
        if (auto* platform = world().GetService<engine::PlatformServices>())
            page = InstallSettings(platform->config)
                       .SitePageUrl(IsEnglish(world()) ? "en/index.html" : "index.html");
    // The whole inner address becomes the text of the outer one, so its text is escaped twice: the
    // space before "#" turns into "+" and then "%2B", and "#" into "%23" and then "%2523".
    const std::string inner = TweetIntentURL(TweetHost(), page + " #" + TweetHashtag, TweetHashtag);
    return TweetIntentURL(TweetHost(), inner, TweetHashtag);
}

void TitleUIManager::TweetWithScreenshot() {
    StartCoroutine(TweetAtEndOfFrame());
}

engine::Routine TitleUIManager::TweetAtEndOfFrame() {
    // The address is built after the wait, so it uses the language and link in force at the end of
    // the frame.
    co_await engine::WaitForEndOfFrame();
    OpenInBrowser(ScreenshotTweetURL());
}

void TitleUIManager::SetClipBoard() {
    auto* platform = world().GetService<engine::PlatformServices>();
    // Without platform services or a clipboard the call does nothing and logs nothing.
    if (platform && platform->clipboard)
        platform->clipboard->SetText(platform->paths.DataFolder().string());
}

}  // namespace game
