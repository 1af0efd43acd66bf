/*
 * Builds the result screen entirely in code and hands its parts to a ResultUIManager, which then
 * drives them. The picture takes two steps: a sub-camera draws a canvas with the sparkler, date,
 * weather and name into a render texture, and the visible canvas shows that texture in a smaller
 * box. Thumbnails, buttons and a link dialog are laid out around that box, and their handlers call
 * back into the manager or the dialog. The manager and its link table must be ready before the
 * parts are built, since the builders store pointers in it and read the table for the link
 * buttons.
 */
#include "scenes/result/result_scene.h"

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/element_builders.h"
#include "engine/ui/ui.h"
#include "game/capture/result/camera_canvas_target.h"
#include "game/capture/result/result_ui_manager.h"
#include "game/capture/share/confirmation_url.h"
#include "game/capture/sns_manager.h"
#include "game/services/fade_manager.h"
#include "game/services/install/install_settings.h"
#include "game/services/scene_names.h"
#include "game/ui/widgets/localized_text.h"
#include "game/ui/widgets/play_sound_button.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

constexpr Color BACKGROUND{0.05f, 0.06f, 0.11f, 1};
constexpr Color BUTTON{0.16f, 0.19f, 0.3f, 1};
constexpr Color ACCENT{0.93f, 0.55f, 0.2f, 1};
constexpr Color TEXT{0.96f, 0.95f, 0.9f, 1};

// The picture's width follows from this height and the 540 by 960 layout: 560 * 540 / 960 = 315. A
// new height keeps the shape, but the rows placed below the picture have fixed positions and do
// not move with it.
constexpr float PICTURE_BOX_HEIGHT = 560;

// Helpers that share the world and this screen's look. It lives only while BuildResultScene runs,
// so a handler that is called later must not capture the Builder itself.
struct Builder {
    engine::World& world;

    // Size is relative to the anchors: with both at one point it is the real size, while anchors
    // {0, 0} and {1, 0} with size {0, 236} give a strip as wide as the parent and 236 high.
    // Without a parent the object is created at the top of the world.
    GameObject* Element(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                        Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f},
                        Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = world.CreateGameObject(name, parent ? parent->transform() : nullptr);
        auto* rt = go->AddComponent<ui::RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(position);
        return go;
    }
    ui::Image* Panel(GameObject* parent, const std::string& name, Vector2 size, Vector2 position,
                     Color color, float radius = 0) {
        return ui::CreateImage(parent, name, size, position, color, radius);
    }
    static ui::LabelStyle Style(int fontSize,
                                ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
        return {fontSize, TEXT, alignment, Color::Clear(), true};
    }
    ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text,
                    Vector2 size, Vector2 position, int fontSize,
                    ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
        return ui::CreateLabel(parent, name, text, size, position, Style(fontSize, alignment));
    }
    ui::Button* TextButton(GameObject* parent, const std::string& name, const std::string& text,
                           Vector2 size, Vector2 position, Color color = BUTTON,
                           int fontSize = 24) {
        auto* button = ui::CreateTextButton(parent, name, text, size, position, color, 14,
                                            Style(fontSize), {8, 4});
        // Added here so that the control, arrow, link and dialog buttons get their sound without
        // each caller asking for it. The thumbnail template does not come through this helper.
        button->gameObject()->AddComponent<game::PlaySoundButton>();
        return button;
    }
    static void Stretch(GameObject* go) {
        go->GetComponent<ui::RectTransform>()->StretchToParent();
    }
};

// The frame drawn over the large picture: the date, the weather and the name.
void BuildFrame(Builder& b, GameObject* canvas, game::ResultUIManager& m) {
    // Created first among the canvas's children, so the logo and the info strip lie over it. The
    // 540 by 960 size is only a start: Stretch fits the picture to the canvas.
    auto* picture =
        b.Element(canvas, "SparklerImage", {540, 960}, {0, 0})->AddComponent<ui::Image>();
    Builder::Stretch(picture->gameObject());
    picture->raycastTarget = false;
    m.SparklerImage_ = picture;

    auto* logo =
        b.Label(canvas, "Logo", "Yomibi", {240, 56}, {24, -20}, 34, ui::TextAnchor::UpperLeft);
    // Anchor and pivot both move to the top left corner, so the position {24, -20} given above
    // means 24 to the right of that corner and 20 below it.
    auto* logoRect = logo->rectTransform();
    logoRect->anchorMin = logoRect->anchorMax = {0, 1};
    logoRect->pivot = {0, 1};
    logo->shadowColor = {0, 0, 0, 0.7f};

    // A strip along the bottom edge, 236 high. The texts and the icon are its children, so they
    // show and hide together with it through DateInfo_.
    GameObject* info = b.Element(canvas, "DateInfo", {0, 236}, {0, 0}, {0, 0}, {1, 0}, {0.5f, 0});
    // Solid, so nothing of the picture shows through the date and the name.
    info->AddComponent<ui::Image>()->color = {0.03f, 0.035f, 0.07f, 1};
    m.DateInfo_ = info;
    // Pins an element to one corner of its parent. Anchor and pivot become the same point, so the
    // position it was created with turns into the distance between the two corners: {-24, -16} at
    // {1, 1} puts the icon 24 left of the strip's right edge and 16 below its top.
    auto corner = [](ui::Graphic* g, Vector2 anchor) {
        auto* rt = g->rectTransform();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = anchor;
    };
    // The left column in numbers, measured from the strip's bottom: the date covers 168 to 218,
    // the name 78 to 142 and the tag 30 to 70. A larger box for one of them has to fit into these
    // gaps.
    m.Date_ = b.Label(info, "Date", "", {330, 50}, {22, -18}, 32, ui::TextAnchor::MiddleLeft);
    corner(m.Date_.get(), {0, 1});
    m.PlayerName_ =
        b.Label(info, "PlayerName", "", {330, 64}, {22, 78}, 44, ui::TextAnchor::MiddleLeft);
    corner(m.PlayerName_.get(), {0, 0});
    m.PlayerName_->fontStyle = ui::FontStyle::Bold;
    m.PlayerNameTag_ =
        b.Label(info, "PlayerNameTag", "", {330, 40}, {22, 30}, 26, ui::TextAnchor::MiddleLeft);
    corner(m.PlayerNameTag_.get(), {0, 0});
    m.PlayerNameTag_->color = {0.85f, 0.85f, 0.9f, 1};

    auto* icon = b.Element(info, "WeatherIcon", {72, 72}, {-24, -16})->AddComponent<ui::Image>();
    corner(icon, {1, 1});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    m.WeahterIcon_ = icon;
    m.WeahterTemperature_ =
        b.Label(info, "Temperature", "", {150, 44}, {-24, -96}, 32, ui::TextAnchor::MiddleRight);
    corner(m.WeahterTemperature_.get(), {1, 1});
    m.WeahterHumidity_ =
        b.Label(info, "Humidity", "", {150, 40}, {-24, -140}, 26, ui::TextAnchor::MiddleRight);
    corner(m.WeahterHumidity_.get(), {1, 1});
    m.SparklerLifeTime_ = b.Label(info, "SparklerLifeTime", "", {150, 36}, {-24, 20}, 22,
                                  ui::TextAnchor::MiddleRight);
    corner(m.SparklerLifeTime_.get(), {1, 0});
}

// The sub-camera and its canvas: the composed picture is drawn into the render target.
void BuildComposition(Builder& b, game::ResultUIManager& m) {
    // The manager owns the texture. The sub-camera here and the RawImage on the visible canvas get
    // plain pointers to it, so it must exist before both and must not be replaced without updating
    // them.
    m.RenderTexture_ = std::make_shared<engine::RenderTexture>(
        engine::RenderSystem::DEFAULT_WIDTH, engine::RenderSystem::DEFAULT_HEIGHT, 24);
    m.RenderTexture_->name = "ResultComposition";
    GameObject* cameraGo = b.world.CreateGameObject("SubCamera");
    auto* camera = cameraGo->AddComponent<engine::Camera>();
    camera->targetTexture = m.RenderTexture_.get();
    camera->cullingMask = 0;  // draws only its canvas
    camera->depth = -10;
    camera->backgroundColor = BACKGROUND;
    // The canvas is given this component as its worldCamera, not the Camera itself. It sits on the
    // camera's object, next to the camera that holds the target texture.
    auto* target = cameraGo->AddComponent<game::CameraCanvasTarget>();
    m.SubCamera_ = camera;

    GameObject* canvasGo = b.world.CreateGameObject("CompositionCanvas");
    auto* canvas = canvasGo->AddComponent<ui::Canvas>();
    canvas->renderMode = ui::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = target;
    m.CanvasScaler_ = canvasGo->AddComponent<ui::CanvasScaler>();
    BuildFrame(b, canvasGo, m);
}

// Builds the scrolling row, its hidden template, the scrollbar and the two arrows. Two thumbnails
// need 6 + 90 + 10 + 90 + 6 = 202 of the 280 units; three need 302, which is more than the view
// holds.
void BuildThumbnails(Builder& b, GameObject* root, game::ResultUIManager& m) {
    // Two thumbnails fit; a third makes the row scroll.
    GameObject* view = b.Element(root, "Thumbnails", {280, 166}, {0, -250});
    view->AddComponent<ui::Image>()->color = {1, 1, 1, 0.06f};
    // Cuts off what reaches past the view, so a long row does not run under the arrows at its
    // sides.
    view->AddComponent<ui::RectMask2D>();
    auto* scroll = view->AddComponent<ui::ScrollRect>();
    GameObject* content =
        b.Element(view, "Content", {0, 162}, {0, 0}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f});
    auto* row = content->AddComponent<ui::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->padding = {6, 6, 2, 2};
    row->childForceExpandWidth = row->childForceExpandHeight = false;
    row->childAlignment = ui::TextAnchor::MiddleLeft;
    // The content starts with width 0 and takes the width its thumbnails need, so the scroll range
    // follows their number. Its anchor and pivot are at the left, so it grows to the right from
    // the view's edge.
    content->AddComponent<ui::ContentSizeFitter>()->horizontalFit =
        ui::ContentSizeFitter::FitMode::PreferredSize;
    m.ContentView_ = row;
    scroll->content = content->GetComponent<ui::RectTransform>();

    // The thumbnail template, kept hidden outside the row.
    GameObject* thumb = b.Element(root, "ThumbnailTemplate", {90, 160}, {0, 0});
    thumb->AddComponent<ui::Image>()->color = Color::White();
    thumb->AddComponent<ui::Button>();
    thumb->SetActive(false);
    // Content_ is the template for one thumbnail, while ContentView_ is the layout group of the
    // row. The template hangs on the root, so it takes no place in the row's layout.
    m.Content_ = thumb;

    GameObject* bar = b.Element(root, "Scrollbar", {280, 12}, {0, -344});
    bar->AddComponent<ui::Image>()->color = {1, 1, 1, 0.12f};
    auto* handle = b.Panel(bar, "Handle", {80, 12}, {0, 0}, ACCENT, 6);
    Builder::Stretch(handle->gameObject());
    auto* scrollbar = bar->AddComponent<ui::Scrollbar>();
    scrollbar->handleRect = handle->rectTransform();
    scroll->horizontalScrollbar = scrollbar;
    m.Scrollbar_ = scrollbar;
    // The handlers below hold this reference and test it before use, so an event that comes when
    // the manager is gone does nothing.
    engine::Ref<game::ResultUIManager> ref(&m);
    scrollbar->onValueChanged.Subscribe(
        [ref](float value) {
            if (ref) ref->OnValueChangedScrollBar(value);
        },
        &m);

    // The left arrow is made first, so index 0 of ScrollArrows_ is left and index 1 is right. Each
    // is 56 wide and centred 176 from the middle, which leaves 8 units to the edge of the 280 wide
    // view. Both start hidden.
    for (int side = 0; side < 2; ++side) {
        bool left = side == 0;
        auto* arrow = b.TextButton(root, left ? "LeftArrow" : "RightArrow", left ? "‹" : "›",
                                   {56, 150}, {left ? -176.0f : 176.0f, -250}, BUTTON, 40);
        arrow->onClick.Subscribe(
            [ref, left] {
                if (ref) ref->OnPressButton(left);
            },
            &m);
        arrow->gameObject()->SetActive(false);
        m.ScrollArrows_.push_back(arrow->gameObject());
    }
}

// Builds the question asked before an outside site is opened. The dim layer covers the screen and
// carries the ConfirmationURL component, so switching that one object shows or hides the whole
// dialog. The site's name and address start empty, as one dialog serves every link.
void BuildLinkDialog(Builder& b, GameObject* root, game::ResultUIManager& m,
                     game::SNSManager& sns) {
    GameObject* dim = b.Element(root, "ConfirmationURL", {540, 960}, {0, 0});
    Builder::Stretch(dim);
    dim->AddComponent<ui::Image>()->color = {0, 0, 0, 0.6f};
    auto* dialog = dim->AddComponent<game::ConfirmationURL>();
    dialog->SNSManager_ = &sns;
    auto* box = b.Panel(dim, "Box", {460, 320}, {0, 40}, {0.12f, 0.14f, 0.22f, 1}, 18);
    game::Localize(
        b.Label(box->gameObject(), "Question", "外部サイトを開きますか？", {420, 44}, {0, 116}, 26),
        "Open this site?");
    dialog->SiteNameText_ = b.Label(box->gameObject(), "SiteName", "", {420, 50}, {0, 56}, 32);
    auto* url = b.Label(box->gameObject(), "SiteURL", "", {420, 70}, {0, -10}, 20);
    url->color = {0.6f, 0.8f, 1, 1};
    dialog->SiteURLText_ = url;
    engine::Ref<game::ConfirmationURL> ref(dialog);
    // Localize returns the button it is given, which lets the click handler be attached in the
    // same expression. The handler refers to the dialog, not to the result manager.
    game::Localize(b.TextButton(box->gameObject(), "Open", "開く", {180, 60}, {-100, -110}, ACCENT),
                   "Open")
        ->onClick.Subscribe(
            [ref] {
                if (ref) ref->OpenURL();
            },
            dialog);
    game::Localize(b.TextButton(box->gameObject(), "Close", "閉じる", {180, 60}, {100, -110}),
                   "Close")
        ->onClick.Subscribe(
            [ref] {
                if (ref) ref->CloseUI();
            },
            dialog);
    // Hidden only after everything is wired, so opening a link needs no more building.
    dim->SetActive(false);
    m.ConfirmationURL_ = dialog;
}

// Leaves through the fade when the world has a FadeManager. Otherwise the title scene is loaded
// directly, but only if it is registered; with neither, the press has no effect.
void GoHome(engine::World& world) {
    std::string title(game::SceneNames::Title);
    if (auto* fader = world.FindObjectOfType<game::FadeManager>())
        fader->StartFadeIn(title, 0.5f);
    else if (world.HasScene(title))
        world.LoadScene(title);
}

void BuildControls(Builder& b, GameObject* root, game::ResultUIManager& m) {
    engine::Ref<game::ResultUIManager> ref(&m);
    // Connects a button to a manager method without arguments and returns the button, so the
    // caller can also store it. Actions that need an argument, such as the link index, subscribe
    // their own handler.
    auto bind = [&](ui::Button* button, void (game::ResultUIManager::*action)()) {
        button->onClick.Subscribe(
            [ref, action] {
                if (ref) ((*ref).*action)();
            },
            &m);
        return button;
    };
    // The row has four places 124 apart, from -186 to 186. Buttons 114 wide leave gaps of 10.
    // Share and Tweet have the same place.
    bind(
        game::Localize(b.TextButton(root, "Save", "保存", {114, 64}, {-186, -400}, ACCENT), "Save"),
        &game::ResultUIManager::DownloadScreenShot);
    m.SNSShareButton_ =
        bind(game::Localize(b.TextButton(root, "Share", "シェア", {114, 64}, {-62, -400}), "Share"),
             &game::ResultUIManager::ShareCurrentSparkerImage);
    m.TwitterShareButton_ =
        game::Localize(b.TextButton(root, "Tweet", "ポスト", {114, 64}, {-62, -400}), "Post");
    bind(game::Localize(b.TextButton(root, "DateSwitch", "日付", {114, 64}, {62, -400}), "Date"),
         &game::ResultUIManager::SwitchDateInfo);
    // Captures the world itself, not the Builder that refers to it, because the Builder is gone by
    // the time this button is pressed.
    game::Localize(b.TextButton(root, "Home", "タイトル", {114, 64}, {186, -400}), "Title")
        ->onClick.Subscribe([&world = b.world] { GoHome(world); }, &m);

    // There is room for two links, so later rows get no button. A button keeps its row's index,
    // not the row, so the table's order must stay as it was when the buttons were made. An empty
    // table gives no buttons.
    const auto& rows = m.ConfirmationURLTable_.GetList();
    for (int i = 0; i < static_cast<int>(rows.size()) && i < 2; ++i) {
        b.TextButton(root, "Link" + std::to_string(i), rows[i].Key, {200, 40},
                     {i == 0 ? -110.0f : 110.0f, -458}, {0.1f, 0.12f, 0.2f, 1}, 20)
            ->onClick.Subscribe(
                [ref, i] {
                    if (ref) ref->OpenConfirmationURL(i);
                },
                &m);
    }

    auto* notice = b.Panel(root, "DownloadNotify", {440, 96}, {0, 120}, {0, 0, 0, 0.78f}, 16);
    notice->raycastTarget = false;
    m.SavedNotice_ = "ギャラリーに保存しました";
    m.SaveFailedNotice_ = "保存できませんでした";
    m.ShareUnavailableNotice_ = "シェアできるアプリがありません\n文章はコピーしました";
    m.SavedNoticeEnglish_ = "Saved to the gallery";
    m.SaveFailedNoticeEnglish_ = "The picture could not be saved";
    m.ShareUnavailableNoticeEnglish_ = "No app here can share it\nThe text was copied";
    // The manager writes the notice in the selected language each time it shows it.
    m.DownloadNotifyText_ =
        game::Localize(b.Label(notice->gameObject(), "Text", m.SavedNotice_, {420, 84}, {0, 0}, 26),
                       m.SavedNoticeEnglish_);
    // The notice stays active but fully transparent; it is shown by raising this group's alpha,
    // which covers the panel and its text together.
    notice->gameObject()->AddComponent<ui::CanvasGroup>()->SetAlpha(0);
    m.DownloadNotify_ = notice;
}

}  // namespace

// Returns the manager as a plain pointer; the component belongs to its object in the world, and
// the caller must not delete it.
game::ResultUIManager* BuildResultScene(engine::World& world) {
    // The cameras draw before the interface, so the render system is hooked in first.
    engine::RenderSystem::Install(world);
    ui::UiSystem::Install(world);
    Builder b{world};

    GameObject* cameraGo = world.CreateGameObject("Main Camera");
    cameraGo->tag = "MainCamera";
    auto* mainCamera = cameraGo->AddComponent<engine::Camera>();
    mainCamera->backgroundColor = BACKGROUND;
    // With a mask of 0 this camera draws no objects, so behind the interface there is only its
    // background colour.
    mainCamera->cullingMask = 0;
    if (!world.FindObjectOfType<ui::EventSystem>(true))
        world.CreateGameObject("EventSystem")->AddComponent<ui::EventSystem>();

    GameObject* managerGo = world.CreateGameObject("ResultUIManager");
    auto* m = managerGo->AddComponent<game::ResultUIManager>();
    auto* sns = managerGo->AddComponent<game::SNSManager>();
    // The language is read once, while the scene is built, so this message does not follow a later
    // change. The link names and the site page below are chosen the same way.
    m->ShareMessage_ = game::InLanguage(world, "線香花火の写真を撮りました！\n#Yomibi",
                                        "I took a picture of my sparkler!\n#Yomibi");
    if (auto* platform = world.GetService<engine::PlatformServices>()) {
        // The game's own page first; then the store page of the app.
        const bool english = game::IsEnglish(world);
        // Without a site address this row is left out and the store page moves up: it becomes row
        // 0, on the left, instead of row 1. Without platform services no rows are added at all.
        if (auto site = game::InstallSettings(platform->config)
                            .SitePageUrl(english ? "en/index.html" : "index.html");
            !site.empty())
            m->ConfirmationURLTable_.list.emplace_back(
                english ? "Yomibi website" : "よみび 公式サイト", site);
        m->ConfirmationURLTable_.list.emplace_back(
            "Google Play", game::InstallSettings(platform->config).StorePageUrl());
    }

    BuildComposition(b, *m);

    GameObject* canvasGo = world.CreateGameObject("Canvas");
    canvasGo->AddComponent<ui::Canvas>();
    canvasGo->AddComponent<ui::CanvasScaler>();
    // Heights on this canvas are tight. From the middle, the picture covers 400 to -160, the
    // thumbnails -167 to -333, the scrollbar -338 to -350, the controls -368 to -432 and the links
    // -438 to -478, with the layout's lower edge at -480.
    GameObject* root = b.Element(canvasGo, "Root", {540, 960}, {0, 0});
    Builder::Stretch(root);
    root->AddComponent<ui::Image>()->color = BACKGROUND;
    auto* heading = b.Label(root, "Title", "けっか", {300, 50}, {0, 440}, 36);
    heading->fontStyle = ui::FontStyle::Bold;
    game::Localize(heading, "RESULT");

    auto* raw = b.Element(root, "SparklerRawImage",
                          {PICTURE_BOX_HEIGHT * 540 / 960, PICTURE_BOX_HEIGHT}, {0, 120})
                    ->AddComponent<ui::RawImage>();
    // Shows the texture the sub-camera draws into, so BuildComposition has to run before this
    // line.
    raw->renderTexture = m->RenderTexture_.get();
    raw->raycastTarget = false;
    m->SparklerRawImage_ = raw;

    // Shown instead of the picture when the visit took none.
    auto* none =
        b.Label(root, "NoPictures", "この訪問の写真はありません", {440, 120}, {0, 120}, 28);
    none->color = {0.75f, 0.77f, 0.85f, 1};
    game::Localize(none, "No pictures from this visit");
    none->gameObject()->SetActive(false);
    m->NoPictures_ = none->gameObject();

    BuildThumbnails(b, root, *m);
    BuildControls(b, root, *m);
    // Built last, so the open dialog lies over the picture, the thumbnails and the controls.
    BuildLinkDialog(b, root, *m, *sns);
    return m;
}

// The scene is built when the world calls this function, not at registration. The returned manager
// is dropped here, since the world already holds it.
void RegisterResultScene(engine::World& world) {
    world.RegisterScene(std::string(game::SceneNames::Result),
                        [](engine::World& w) { BuildResultScene(w); });
}

}  // namespace scenes
