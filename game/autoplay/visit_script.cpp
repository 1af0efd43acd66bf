#include "game/autoplay/visit_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/autoplay/scene_probe.h"
#include "game/services/scene_names.h"
#include "game/sparkler/hand/candle_manager.h"
#include "game/sparkler/sparkler_controller.h"
#include "net/client/network_view.h"
#include "net/client/room_client.h"

namespace game::autoplay {

using engine::GameObject;
using engine::Vector2;

namespace {

// Words on the controls of each screen, English and Japanese; object names are tried first.
const std::vector<std::string> CONTINUE_WORDS = {"continue", "next", "ok", "tap", "次へ"};
const std::vector<std::string> NAME_FIELD_WORDS = {"NameField", "name", "名前"};
const std::vector<std::string> NAME_CARD_WORDS = {"NameCard", "nametag", "name tag"};
const std::vector<std::string> DECIDE_WORDS = {"Decide", "決定"};
const std::vector<std::string> ROOM_ROW_WORDS = {"RoomListEntry", "roomrow", "room row",
                                                 "roomlistitem"};
const std::vector<std::string> CREATE_WORDS = {"CreateRoomTab", "create", "new room", "つくる"};
const std::vector<std::string> CITY_WORDS = {"City0", "city"};
const std::vector<std::string> START_WORDS = {"StartButton", "start", "はじめる"};
const std::vector<std::string> PICTURE_WORDS = {"capture", "camera",  "shot",
                                                "photo",   "picture", "撮影"};
const std::vector<std::string> RESULT_WORDS = {"result", "finish", "end", "結果", "おわる"};
const std::vector<std::string> SAVE_WORDS = {"save", "保存"};
const std::vector<std::string> SHARE_WORDS = {"Share", "share", "シェア"};

// Largest pointer step a frame while holding the sparkler: slow enough never to drop it.
constexpr float HOLD_STEP_PIXELS = 4.0f;
constexpr float HOLD_STEP_WORLD = 0.03f;

}  // namespace

VisitScript::VisitScript(engine::World& world, VisitOptions options)
    : world_(world), options_(std::move(options)), hand_(world) {
    Add(VisitStep::StartScene, 90, [this] { return StartScene(); });
    Add(VisitStep::TitleName, 30, [this] { return TitleName(); });
    Add(VisitStep::TitleRoom, options_.RoomWaitSeconds + 30, [this] { return TitleRoom(); });
    Add(VisitStep::TitleStart, 60, [this] { return TitleStart(); });
    Add(VisitStep::RoomPickUp, 90, [this] { return RoomPickUp(); });
    Add(VisitStep::RoomLight, 120, [this] { return RoomLight(); });
    // The to-result button comes back only once the burn is over and the sparkler respawns.
    Add(VisitStep::RoomBurn, options_.BurnSeconds + 240, [this] { return RoomBurn(); });
    if (options_.GoToResult) Add(VisitStep::ResultSave, 60, [this] { return ResultSave(); });
    if (options_.GoToResult && options_.Share)
        Add(VisitStep::ResultShare, 60, [this] { return ResultShare(); });
}

void VisitScript::Add(VisitStep step, double timeout, std::function<bool()> tick) {
    steps_.push_back({step, timeout, std::move(tick)});
}

double VisitScript::Now() const {
    return world_.time().unscaledTime;
}

VisitStep VisitScript::CurrentVisitStep() const {
    return current_ < steps_.size() ? steps_[current_].step : VisitStep::Done;
}

void VisitScript::Fail(const std::string& why) {
    state_ = State::Failed;
    message_ = "autoplay: " + CurrentStep() + ": " + why + " (scene \"" + world_.ActiveSceneName() +
               "\"; clickable: " + DescribeControls(world_) + ")";
    engine::Log::Error(message_);
}

bool VisitScript::SceneIs(std::string_view name) const {
    return world_.ActiveSceneName() == name;
}
bool VisitScript::SceneHas(const std::string& part) const {
    return world_.ActiveSceneName().find(part) != std::string::npos;
}

bool VisitScript::ClickButton(const std::vector<std::string>& words) {
    auto c = FindControl<engine::ui::Button>(world_, words);
    if (!c) return false;
    engine::Log::Info("autoplay: clicks " + c->name);
    hand_.Click(c->screenPoint);
    return true;
}

void VisitScript::BeforeFrame() {
    if (Finished()) return;
    if (!started_) {
        started_ = true;
        visitStart_ = stepStart_ = Now();
        startedAt_ = std::filesystem::file_time_type::clock::now();
        if (OnStepStarted && !steps_.empty()) OnStepStarted(steps_.front().step);
    }
    // A frame in which the hand acts is the hand's: the game has not seen the action yet.
    const bool acted = hand_.Busy();
    hand_.BeforeFrame();
    NoteScene();
    if (acted || Now() - sceneSince_ < options_.MinSceneSeconds) return;
    if (Now() - visitStart_ > options_.TimeoutSeconds) return Fail("the whole visit took too long");
    if (current_ >= steps_.size()) {
        if (options_.StayInRoom) return;  // a bot keeps its place until the run ends
        state_ = State::Succeeded;
        return;
    }
    Step& step = steps_[current_];
    if (StepTime() > step.timeout)
        return Fail("no progress after " + std::to_string(static_cast<int>(step.timeout)) + " s");
    if (state_ != State::Running) return;
    if (step.tick()) {
        if (state_ != State::Running) return;
        engine::Log::Info("autoplay: " + std::string(VisitStepName(step.step)) + " done");
        NoteDone(DonePhrase(step.step));
        ++current_;
        substep_ = 0;
        stepStart_ = mark_ = Now();
        stepScene_ = visited_.empty() ? 0 : visited_.size() - 1;
        if (OnStepStarted && current_ < steps_.size()) OnStepStarted(steps_[current_].step);
    }
}

std::string VisitScript::DonePhrase(VisitStep step) const {
    switch (step) {
        case VisitStep::StartScene:
            return "the version check let the game in";
        case VisitStep::TitleName:
            return "name \"" + options_.Name + "\" and a tag chosen";
        case VisitStep::TitleRoom:
            return SubstepAs<RoomSubstep>() == RoomSubstep::PickFromList
                       ? "a room picked from the list"
                       : "a room created";
        case VisitStep::TitleStart:
            return "started";
        case VisitStep::RoomPickUp:
            return "picked up the sparkler";
        case VisitStep::RoomLight:
            return options_.LightFromOther ? "lit it from another player's sparkler"
                                           : "lit it at the candle";
        case VisitStep::RoomBurn:
            return "watched it burn for " + std::to_string(static_cast<int>(StepTime())) + " s" +
                   (pictureTaken_ ? " and took a picture" : "");
        case VisitStep::ResultSave:
            return "saved a picture";
        case VisitStep::ResultShare:
            return "shared it";
        case VisitStep::Done:
            break;
    }
    return "";
}

void VisitScript::NoteScene() {
    const std::string& scene = world_.ActiveSceneName();
    if (scene != scene_) {
        scene_ = scene;
        sceneSince_ = Now();
        if (!visited_.empty()) visited_.back().to = Now() - visitStart_;
        if (!scene.empty())
            visited_.push_back({scene, Now() - visitStart_, Now() - visitStart_, {}, 0});
    }
    if (visited_.empty()) return;
    visited_.back().to = Now() - visitStart_;
    engine::World::Scope scope(world_);
    if (auto* client = net::CurrentRoomClient(); client && client->IsInRoom())
        visited_.back().players = std::max(visited_.back().players, client->PlayerList().size());
}

void VisitScript::NoteDone(std::string what) {
    // A step belongs to the scene it began in (the start button's step ends in the room).
    if (stepScene_ < visited_.size() && !what.empty())
        visited_[stepScene_].done.push_back(std::move(what));
}

std::vector<std::string> VisitScript::Summary() const {
    std::vector<std::string> lines;
    for (const SceneVisit& v : visited_) {
        char when[64];
        std::snprintf(when, sizeof when, "%6.1f s  %5.1f s  ", v.from, v.to - v.from);
        std::string what;
        for (const std::string& d : v.done) what += (what.empty() ? "" : ", ") + d;
        if (what.empty()) what = "went on by itself";
        if (v.players > 0)
            what += "; " + std::to_string(v.players) + (v.players == 1 ? " player" : " players") +
                    " in the room";
        std::string name = v.scene;
        name.resize(std::max<size_t>(name.size(), 14), ' ');
        lines.push_back(name + when + what);
    }
    return lines;
}

void VisitScript::ShowInterface() {
    const Vector2 at = hand_.Position();
    hand_.MoveTo(at + Vector2{3, 0});
    hand_.Wait(2);
    hand_.MoveTo(at);
    hand_.Wait(45);  // the interface fades back in over half a second
}

bool VisitScript::StartScene() {
    if (world_.IsSceneLoadPending() || !world_.ActiveScene()) return false;
    if (SceneIs(game::SceneNames::UpdateInfo)) {
        Fail(
            "the version gate sent the game to 02_UpdateInfo (the server's version sheet names a "
            "newer app)");
        return false;
    }
    return SceneHas("Title") || SceneIs(game::SceneNames::Room);
}

bool VisitScript::TitleName() {
    if (!SceneHas("Title")) return true;
    const NameSubstep substep = SubstepAs<NameSubstep>();
    switch (substep) {
        case NameSubstep::OpenPage:
            // The name card opens the name and tag page; some layouts show the field at once.
            if (FindControl<engine::ui::InputField>(world_, NAME_FIELD_WORDS) ||
                ClickButton(NAME_CARD_WORDS) || StepTime() > 5)
                SetSubstep(NameSubstep::TypeName), mark_ = Now();
            return false;
        case NameSubstep::TypeName: {
            if (Now() - mark_ < 0.5) return false;
            auto field = FindControl<engine::ui::InputField>(world_, NAME_FIELD_WORDS);
            if (!field) field = FindControl<engine::ui::InputField>(world_, {});
            if (!field) return StepTime() > 10;  // no name field to fill: the default name stays
            auto* input = static_cast<engine::ui::InputField*>(field->selectable);
            hand_.Click(field->screenPoint);
            hand_.Wait(2);
            // Clear what is there (a remembered name), then type ours and commit it.
            for (int i = 0; i < engine::ui::CodePointCount(input->text()); ++i)
                hand_.PressKey("backspace");
            hand_.Type(options_.Name);
            hand_.Wait(1);
            hand_.PressKey("return");
            hand_.Wait(2);
            SetSubstep(NameSubstep::FirstTab);
            return false;
        }
        case NameSubstep::FirstTab:
        case NameSubstep::SecondTab: {
            // The two tag words: open each half's word list and take a word from it.
            const bool first = substep == NameSubstep::FirstTab;
            if (ClickButton({first ? "FirstTab" : "SecondTab"})) {
                hand_.Wait(3);
                SetSubstep(first ? NameSubstep::FirstWord : NameSubstep::SecondWord);
            } else {
                SetSubstep(NameSubstep::Decide);
            }
            return false;
        }
        case NameSubstep::FirstWord:
        case NameSubstep::SecondWord: {
            const bool first = substep == NameSubstep::FirstWord;
            ClickButton({first ? "Word1" : "Word4", "Word0"});
            hand_.Wait(3);
            SetSubstep(first ? NameSubstep::SecondTab : NameSubstep::Decide);
            return false;
        }
        case NameSubstep::Decide:
            ClickButton(DECIDE_WORDS);  // closes the page; layouts without one have nothing to do
            hand_.Wait(3);
            SetSubstep(NameSubstep::Done);
            return false;
        case NameSubstep::Done:
            break;
    }
    return true;
}

bool VisitScript::TitleRoom() {
    if (!SceneHas("Title")) return true;
    switch (SubstepAs<RoomSubstep>()) {
        case RoomSubstep::PickFromList: {
            // A row of the lobby's list: the named room, else the first one.
            std::vector<std::string> rowWords = ROOM_ROW_WORDS;
            if (!options_.RoomName.empty()) rowWords = {options_.RoomName};
            if (auto row = FindControl<engine::ui::Button>(world_, rowWords)) {
                engine::Log::Info("autoplay: picks the room \"" +
                                  LabelOf(row->selectable->gameObject()) + "\"");
                hand_.Click(row->screenPoint);
                hand_.Wait(3);
                return true;
            }
            // No such row (yet): create the room after giving the list a moment.
            if (!options_.MayCreateRoom) return false;
            if (StepTime() > (options_.RoomName.empty() ? 3 : 20) && ClickButton(CREATE_WORDS)) {
                SetSubstep(RoomSubstep::NameRoom);
                mark_ = Now();
            }
            return false;
        }
        case RoomSubstep::NameRoom: {
            // The create page: a room name when one was asked for, and a city.
            if (Now() - mark_ < 1.0) return false;
            if (!options_.RoomName.empty()) {
                if (auto field =
                        FindControl<engine::ui::InputField>(world_, {"RoomNameField", "room"})) {
                    hand_.Click(field->screenPoint);
                    hand_.Wait(2);
                    hand_.Type(options_.RoomName);
                    hand_.PressKey("return");
                    hand_.Wait(2);
                }
            }
            SetSubstep(RoomSubstep::PickCity);
            return false;
        }
        case RoomSubstep::PickCity:
            ClickButton(CITY_WORDS);
            hand_.Wait(3);
            SetSubstep(RoomSubstep::Done);
            return false;
        case RoomSubstep::Done:
            break;
    }
    return true;
}

bool VisitScript::TitleStart() {
    if (SceneIs(game::SceneNames::Room) && !world_.IsSceneLoadPending()) return true;
    // Press start, and again every few seconds while the scene stays (a fade may eat a click).
    if (world_.IsSceneLoadPending() || Now() - mark_ < 4.0) return false;
    if (ClickButton(START_WORDS)) mark_ = Now();
    return false;
}

GameObject* VisitScript::OwnSparkler() const {
    for (auto* sparkler : world_.FindObjectsOfType<SparklerController>())
        if (sparkler->IsMine()) return sparkler->gameObject();
    return nullptr;
}

bool VisitScript::OwnSparklerBurning() const {
    for (auto* sparkler : world_.FindObjectsOfType<SparklerController>())
        if (sparkler->IsMine()) return sparkler->IsBurning();
    return false;
}

std::optional<Vector2> VisitScript::ScreenPointOf(engine::Vector3 worldPoint) const {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    const engine::Vector3 p = camera->WorldToScreenPoint(worldPoint);
    return Vector2{p.x, p.y};
}

GameObject* VisitScript::SparklerTip(GameObject* sparkler) const {
    if (!sparkler) return nullptr;
    for (GameObject* go : world_.FindGameObjectsWithTag("Sparkler"))
        for (auto* t = go->transform(); t; t = t->parent())
            if (t->gameObject() == sparkler) return go;
    return sparkler;
}

// Where the sparkler itself has to be so that its tip is in the flame: in the candle's flame
// once it is lit, or with its tip on another player's burning tip.
std::optional<engine::Vector3> VisitScript::LightingSpot() const {
    GameObject* own = OwnSparkler();
    if (!own) return std::nullopt;
    auto fromOther = [&]() -> std::optional<engine::Vector3> {
        for (auto* other : world_.FindObjectsOfType<SparklerController>()) {
            if (other->IsMine() || !other->IsBurning()) continue;
            const engine::Vector3 offset =
                own->transform()->position() - SparklerTip(own)->transform()->position();
            return SparklerTip(other->gameObject())->transform()->position() + offset;
        }
        return std::nullopt;
    };
    if (options_.LightFromOther) return fromOther();
    auto* candle = world_.FindObjectOfType<CandleManager>();
    if (candle && candle->BoxCollider_ && candle->BoxCollider_->enabled())
        return candle->transform()->position() + engine::Vector3{0, 0.1f, 0};
    // While others burn the candle is gone: take fire from one of them, as the hint says.
    return fromOther();
}

bool VisitScript::RoomPickUp() {
    if (!SceneIs(game::SceneNames::Room)) return false;
    GameObject* own = OwnSparkler();
    if (!own) return false;
    // Let the sparkler settle in (its spawn fade) before reaching for it; grab it by the stick.
    if (StepTime() < 1.5) return false;
    auto p = ScreenPointOf(own->transform()->position() + engine::Vector3{0, 0.1f, 0});
    if (!p) return false;
    inRoom_ = true;
    engine::Log::Info("autoplay: takes the sparkler");
    hand_.Press(*p);
    hand_.Wait(3);
    return true;
}

bool VisitScript::RoomLight() {
    GameObject* own = OwnSparkler();
    if (!own) return Fail("the player's sparkler went away"), false;
    if (OwnSparklerBurning()) {
        engine::Log::Info(options_.LightFromOther
                              ? "autoplay: the sparkler is alight (from another player)"
                              : "autoplay: the sparkler is alight");
        return true;
    }
    // Taking fire from another player: first carry the own sparkler well away from the candle.
    if (options_.LightFromOther && SubstepAs<LightSubstep>() == LightSubstep::CarryAway) {
        if (auto* candle = world_.FindObjectOfType<CandleManager>()) {
            auto from = ScreenPointOf(candle->transform()->position());
            auto to = ScreenPointOf(candle->transform()->position() + engine::Vector3{-1.5f, 0, 0});
            if (from && to) hand_.MoveTo(hand_.Position() + (*to - *from), HOLD_STEP_PIXELS);
        }
        SetSubstep(LightSubstep::Approach);
        return false;
    }
    const auto spot = LightingSpot();
    if (!spot) {
        if (StepTime() > 60)
            Fail(options_.LightFromOther ? "no other sparkler burned to light from"
                                         : "the candle was never lit");
        return false;
    }
    // Bring the sparkler there in small steps (a fast move drops the ball), then rest.
    const engine::Vector3 at = own->transform()->position();
    engine::Vector3 d{spot->x - at.x, spot->y - at.y, 0};
    const float len = std::hypot(d.x, d.y);
    if (len > 0.01f) {
        const float k = std::min(1.0f, HOLD_STEP_WORLD / len);
        auto from = ScreenPointOf(at);
        auto to = ScreenPointOf(at + d * k);
        if (from && to) hand_.MoveTo(hand_.Position() + (*to - *from));
    }
    return false;
}

bool VisitScript::RoomBurn() {
    if (SceneIs(game::SceneNames::Result)) return true;  // a limited game moves on by itself
    if (!SceneIs(game::SceneNames::Room)) return false;
    // Carry the lit sparkler away from the candle (extra players further, so that name plates
    // do not pile up) in small steps towards its resting place, then let it burn.
    if (SubstepAs<BurnSubstep>() == BurnSubstep::CarryToRest) {
        GameObject* own = OwnSparkler();
        if (!own || (options_.RestOffsetX == 0 && !options_.RestAtX)) {
            SetSubstep(BurnSubstep::Rest);
            resting_ = true;
            return false;
        }
        const engine::Vector3 at = own->transform()->position();
        if (!restTarget_) {
            restTarget_ = at + engine::Vector3{options_.RestOffsetX, 0, 0};
            if (options_.RestAtX) restTarget_->x = *options_.RestAtX;
        }
        engine::Vector3 d{restTarget_->x - at.x, restTarget_->y - at.y, 0};
        const float len = std::hypot(d.x, d.y);
        // A step every other frame (the hand's move is its frame): ten units take 11 s at 60 Hz.
        if (len < 0.05f || StepTime() > 30 || !hand_.IsDown()) {
            engine::Log::Info("autoplay: " + options_.Name + " rests at x " + std::to_string(at.x));
            SetSubstep(BurnSubstep::Rest);
            resting_ = true;
            return false;
        }
        const float k = std::min(1.0f, HOLD_STEP_WORLD / len);
        auto from = ScreenPointOf(at);
        auto to = ScreenPointOf(at + d * k);
        if (from && to) hand_.MoveTo(hand_.Position() + (*to - *from));
        return false;
    }
    if (options_.StayInRoom) return true;
    const bool othersReady = !options_.PictureWhen || options_.PictureWhen() || StepTime() > 25;
    if (options_.TakePicture && !pictureTaken_ && StepTime() > 6 && othersReady) {
        // Let go (the sparkler stays where it is), press the camera button, take it up again.
        auto c = FindControl<engine::ui::Button>(world_, PICTURE_WORDS);
        if (!c) ShowInterface();
        if (c) {
            const Vector2 held = hand_.Position();
            hand_.Release();
            hand_.Wait(2);
            hand_.Click(c->screenPoint);
            hand_.Wait(10);
            hand_.Press(held);
            engine::Log::Info("autoplay: takes a picture with " + c->name);
            pictureTaken_ = true;
            return false;
        }
        if (StepTime() > 40) {
            engine::Log::Warning(
                "autoplay: no picture button in the room; the visit goes on without one");
            pictureTaken_ = true;
        }
    }
    if (!options_.GoToResult) return StepTime() > options_.BurnSeconds;
    if (StepTime() > options_.BurnSeconds && Now() - mark_ > 3) {
        if (hand_.IsDown()) hand_.Release();
        if (ClickButton(RESULT_WORDS)) {
            mark_ = Now();
        } else {
            // The interface hides while the pointer rests: move it a little, as a player would.
            ShowInterface();
        }
    }
    return false;
}

bool VisitScript::ResultSave() {
    if (!SceneIs(game::SceneNames::Result)) return false;
    // A save lands in the gallery folder: the newest picture written since the visit began.
    std::error_code ec;
    if (!options_.PicturesFolder.empty() && std::filesystem::exists(options_.PicturesFolder, ec)) {
        for (auto it = std::filesystem::recursive_directory_iterator(options_.PicturesFolder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const auto ext = Lower(it->path().extension().string());
            if ((ext == ".png" || ext == ".jpg") && it->last_write_time(ec) >= startedAt_) {
                saved_ = it->path();
                return true;
            }
        }
    }
    if (StepTime() > 2 && Now() - mark_ > 4 && ClickButton(SAVE_WORDS)) mark_ = Now();
    return false;
}

bool VisitScript::ResultShare() {
    if (!SceneIs(std::string(game::SceneNames::Result))) return false;
    if (SubstepAs<ShareSubstep>() == ShareSubstep::Press) {
        // The save notice fades first; then the press.
        if (StepTime() < 1 || !ClickButton(SHARE_WORDS)) return false;
        SetSubstep(ShareSubstep::AwaitShared);
        mark_ = Now();
        return false;
    }
    if (options_.Shared) {
        if (options_.Shared()) return true;
        // A press the screen did not take is tried again.
        if (Now() - mark_ > 5 && ClickButton(SHARE_WORDS)) mark_ = Now();
        return false;
    }
    return Now() - mark_ > 1;
}

}  // namespace game::autoplay
