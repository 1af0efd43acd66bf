/*
 * Holds a list of texts with one chosen index and, while open, a separate overlay canvas built
 * from scratch by BuildList. A click toggles between Show and Hide; a click on an entry goes
 * through OnItemChosen, which closes the list and then passes the index to SetValue. The list
 * reference is the only record of being open, so dropping it closes the control. The open list is
 * a copy of the options made at opening time, and later changes to them show up at the next
 * opening.
 */
#include "engine/ui/dropdown.h"

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

constexpr int LIST_SORTING_ORDER = 30000;

// Zero sizeDelta makes a rect with stretched anchors exactly as large as its parent; callers with
// other needs set the size afterwards.
RectTransform* AddRect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot) {
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = {0, 0};
    return rt;
}

}  // namespace

int Dropdown::Clamp(int v) const {
    // An empty list has no valid index, and std::clamp must not get an upper bound of -1. With
    // three entries, 7 becomes 2 and -4 becomes 0.
    if (options.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int v) {
    v = Clamp(v);
    // Compared after clamping: with three entries and the last one chosen, SetValue(9) becomes 2
    // and raises no event.
    if (v == value_) return;
    value_ = v;
    // The caption is written before the event, so listeners see the value and the text already in
    // step.
    RefreshShownValue();
    onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = Clamp(v);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.emplace_back(t);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& entries) {
    options.insert(options.end(), entries.begin(), entries.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // The index goes back to 0 silently; onValueChanged is not raised here.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    auto* caption = captionText.get();
    if (!caption) return;
    // The options are public and may have shrunk since value_ was set, so the index is clamped
    // again on reading.
    caption->text = options.empty() ? std::string() : options[Clamp(value_)].text;
}

void Dropdown::Start() {
    RefreshShownValue();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!ClickCounts()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !isActiveAndEnabled() || options.empty()) return;
    BuildList();
}

void Dropdown::Hide() {
    if (auto* list = list_.get()) world().Destroy(list);
    // Dropping the reference makes IsExpanded answer false at once, whenever the destruction
    // itself takes effect.
    list_.reset();
}

void Dropdown::OnDisable() {
    // The list is an object without a parent, not a child of this control, so it would stay on
    // screen if it were not closed here.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnDestroy() {
    Hide();
}

void Dropdown::OnItemChosen(int index) {
    // Closed first, so onValueChanged listeners find the control collapsed.
    Hide();
    SetValue(index);
}

// The open list: a canvas above everything with a click-away blocker and a scrolling panel
// of entries placed under the control (or above it when there is no room below).
void Dropdown::BuildList() {
    auto* self = GetComponent<RectTransform>();
    Canvas* parentCanvas = nullptr;
    // The search starts at the control's own object and stops at the nearest canvas.
    for (auto* t = transform(); t && !parentCanvas; t = t->parent())
        parentCanvas = t->gameObject()->GetComponent<Canvas>();
    if (!self || !parentCanvas) return;
    Canvas* root = parentCanvas->rootCanvas();
    // The pixel measures below are divided by this, so zero or less falls back to 1.
    float scale = root->scaleFactor > 0 ? root->scaleFactor : 1;

    GameObject* listGo = world().CreateGameObject("Dropdown List");
    list_ = listGo;
    auto* canvas = listGo->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    // A negative root order counts as 0, so the list never drops below 30000; a root at 5 gives
    // 30005.
    canvas->sortingOrder = std::max(root->sortingOrder, 0) + LIST_SORTING_ORDER;
    canvas->scaleFactor = scale;

    // Created before the panel, and so drawn beneath it and hit only where the panel is not.
    auto* blockerGo = world().CreateGameObject("Blocker", listGo->transform());
    AddRect(blockerGo, {0, 0}, {1, 1}, {0.5f, 0.5f});
    auto* blocker = blockerGo->AddComponent<Image>();
    blocker->color = Color{0, 0, 0, 0.25f};
    auto* blockerButton = blockerGo->AddComponent<Button>();
    blockerButton->transition = Transition::None;
    blockerButton->onClick.Subscribe([this] { Hide(); }, blockerButton);

    Rect at = self->WorldRect();  // target pixels for a screen canvas
    // With 10 options, 6 visible at most and a height of 56, the panel is 6 * 56 + 8 = 344 units
    // high and the content 568.
    int visible = std::min<int>(static_cast<int>(options.size()), std::max(1, maxVisibleItems));
    float panelH = visible * itemHeight + 8;
    float panelW = at.width / scale;
    // With y up, the control's lower edge is also the room beneath it. At y = 600 and scale 2 that
    // is 300 units, too little for a panel of 344, which then opens upwards.
    float below = at.y / scale;
    bool drop = below >= panelH;
    auto* panelGo = world().CreateGameObject("Panel", listGo->transform());
    // The pivot is the panel's top left corner when it drops from the control's lower edge, and
    // its bottom left corner when it stands on the upper edge.
    auto* panelRt = AddRect(panelGo, {0, 0}, {0, 0}, {0, drop ? 1.0f : 0.0f});
    panelRt->sizeDelta = {panelW, panelH};
    panelRt->SetAnchoredPosition({at.x / scale, drop ? at.y / scale : at.yMax() / scale});
    auto* panel = panelGo->AddComponent<Image>();
    panel->color = Color{1, 1, 1, 0.98f};
    panel->cornerRadius = 12;
    panel->shadowSize = 10;
    panelGo->AddComponent<RectMask2D>();
    auto* scroll = panelGo->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;

    auto* contentGo = world().CreateGameObject("Content", panelGo->transform());
    auto* content = AddRect(contentGo, {0, 1}, {1, 1}, {0.5f, 1});
    content->sizeDelta = {0, options.size() * itemHeight + 8};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;

    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        auto* itemGo =
            world().CreateGameObject("Item " + std::to_string(i), contentGo->transform());
        auto* rt = AddRect(itemGo, {0, 1}, {1, 1}, {0.5f, 1});
        rt->sizeDelta = {-8, itemHeight};
        // The 8 spare units of the content height are split into 4 above the first entry and 4
        // below the last; entry 2 at height 56 starts at -116.
        rt->SetAnchoredPosition({0, -4 - i * itemHeight});
        auto* bg = itemGo->AddComponent<Image>();
        bg->cornerRadius = 8;
        bg->color = i == value_ ? Color{0.86f, 0.9f, 1, 1} : Color{1, 1, 1, 0};
        auto* button = itemGo->AddComponent<Button>();
        button->colors.highlightedColor = Color{0.92f, 0.92f, 0.92f, 1};
        button->onClick.Subscribe([this, i] { OnItemChosen(i); }, button);

        auto* labelGo = world().CreateGameObject("Item Label", itemGo->transform());
        auto* lrt = AddRect(labelGo, {0, 0}, {1, 1}, {0.5f, 0.5f});
        lrt->sizeDelta = {-32, 0};
        auto* label = labelGo->AddComponent<Text>();
        label->text = options[i].text;
        label->fontSize = itemFontSize;
        label->color = Color{0.15f, 0.15f, 0.18f, 1};
        label->alignment = TextAnchor::MiddleLeft;
        label->horizontalOverflow = HorizontalWrapMode::Overflow;
        label->raycastTarget = false;
    }
    // Open with the chosen entry in view.
    if (options.size() > static_cast<size_t>(visible))
        scroll->SetVerticalNormalizedPosition(1 - static_cast<float>(value_) /
                                                      static_cast<float>(options.size() - 1));
}

}  // namespace engine::ui
