// The title scene's footer controls and the link confirmation dialog.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/text_asset.h"
#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/texture2d.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/capture/share/confirmation_url.h"
#include "game/capture/sns_manager.h"
#include "game/services/install/install_settings.h"
#include "game/services/word_list.h"
#include "game/ui/title/select_language.h"
#include "game/ui/title/title_ui_manager.h"
#include "game/ui/widgets/button_sound.h"
#include "game/ui/widgets/switch_image.h"
#include "scenes/title/game_services_prefab.h"
#include "scenes/title/title_scene_parts.h"
#include "scenes/title/ui_kit.h"

namespace scenes::title_parts {
namespace {

using engine::GameObject;
using engine::ui::TextAnchor;
namespace kit = title_ui;

// A small speaker; `muted` crosses it out.
engine::SpritePtr SpeakerSprite(bool muted) {
    // The picture is drawn by testing each pixel of a 24 by 24 grid, so no image file is needed.
    constexpr int N = 24;
    auto tex = engine::MakeTexture(N, N);
    const engine::Color32 clear{0, 0, 0, 0}, ink{40, 40, 60, 255}, red{220, 60, 40, 255};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Distance from the middle row, 12, which makes the speaker symmetrical above and
            // below it.
            const int dy = y > N / 2 ? y - N / 2 : N / 2 - y;
            // The box fills columns 4 to 8, 7 rows high. The cone then widens by one pixel each
            // way per column, from 7 rows at x = 9 to 15 rows at x = 13.
            bool on = (x >= 4 && x < 9 && dy < 4) || (x >= 9 && x < 14 && dy < x - 5);
            // The sound wave, a bar 11 rows high, is left out when muted.
            if (!muted && x >= 16 && x < 18 && dy < 6) on = true;
            engine::Color32 c = on ? ink : clear;
            // The stroke is three pixels wide along the diagonal, from column 3 to 21. It is
            // tested after the ink so that it covers the speaker.
            if (muted && (x - y == 0 || x - y == 1 || x - y == -1) && x > 2 && x < N - 2) c = red;
            tex->SetPixel32(x, y, c);
        }
    return engine::Sprite::FromTexture(tex);
}

// The link table of the selected language ("links.csv" Japanese, "links_<code>.csv" others).
// A link that starts with "/" is an address on the room server (the game's own site).
void ReadLinks(engine::World& w, game::TitleUIManager& ui) {
    // Runs once while the dialog is built and again at each change of language, so it has to
    // replace the table, not add to it.
    const std::string code = w.localization().SelectedLocale().code;
    const std::string file = code == "ja" || code.empty() ? "links.csv" : "links_" + code + ".csv";
    auto asset = engine::TextAsset::Load((ShippedAssets(w) / "tables" / file).string());
    // A language without a table of its own uses the Japanese one.
    if (!asset)
        asset = engine::TextAsset::Load((ShippedAssets(w) / "tables" / "links.csv").string());
    // If neither file loads, the table keeps the links it had.
    if (!asset) return;
    auto* platform = w.GetService<engine::PlatformServices>();
    // Cleared only once a file is in hand; without this, a language change would put the new links
    // behind the old ones.
    ui.ConfirmationURLTable_ = {};
    for (std::string_view line : game::SplitLines(asset->text)) {
        // The first comma splits here, so the address may hold commas but the site's name may not.
        const auto comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        std::string link(line.substr(comma + 1));
        if (!link.empty() && link.front() == '/') {
            // The server's address comes from the platform's config. Without platform services
            // there is nothing to build on, so the link becomes empty and its row is dropped.
            // Links that don't start with "/" are stored as they stand.
            link = platform ? game::InstallSettings(platform->config).RoomServerWebUrl(link)
                            : std::string();
            if (link.empty()) continue;  // no room server, so no site
        }
        ui.ConfirmationURLTable_.list.emplace_back(std::string(line.substr(0, comma)), link);
    }
}

}  // namespace

// Needs t.ui and t.canvas. The dialog is wired completely and then hidden, and t.ui keeps the
// pointer through which it can be opened later.
void BuildLinkDialog(Title& t) {
    engine::World& w = t.world;
    GameObject* dialog = kit::Stretch(w, "ConfirmationURL", t.canvas);
    // The backdrop spans the canvas at 55 % black, so the title stays dimly visible around the
    // card.
    dialog->AddComponent<engine::ui::Image>()->color = {0, 0, 0, 0.55f};
    auto* card = kit::Panel(w, "Card", dialog, {0, 0}, {470, 320}, kit::colors::Card, 18);
    kit::Localize(kit::Label(w, "Question", card->gameObject(), {0, 118}, {430, 30},
                             "このリンクをひらきますか？", 20, kit::colors::Ink),
                  "Open this link?");
    // Site name and address start empty; the ConfirmationURL component below receives both texts
    // to fill in.
    auto* site =
        kit::Label(w, "SiteName", card->gameObject(), {0, 70}, {430, 44}, "", 28, kit::colors::Ink);
    auto* link = kit::Label(w, "SiteURL", card->gameObject(), {0, 4}, {430, 70}, "", 18,
                            {0.15f, 0.35f, 0.75f, 1});
    auto* cancel =
        kit::Button(w, "Cancel", card->gameObject(), {-100, -100}, {170, 56}, "キャンセル", 24);
    auto* open = kit::Button(w, "Open", card->gameObject(), {100, -100}, {170, 56}, "ひらく", 24,
                             kit::colors::Ember, kit::colors::White);
    kit::Localize(cancel, "Cancel");
    kit::Localize(open, "Open");
    auto* confirm = dialog->AddComponent<game::ConfirmationURL>();
    confirm->SiteNameText_ = site;
    confirm->SiteURLText_ = link;
    confirm->SNSManager_ = w.CreateGameObject("SNSManager")->AddComponent<game::SNSManager>();
    t.ui->ConfirmationURL_ = confirm;
    cancel->onClick.Subscribe([confirm] { confirm->CloseUI(); }, confirm);
    open->onClick.Subscribe([confirm] { confirm->OpenURL(); }, confirm);
    // The first read covers the language selected now; the subscription below covers later
    // changes.
    ReadLinks(w, *t.ui);
    auto* ui = t.ui;
    // The handler holds the world by reference and ui by pointer, not t, because t ends with
    // BuildTitleScene while languages can change long after.
    w.localization().SelectedLocaleChanged.Subscribe(
        [&w, ui](const engine::Locale&) { ReadLinks(w, *ui); }, ui);
    dialog->SetActive(false);
}

void BuildFooter(Title& t) {
    engine::World& w = t.world;
    auto* ui = t.ui;
    // The five controls share one line inside the 540-unit width. By centre and width they span
    // -260 to -150, -145 to -55, -48 to 52, 60 to 104 and 130 to 260, so a wider label box soon
    // runs into its neighbour.
    auto* howTo = kit::Button(w, "HowTo", t.canvas, {-205, -445}, {110, 44}, "あそびかた", 18);
    auto* links = kit::Button(w, "Links", t.canvas, {-100, -445}, {90, 44}, "リンク", 18);
    auto* tweet = kit::Button(w, "Tweet", t.canvas, {2, -445}, {100, 44}, "ツイート", 18);
    kit::Localize(howTo, "How to");
    kit::Localize(links, "Links");
    kit::Localize(tweet, "Tweet");
    howTo->onClick.Subscribe([ui] { ui->OpenTabUI(); }, ui);
    links->onClick.Subscribe([ui] { ui->OpenConfirmationURL(0); }, ui);
    tweet->onClick.Subscribe([ui] { ui->TweetWithScreenshot(); }, ui);

    auto* sound = kit::Panel(w, "Sound", t.canvas, {82, -445}, {44, 44}, kit::colors::Card, 22);
    // Button is added to a plain panel because the kit's button would bring a text label, and this
    // one shows only an icon.
    sound->gameObject()->AddComponent<engine::ui::Button>();
    sound->gameObject()->AddComponent<game::ButtonSound>();
    auto* icon = kit::Panel(w, "Icon", sound->gameObject(), {}, {30, 30}, kit::colors::White);
    // The icon lies over the button and must let taps through to it.
    icon->raycastTarget = false;
    icon->sprite = SpeakerSprite(false);
    auto* switcher = icon->gameObject()->AddComponent<game::SwitchImage>();
    // The icon starts on the plain speaker; the switcher holds both pictures, the crossed-out one
    // as its alternative.
    switcher->BaseImage_ = icon->sprite;
    switcher->SwitchImage_ = SpeakerSprite(true);
    switcher->bIsSound = true;

    auto* box = kit::Panel(w, "Language", t.canvas, {195, -445}, {130, 44}, kit::colors::Card, 12);
    auto* menu = box->gameObject()->AddComponent<engine::ui::Dropdown>();
    menu->captionText =
        kit::Label(w, "Caption", box->gameObject(), {}, {120, 44}, "", 18, kit::colors::Ink);
    menu->itemHeight = 48;
    menu->itemFontSize = 22;
    std::vector<std::string> names;
    // Options are added in the order of AvailableLocales, so an option's position is also the
    // locale's index. SelectedIndex and LocaleSelected both rely on this: sorting or filtering the
    // names would select the wrong language.
    for (const auto& locale : w.localization().AvailableLocales()) names.push_back(locale.name);
    menu->AddOptions(names);
    // Shows the current language without raising onValueChanged, since this is not a choice by the
    // player.
    menu->SetValueWithoutNotify(w.localization().SelectedIndex());

    // Shown only while the languages are still loading.
    auto* gate = kit::Label(w, "SelectLanguage", t.canvas, {195, -412}, {160, 20}, "ことば準備中…",
                            14, kit::colors::Soft);
    kit::Localize(gate, "Loading languages…");
    // SelectLanguage sits on the notice's own object and is given the menu, so it can reach both.
    // The menu's choice comes back to it through the handler below.
    auto* language = gate->gameObject()->AddComponent<game::SelectLanguage>();
    language->dropdown = menu;
    menu->onValueChanged.Subscribe([language](int index) { language->LocaleSelected(index); },
                                   menu);
}

}  // namespace scenes::title_parts
