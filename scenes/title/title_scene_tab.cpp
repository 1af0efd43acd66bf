// The sliding tab panel of the title scene: how-to pages, and the page for name and tag.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/text_asset.h"
#include "engine/core/world.h"
#include "engine/render/texture2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/services/word_list.h"
#include "game/ui/title/name_tag_manager.h"
#include "game/ui/title/title_ui_manager.h"
#include "scenes/title/game_services_prefab.h"
#include "scenes/title/title_scene_parts.h"
#include "scenes/title/ui_kit.h"

namespace scenes::title_parts {
namespace {

using engine::GameObject;
using engine::ui::TextAnchor;
namespace kit = title_ui;

// Fills three columns by eight rows: slot 23 sits at y = 94 - 7 * 47 = -235 with its lower edge at
// -256, just above the Decide button, whose top is at -284. A ninth row would run into that
// button.
constexpr int WORD_SLOTS = 24;

// Makes a one-pixel opaque sprite. Channels are expected in 0 to 1 and are truncated to bytes, so
// 0.86 becomes 219; the colour's own alpha is ignored and 255 is written instead.
engine::SpritePtr SolidSprite(engine::Color c) {
    auto tex = engine::MakeTexture(1, 1);
    tex->SetPixel32(
        0, 0,
        engine::Color32{static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                        static_cast<uint8_t>(c.b * 255), 255});
    return engine::Sprite::FromTexture(tex);
}

struct Page {
    std::string title, body;
};

// Pages of the how-to file of the selected language, separated by "---" lines; the first line
// of a page is its title.
std::vector<Page> ReadPages(engine::World& w, const std::string& code) {
    auto asset = engine::TextAsset::Load(
        (ShippedAssets(w) / "tables" / ("howto_" + code + ".txt")).string());
    // Starting with one empty page keeps pages.back() valid from the first line on, and a file
    // that fails to load still gives one page.
    std::vector<Page> pages(1);
    if (asset)
        for (std::string_view line : game::SplitLines(asset->text)) {
            if (line == "---") {
                pages.emplace_back();
            } else if (pages.back().title.empty()) {
                // An empty line leaves the title empty, so blank lines ahead of a title are
                // skipped and the next line is tried.
                pages.back().title = line;
            } else {
                // The break goes between lines, not after the last one. Lines "a", "", "b" give
                // "a\n\nb", while blank lines straight after the title add nothing, because the
                // body is still empty.
                if (!pages.back().body.empty()) pages.back().body += "\n";
                pages.back().body += line;
            }
        }
    // The fallback title covers a failed load, an empty file or one that starts with a separator.
    if (pages.front().title.empty()) pages.front().title = "よみび";
    return pages;
}

// The Japanese file decides how many pages there are. English pages are paired by index: a missing
// one falls back to the Japanese text, and surplus ones are not shown.
void BuildPages(Title& t, GameObject* tab) {
    engine::World& w = t.world;
    auto* ui = t.ui;
    const auto japanese = ReadPages(w, "ja"), english = ReadPages(w, "en");
    for (std::size_t i = 0; i < japanese.size(); ++i) {
        const Page& p = japanese[i];
        const Page& en = i < english.size() ? english[i] : p;
        GameObject* page = kit::Rect(w, "HowToPage", tab, {0, 40}, {440, 560});
        kit::Localize(
            kit::Label(w, "Title", page, {0, 240}, {440, 60}, p.title, 32, kit::colors::Ink),
            en.title);
        auto* body = kit::Label(w, "Body", page, {0, -20}, {430, 440}, p.body, 24, kit::colors::Ink,
                                TextAnchor::UpperLeft);
        kit::Localize(body, en.body);
        body->lineSpacing = 1.25f;
        // Pages are added in file order, so the index in this list is the page number.
        ui->TabUI_Description.push_back(page);
    }
    // The three buttons hang on the tab itself, not on a page, so one set serves the whole list.
    // The handlers copy the ui pointer and hold no reference to t.
    auto* back = kit::Button(w, "Back", tab, {-180, -300}, {86, 56}, "‹", 34);
    auto* close = kit::Localize(kit::Button(w, "Close", tab, {0, -300}, {180, 56}, "とじる", 26,
                                            kit::colors::Ember, kit::colors::White),
                                "Close");
    auto* next = kit::Button(w, "Next", tab, {180, -300}, {86, 56}, "›", 34);
    back->onClick.Subscribe([ui] { ui->BackDescriptionUI(); }, ui);
    next->onClick.Subscribe([ui] { ui->NextDescriptionUI(); }, ui);
    close->onClick.Subscribe([ui] { ui->CloseTabUI(); }, ui);
}

// Builds the page and hands its live parts to the two managers: the name field and notice go to
// ui, the tag tabs and word slots to tags.
void BuildTagPage(Title& t, GameObject* tab) {
    engine::World& w = t.world;
    auto* ui = t.ui;
    auto* tags = t.tags;
    auto* page = kit::Panel(w, "SelectTagUI", tab, {}, {500, 700}, kit::colors::Card, 20);
    GameObject* go = page->gameObject();
    ui->SelectTagUI_ = go;

    kit::Localize(kit::Label(w, "NameHeader", go, {0, 312}, {440, 30}, "なまえ（5文字まで）", 20,
                             kit::colors::Ink),
                  "Name (up to 5)");
    auto* field = kit::Input(w, "NameField", go, {0, 268}, {440, 56}, "おなまえ", 28);
    field->GetComponent<engine::ui::Image>()->color = {1, 1, 1, 1};
    auto* notice = kit::Label(w, "NGWordNotify", go, {0, 228}, {460, 24}, "その名前は使えません",
                              18, kit::colors::Ember);
    kit::Localize(notice, "That name is not allowed");
    // The cast holds because kit::Input stores a Label's Text as the placeholder.
    kit::Localize(static_cast<engine::ui::Text*>(field->placeholder.get()), "Your name");
    auto* group = notice->gameObject()->AddComponent<engine::ui::CanvasGroup>();
    // The notice is there to be read, so its group must not catch pointer input.
    group->blocksRaycasts = false;
    ui->inputField_ = field;
    ui->PlayerName_ = field->textComponent;
    ui->NGWordNotify = group;
    field->onEndEdit.Subscribe(
        [ui](const std::string&) {
            ui->OnEndSetupName();
            ui->SetPlayerName();
        },
        ui);

    kit::Localize(kit::Label(w, "TagHeader", go, {0, 194}, {440, 28}, "称号", 20, kit::colors::Ink),
                  "Name tag");
    // The position in this list matters: index 0 is the warm tint, index 1 the pale grey one.
    tags->SelectedImageSprite_ = {SolidSprite({1.0f, 0.86f, 0.70f, 1}),
                                  SolidSprite({0.90f, 0.90f, 0.92f, 1})};
    for (int i = 0; i < 2; ++i) {
        // At 214 wide and 112 off centre, the tabs' inner edges lie at -5 and 5. Their captions
        // start empty, and the texts are handed to tags below.
        auto* button = kit::Button(w, i == 0 ? "FirstTab" : "SecondTab", go,
                                   {i == 0 ? -112.0f : 112.0f, 150}, {214, 52}, "", 24);
        tags->SelectedImage_[i] = button->GetComponent<engine::ui::Image>();
        tags->SelectedText_[i] =
            button->gameObject()->GetComponentInChildren<engine::ui::Text>(true);
        // The index is captured by value, so each tab reports its own number after the loop has
        // ended.
        button->onClick.Subscribe([tags, i] { tags->OnClickedSelectButton(i); }, tags);
    }
    for (int i = 0; i < WORD_SLOTS; ++i) {
        // Slots run left to right, then down. Slot 5 has column 5 % 3 - 1 = 1 and row 5 / 3 = 1,
        // so it lands at x = 152, y = 47.
        const float x = static_cast<float>(i % 3 - 1) * 152;
        const float y = 94 - static_cast<float>(i / 3) * 47;
        auto* button = kit::Button(w, "Word" + std::to_string(i), go, {x, y}, {146, 42}, "", 20);
        button->gameObject()->AddComponent<game::ButtonNameTag>();
        tags->SelectTagText_.push_back(
            button->gameObject()->GetComponentInChildren<engine::ui::Text>(true));
    }
    auto* decide = kit::Button(w, "Decide", go, {0, -312}, {220, 56}, "決定", 28,
                               kit::colors::Ember, kit::colors::White);
    kit::Localize(decide, "Decide");
    decide->onClick.Subscribe(
        [ui, tags] {
            // The tag is decided first, so SetPlayerName runs with that choice already made.
            tags->DecisionTagByText();
            ui->SetPlayerName();
        },
        tags);
}

}  // namespace

// Needs t.canvas, t.ui and t.tags to be set, since the managers' fields are filled here. The
// dimming layer is created before the tab, as its earlier sibling, and starts inactive.
void BuildTabPanel(Title& t) {
    engine::World& w = t.world;
    GameObject* modal = kit::Stretch(w, "ModalImage", t.canvas);
    modal->AddComponent<engine::ui::Image>()->color = {0, 0, 0, 0.55f};
    modal->SetActive(false);
    t.ui->ModalImage_ = modal;

    auto* tab = kit::Panel(w, "TabUI", t.canvas, {0, 0}, {500, 700}, kit::colors::Card, 20);
    tab->shadowSize = 8;
    tab->gameObject()->AddComponent<engine::ui::CanvasGroup>();
    t.ui->TabUI_ = tab->gameObject();
    BuildPages(t, tab->gameObject());
    BuildTagPage(t, tab->gameObject());
}

}  // namespace scenes::title_parts
