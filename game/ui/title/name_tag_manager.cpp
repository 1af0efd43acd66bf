/*
 * Keeps the two chosen words, the active tab and the visible word list in step. The chosen words
 * live in the SelectedText_ labels themselves, and CurrentSelectID says which part a picked word
 * goes to. A tab click draws a random word, a word button goes through SelectTag, and both finish
 * in Repaint. Neither tells the title controller; that happens through DecisionTag, which Start,
 * Translate and DecisionTagByText call with both labels.
 */
#include "game/ui/title/name_tag_manager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/services/csv_data_manager.h"
#include "game/services/game_instance.h"
#include "game/services/name_tags.h"
#include "game/services/word_list.h"
#include "game/ui/title/title_ui_manager.h"

namespace game {
namespace {

const engine::Color GREY{138 / 255.0f, 138 / 255.0f, 138 / 255.0f, 1};
const engine::Color BLACK{0, 0, 0, 1};

}  // namespace

std::vector<std::string> NameTagManager::WordList(int part) const {
    auto* csv = CsvDataManager::Instance();
    return csv ? ReadWordList(csv->GetNameTagData(part)) : std::vector<std::string>{};
}

// Collects the part's list from each language's file, so the word can be found whichever language
// it was chosen in. Without the data manager the result is "", which callers treat as no
// translation.
std::string NameTagManager::InCurrentLanguage(int part, const std::string& word) const {
    auto* csv = CsvDataManager::Instance();
    if (!csv) return {};
    std::vector<std::vector<std::string>> lists;
    for (const auto& file : part == 0 ? csv->NameTagFirstFiles : csv->NameTagSecondFiles)
        lists.push_back(ReadWordList(file));
    return TranslateTagWord(word, lists, WordList(part));
}

void NameTagManager::Translate() {
    // A word that no list holds is replaced by a random one from the new list; if that list is
    // empty too, the old label stays.
    for (int part = 0; part < 2; ++part) {
        const std::string word = InCurrentLanguage(part, Label(part));
        if (!word.empty()) {
            SetLabel(part, word);
        } else {
            const auto words = WordList(part);
            if (!words.empty())
                SetLabel(part, words[engine::Random::Range(0, static_cast<int>(words.size()))]);
        }
    }
    // Repaint compares the slots with the chosen label, so it has to come after both labels are
    // translated.
    Repaint(WordList(CurrentSelectID), CurrentSelectID);
    DecisionTag(Label(0), Label(1));
}

std::string NameTagManager::Label(int part) const {
    auto* t = SelectedText_[part == 0 ? 0 : 1].get();
    return t ? t->text : "";
}

void NameTagManager::SetLabel(int part, const std::string& text) {
    if (auto* t = SelectedText_[part == 0 ? 0 : 1].get()) t->text = text;
}

void NameTagManager::Repaint(const std::vector<std::string>& words, int part) {
    const int active = part == 0 ? 0 : 1;
    for (int i = 0; i < 2; ++i)
        if (auto* t = SelectedText_[i].get()) t->color = i == active ? BLACK : GREY;
    const std::string chosen = Label(active);
    for (std::size_t i = 0; i < SelectTagText_.size(); ++i) {
        auto* slot = SelectTagText_[i].get();
        if (!slot) continue;
        // Slots beyond the list are blanked: with 10 slots and 7 words, slots 7 to 9 become empty.
        // Words beyond the last slot are not shown.
        slot->text = i < words.size() ? words[i] : "";
        slot->color = slot->text == chosen ? BLACK : GREY;
    }
    for (int i = 0; i < 2; ++i)
        if (auto* image = SelectedImage_[i].get())
            image->sprite = SelectedImageSprite_[i == active ? 0 : 1];
}

// An empty list keeps the part's old word but still makes the tab active, with blank slots.
// Setting CurrentSelectID sends later SelectTag calls to this part.
void NameTagManager::OnClickedSelectButton(int SelectID) {
    const auto words = WordList(SelectID);
    if (words.empty()) {
        engine::Log::Warning("NameTagManager: the name tag list " + std::to_string(SelectID) +
                             " is empty");
    } else {
        SetLabel(SelectID, words[engine::Random::Range(0, static_cast<int>(words.size()))]);
    }
    Repaint(words, SelectID);
    CurrentSelectID = SelectID;
}

void NameTagManager::SelectTag(const std::string& TagName) {
    ReLoadText(TagName);
}

// Tries the word as it stands, then its translation, then the first word of the list. An empty
// list with no translation clears the label.
void NameTagManager::ReLoadText(const std::string& TagName) {
    const auto words = WordList(CurrentSelectID);
    // A word kept from a visit in another language shows in this one.
    const std::string translated = InCurrentLanguage(CurrentSelectID, TagName);
    if (std::find(words.begin(), words.end(), TagName) != words.end())
        SetLabel(CurrentSelectID, TagName);
    else if (!translated.empty())
        SetLabel(CurrentSelectID, translated);
    else
        SetLabel(CurrentSelectID, words.empty() ? "" : words.front());
    Repaint(words, CurrentSelectID);
}

void NameTagManager::Start() {
    // Both parts get a random word first; part 0 comes last so that its tab is the active one.
    OnClickedSelectButton(1);
    OnClickedSelectButton(0);
    auto* gi = GameInstance::Instance();
    if (gi && !gi->PlayerNameTag.empty()) {
        // SelectTag writes to the part in CurrentSelectID, so the ID is set before each call.
        // Ending on 0 leaves the first tab active again.
        CurrentSelectID = 1;
        SelectTag(gi->GetPlayerNameTagSecond());
        CurrentSelectID = 0;
        SelectTag(gi->GetPlayerNameTagFirst());
    }
    DecisionTag(Label(0), Label(1));
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { Translate(); }, this);
}

// The title's DecisionTag also runs its close animation, so each call dismisses the panel,
// including those from Start and Translate.
void NameTagManager::DecisionTag(const std::string& First, const std::string& Second) {
    if (auto* title = world().FindObjectOfType<TitleUIManager>()) title->DecisionTag(First, Second);
}

void NameTagManager::DecisionTagByText() {
    DecisionTag(Label(0), Label(1));
}

void ButtonNameTag::Start() {
    if (auto* button = GetComponent<engine::ui::Button>())
        button->onClick.Subscribe([this] { OnClick(); }, this);
}

void ButtonNameTag::OnClick() {
    auto* manager = world().FindObjectOfType<NameTagManager>();
    auto* label = gameObject()->GetComponentInChildren<engine::ui::Text>();
    // The word is read from the button's label at the click, so the button needs no index of its
    // own.
    if (manager && label) manager->SelectTag(label->text);
}

}  // namespace game
