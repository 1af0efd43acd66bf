/*
 * Keeps the chosen city in Japanese and shows it through the display functions of city_names, so a
 * change of language only needs a repaint. A generated room name is held twice: generatedName_ in
 * Japanese and generatedShown_ as the field shows it. While the field's text equals
 * generatedShown_ the name counts as untouched and follows both city and language; a typed name is
 * left alone unless it is too long, empty or banned. SetCreateRoomName hands the result to
 * GameInstance, where SampleScene reads it to enter the room.
 */
#include "game/rooms/lobby/select_city_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/utf.h"
#include "game/rooms/lobby/room_select_manager.h"
#include "game/services/city_names.h"
#include "game/services/csv_data_manager.h"
#include "game/services/game_instance.h"
#include "game/services/word_list.h"

namespace game {
namespace {

const engine::Color SLOT_GREY{138 / 255.0f, 138 / 255.0f, 138 / 255.0f, 1};

}  // namespace

void SelectCityManager::Start() {
    OnClickedSelectButton();
    world().localization().SelectedLocaleChanged.Subscribe(
        [this](const engine::Locale&) { ShowInLanguage(); }, this);
}

void SelectCityManager::ShowInLanguage() {
    ReLoadText(SelectedCityName);
    auto* field = inputField_.get();
    // The comparison must come before generatedShown_ is renewed, since it tells an untouched
    // generated name from a typed one. The number in the name survives because generatedName_ is
    // translated again, not drawn again.
    if (field && !generatedName_.empty() && field->text() == generatedShown_) {
        generatedShown_ = RoomNameForDisplay(generatedName_);
        field->SetTextWithoutNotify(generatedShown_);
    }
}

std::vector<std::string> SelectCityManager::CityList() const {
    auto* csv = CsvDataManager::Instance();
    if (!csv) return {};
    if (csv->CityNameFiles.empty()) return {};
    return ReadWordList(csv->CityNameFiles.front());
}

void SelectCityManager::PaintSlots(const std::vector<std::string>& cities) {
    for (std::size_t i = 0; i < SelectTagText_.size(); ++i) {
        auto* slot = SelectTagText_[i].get();
        if (!slot) continue;
        const std::string city = i < cities.size() ? cities[i] : "";
        slot->text = CityNameForDisplay(city);
        // Slots past the end of the list get an empty city. Without the empty test they would take
        // the selected colour while SelectedCityName is still empty.
        slot->color = !city.empty() && city == SelectedCityName ? SelectedCityColor : SLOT_GREY;
    }
}

void SelectCityManager::OnClickedSelectButton() {
    const auto cities = CityList();
    if (cities.empty()) {
        engine::Log::Warning("SelectCityManager: the city list is empty");
        PaintSlots(cities);
        return;
    }
    // The upper bound has to be exclusive: with 5 cities the valid indices are 0 to 4.
    SelectedCityName = cities[engine::Random::Range(0, static_cast<int>(cities.size()))];
    PaintSlots(cities);
    FollowChosenCity();
}

void SelectCityManager::ReLoadText(const std::string&) {
    PaintSlots(CityList());
}

void SelectCityManager::SelectTag(const std::string& TagName) {
    // The label is turned back into Japanese first, because PaintSlots compares SelectedCityName
    // with the Japanese list.
    SelectedCityName = CityNameFromDisplay(TagName);
    ReLoadText(TagName);
    FollowChosenCity();
}

void SelectCityManager::PutGeneratedName() {
    generatedName_ = GeneratedName();
    generatedShown_ = RoomNameForDisplay(generatedName_);
    if (auto* field = inputField_.get()) field->SetTextWithoutNotify(generatedShown_);
}

void SelectCityManager::FollowChosenCity() {
    auto* field = inputField_.get();
    // While generatedName_ is empty, as in the first call from Start, there is no generated name
    // to replace.
    if (!field || generatedName_.empty() || field->text() != generatedShown_) return;
    PutGeneratedName();
}

std::string SelectCityManager::GeneratedName() const {
    return SelectedCityName + " " + std::to_string(engine::Random::Range(0, 9999));
}

void SelectCityManager::SetNotifyAlpha(float alpha) {
    if (auto* g = NGWordNotify.get()) g->SetAlpha(alpha);
}

engine::TweenHandle SelectCityManager::FadeNotify(float alpha) {
    engine::Ref<engine::ui::CanvasGroup> group = NGWordNotify;
    return engine::ui::CanvasGroup::Fade(group, alpha, NOTIFY_FADE_TIME, gameObject());
}

void SelectCityManager::CheckRoomNameEdit(const std::string& Edit) {
    auto* field = inputField_.get();
    std::string text = Edit;
    // The length is cut before the empty and banned-word tests, so those judge the text that stays
    // in the field.
    if (engine::ui::Utf16Length(text) > MAX_ROOM_NAME_LENGTH) {
        text = engine::ui::Utf16Truncate(text, MAX_ROOM_NAME_LENGTH);
        if (field) field->SetTextWithoutNotify(text);
    }
    if (text.empty()) {
        PutGeneratedName();
        text = generatedShown_;
    }
    engine::Log::Info(std::to_string(engine::ui::Utf16Length(text)) + " : " + text);
    auto* gi = GameInstance::Instance();
    if (gi && gi->CheckNGWord(text)) {
        PutGeneratedName();
        if (NGWordNotify) FadeNotify(1).OnComplete([this] { OnCompleteNGWordNotify(); });
        return;
    }
    // An accepted name takes the waiting notice down at once instead of letting the hold run out.
    if (tweenNotify.IsActive()) {
        tweenNotify.Kill();
        SetNotifyAlpha(0);
    }
}

void SelectCityManager::OnCompleteNGWordNotify() {
    // A second refused name within the wait replaces the pending fade-out, never adds one.
    tweenNotify.Kill();
    tweenNotify = world().Tweens().DelayedCall(
        NOTIFY_HOLD_TIME, [this] { FadeNotify(0); }, true);
    tweenNotify.SetLink(gameObject());
}

std::string SelectCityManager::RoomNameToCreate() const {
    auto* field = inputField_.get();
    if (!field) return "";
    // "東京 42" may stand in the field as "Tokyo 42"; the room still gets "東京 42", which
    // RoomNameForDisplay can translate for a player of another language.
    if (!generatedName_.empty() && field->text() == generatedShown_) return generatedName_;
    return field->text();
}

void SelectCityManager::SetCreateRoomName() {
    if (auto* gi = GameInstance::Instance(); gi && inputField_)
        gi->JoinRoomName = RoomNameToCreate();
}

void SelectCityManager::CreateRoomStart() {
    if (auto* manager = RoomSelectManager_.get()) manager->CreateRoomStart(SelectedCityName);
}

}  // namespace game
