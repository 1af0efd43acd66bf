#include "game/autoplay/visit_script.h"

#include <cmath>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/autoplay/scene_probe.h"
#include "net/client/network_view.h"

namespace game::autoplay {

using engine::GameObject;
using engine::Vector2;

namespace {

// Words on the controls of each screen, English and Japanese; object names are tried first.
const std::vector<std::string> CONTINUE_WORDS = {"continue", "next", "ok", "tap", "次へ"};
const std::vector<std::string> NAME_FIELD_WORDS = {"NameField", "name", "名前"};
const std::vector<std::string> NAME_CARD_WORDS = {"NameCard", "nametag", "name tag"};
const std::vector<std::string> DECIDE_WORDS = {"Decide", "決定"};
const std::vector<std::string> ROOM_ROW_WORDS = {"RoomListEntry", "roomrow", "room row", "roomlistitem"};
const std::vector<std::string> CREATE_WORDS = {"CreateRoomTab", "create", "new room", "つくる"};
const std::vector<std::string> CITY_WORDS = {"City0", "city"};
const std::vector<std::string> START_WORDS = {"StartButton", "start", "はじめる"};
const std::vector<std::string> PICTURE_WORDS = {"capture", "camera", "shot", "photo", "picture", "撮影"};
const std::vector<std::string> RESULT_WORDS = {"result", "finish", "end", "結果", "おわる"};
const std::vector<std::string> SAVE_WORDS = {"save", "保存"};

// Largest pointer step a frame while holding the sparkler: slow enough never to drop it.
constexpr float HOLD_STEP_PIXELS = 4.0f;
// How long a tip rests at a flame before the script takes it as lit.
constexpr double LIGHT_HOLD_SECONDS = 2.5;
// The player's sparkler is marked by this tag (its tip by "Sparkler").
constexpr const char* PLAYER_TAG = "Player";

float Distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

VisitScript::VisitScript(engine::World& world, VisitOptions options)
    : world_(world), options_(std::move(options)), hand_(world) {
    Add("start scene", 90, [this] { return StartScene(); });
    Add("title: name", 30, [this] { return TitleName(); });
    Add("title: room", options_.RoomWaitSeconds + 30, [this] { return TitleRoom(); });
    Add("title: start", 60, [this] { return TitleStart(); });
    Add("room: pick up the sparkler", 90, [this] { return RoomPickUp(); });
    Add("room: light the sparkler", 120, [this] { return RoomLight(); });
    Add("room: the burn", options_.BurnSeconds + 60, [this] { return RoomBurn(); });
    if (options_.GoToResult) Add("result: save a picture", 60, [this] { return ResultSave(); });
}

void VisitScript::Add(std::string name, double timeout, std::function<bool()> tick) {
    steps_.push_back({std::move(name), timeout, std::move(tick)});
}

double VisitScript::Now() const { return world_.time().unscaledTime; }

std::string VisitScript::CurrentStep() const {
    return current_ < steps_.size() ? steps_[current_].name : "done";
}

void VisitScript::Fail(const std::string& why) {
    state_ = State::Failed;
    message_ = "autoplay: " + CurrentStep() + ": " + why + " (scene \"" + world_.ActiveSceneName() +
               "\"; clickable: " + DescribeControls(world_) + ")";
    engine::Log::Error(message_);
}

bool VisitScript::SceneIs(const std::string& name) const { return world_.ActiveSceneName() == name; }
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

// The app's stand-in for a scene this build lacks has one button that moves on.
bool VisitScript::AtPlaceholder() {
    if (!world_.Find("PlaceholderScene")) return false;
    if (!hand_.Busy() && StepTime() > 0.5 && world_.Find("PlaceholderContinue")) {
        if (auto c = FindControl<engine::ui::Button>(world_, {"PlaceholderContinue"})) hand_.Click(c->screenPoint);
        mark_ = Now();
    }
    return true;
}

void VisitScript::BeforeFrame() {
    if (Finished()) return;
    if (!started_) {
        started_ = true;
        visitStart_ = stepStart_ = Now();
        startedAt_ = std::filesystem::file_time_type::clock::now();
        if (OnStepStarted && !steps_.empty()) OnStepStarted(steps_.front().name);
    }
    // A frame in which the hand acts is the hand's: the game has not seen the action yet.
    const bool acted = hand_.Busy();
    hand_.BeforeFrame();
    if (world_.ActiveSceneName() != scene_) {
        scene_ = world_.ActiveSceneName();
        sceneSince_ = Now();
    }
    if (acted || Now() - sceneSince_ < options_.MinSceneSeconds) return;
    if (Now() - visitStart_ > options_.TimeoutSeconds) return Fail("the whole visit took too long");
    if (current_ >= steps_.size()) {
        if (options_.StayInRoom) return;  // a bot keeps its place until the run ends
        state_ = State::Succeeded;
        return;
    }
    Step& step = steps_[current_];
    if (StepTime() > step.timeout) return Fail("no progress after " + std::to_string(static_cast<int>(step.timeout)) + " s");
    if (state_ != State::Running) return;
    if (step.tick()) {
        if (state_ != State::Running) return;
        engine::Log::Info("autoplay: " + step.name + " done");
        ++current_;
        substep_ = 0;
        stepStart_ = mark_ = Now();
        if (OnStepStarted && current_ < steps_.size()) OnStepStarted(steps_[current_].name);
    }
}

bool VisitScript::StartScene() {
    if (world_.IsSceneLoadPending() || !world_.ActiveScene()) return false;
    if (SceneIs("02_UpdateInfo")) {
        Fail("the version gate sent the game to 02_UpdateInfo (the server's version sheet names a newer app)");
        return false;
    }
    if (SceneHas("Title") || SceneIs("20_Room")) return true;
    AtPlaceholder();
    return false;
}

bool VisitScript::TitleName() {
    if (!SceneHas("Title")) return true;  // a build without the title goes straight on
    if (AtPlaceholder()) return false;
    switch (substep_) {
    case 0:
        // The name card opens the name and tag page; some layouts show the field at once.
        if (FindControl<engine::ui::InputField>(world_, NAME_FIELD_WORDS) || ClickButton(NAME_CARD_WORDS) ||
            StepTime() > 5)
            substep_ = 1, mark_ = Now();
        return false;
    case 1: {
        if (Now() - mark_ < 0.5) return false;
        auto field = FindControl<engine::ui::InputField>(world_, NAME_FIELD_WORDS);
        if (!field) field = FindControl<engine::ui::InputField>(world_, {});
        if (!field) return StepTime() > 10;  // no name field to fill: the default name stays
        auto* input = static_cast<engine::ui::InputField*>(field->selectable);
        hand_.Click(field->screenPoint);
        hand_.Wait(2);
        // Clear what is there (a remembered name), then type ours and commit it.
        for (int i = 0; i < engine::ui::CodePointCount(input->text()); ++i) hand_.PressKey("backspace");
        hand_.Type(options_.Name);
        hand_.Wait(1);
        hand_.PressKey("return");
        hand_.Wait(2);
        substep_ = 2;
        return false;
    }
    case 2:
    case 3: {
        // The two tag words: open each half's word list and take a word from it.
        const int half = substep_ - 2;
        if (ClickButton({half == 0 ? "FirstTab" : "SecondTab"})) {
            hand_.Wait(3);
            substep_ += 10;  // pick a word next
        } else {
            substep_ = 4;
        }
        return false;
    }
    case 12:
    case 13: {
        const int half = substep_ - 12;
        ClickButton({half == 0 ? "Word1" : "Word4", "Word0"});
        hand_.Wait(3);
        substep_ = half == 0 ? 3 : 4;
        return false;
    }
    case 4:
        ClickButton(DECIDE_WORDS);  // closes the page; layouts without one have nothing to do
        hand_.Wait(3);
        substep_ = 5;
        return false;
    default: return true;
    }
}

bool VisitScript::TitleRoom() {
    if (!SceneHas("Title")) return true;
    switch (substep_) {
    case 0: {
        // A row of the lobby's list: the named room, else the first one.
        std::vector<std::string> rowWords = ROOM_ROW_WORDS;
        if (!options_.RoomName.empty()) rowWords = {options_.RoomName};
        if (auto row = FindControl<engine::ui::Button>(world_, rowWords)) {
            engine::Log::Info("autoplay: picks the room \"" + LabelOf(row->selectable->gameObject()) + "\"");
            hand_.Click(row->screenPoint);
            hand_.Wait(3);
            return true;
        }
        // No such row (yet): create the room after giving the list a moment.
        if (!options_.MayCreateRoom) return false;
        if (StepTime() > (options_.RoomName.empty() ? 3 : 20) && ClickButton(CREATE_WORDS)) {
            substep_ = 1;
            mark_ = Now();
        }
        return false;
    }
    case 1: {
        // The create page: a room name when one was asked for, and a city.
        if (Now() - mark_ < 1.0) return false;
        if (!options_.RoomName.empty()) {
            if (auto field = FindControl<engine::ui::InputField>(world_, {"RoomNameField", "room"})) {
                hand_.Click(field->screenPoint);
                hand_.Wait(2);
                hand_.Type(options_.RoomName);
                hand_.PressKey("return");
                hand_.Wait(2);
            }
        }
        substep_ = 2;
        return false;
    }
    case 2:
        ClickButton(CITY_WORDS);
        hand_.Wait(3);
        substep_ = 3;
        return false;
    default: return true;
    }
}

bool VisitScript::TitleStart() {
    if (SceneIs("20_Room") && !world_.IsSceneLoadPending()) return true;
    if (AtPlaceholder()) return false;
    // Press start, and again every few seconds while the scene stays (a fade may eat a click).
    if (world_.IsSceneLoadPending() || Now() - mark_ < 4.0) return false;
    if (ClickButton(START_WORDS)) mark_ = Now();
    return false;
}

GameObject* VisitScript::OwnSparkler() const {
    for (GameObject* go : world_.FindGameObjectsWithTag(PLAYER_TAG)) {
        if (!go->activeInHierarchy()) continue;
        auto* view = go->GetComponent<net::NetworkView>();
        if (!view || view->IsMine()) return go;
    }
    return nullptr;
}

GameObject* VisitScript::SparklerTip(GameObject* sparkler) const {
    if (!sparkler) return nullptr;
    for (GameObject* go : world_.FindGameObjectsWithTag("Sparkler"))
        for (auto* t = go->transform(); t; t = t->parent())
            if (t->gameObject() == sparkler) return go;
    return sparkler;
}

// Where to hold the tip: the candle's flame, or another player's sparkler tip.
GameObject* VisitScript::FlameTarget() const {
    if (options_.LightFromOther) {
        GameObject* own = OwnSparkler();
        for (GameObject* go : world_.FindGameObjectsWithTag(PLAYER_TAG)) {
            if (go == own || !go->activeInHierarchy()) continue;
            return SparklerTip(go);
        }
        return nullptr;
    }
    auto& w = const_cast<engine::World&>(world_);
    for (const char* name : {"CandleFlame", "Flame", "CandleFire", "Candle"}) {
        auto found = FindObjectsNamed(w, name);
        if (!found.empty()) return found.front();
    }
    return nullptr;
}

bool VisitScript::RoomPickUp() {
    if (!SceneIs("20_Room")) return false;
    if (AtPlaceholder()) {
        // A build without the room: its stand-in moves on, and the room's steps have nothing to do.
        roomStandIn_ = true;
        return true;
    }
    GameObject* own = OwnSparkler();
    if (!own) return false;
    // Let the sparkler settle in (its spawn fade) before reaching for it.
    if (StepTime() < 1.5) return false;
    auto p = ScreenPointOfObject(own);
    if (!p) return false;
    inRoom_ = true;
    engine::Log::Info("autoplay: takes the sparkler");
    hand_.Press(*p);
    hand_.Wait(3);
    return true;
}

bool VisitScript::RoomLight() {
    if (roomStandIn_) return true;
    GameObject* own = OwnSparkler();
    if (!own) return Fail("the player's sparkler went away"), false;
    GameObject* target = FlameTarget();
    if (!target) {
        if (StepTime() > 30 && !options_.LightFromOther) Fail("no candle flame to light at");
        return false;  // wait for the candle (or for another player's sparkler)
    }
    auto tip = ScreenPointOfObject(SparklerTip(own));
    auto goal = ScreenPointOfObject(target);
    if (!tip || !goal) return false;
    // Bring the tip to the flame in small steps (a fast move would drop the ball), then rest.
    const Vector2 toGoal = *goal - *tip;
    if (Distance(*tip, *goal) > 3) {
        hand_.MoveTo(hand_.Position() + toGoal, HOLD_STEP_PIXELS);
        mark_ = Now();
        return false;
    }
    return Now() - mark_ > LIGHT_HOLD_SECONDS;
}

bool VisitScript::RoomBurn() {
    if (SceneIs("30_Result")) return true;
    if (roomStandIn_) {
        AtPlaceholder();
        return false;
    }  // a limited game moves on by itself
    if (!SceneIs("20_Room")) return false;
    if (options_.StayInRoom) return true;
    // Lift the lit sparkler a little away from the candle and let it burn.
    if (substep_ == 0) {
        hand_.MoveTo(hand_.Position() + Vector2{0, 60}, HOLD_STEP_PIXELS);
        substep_ = 1;
        return false;
    }
    if (options_.TakePicture && !pictureTaken_ && StepTime() > 6) {
        // Let go (the sparkler stays where it is), press the camera button, take it up again.
        if (auto c = FindControl<engine::ui::Button>(world_, PICTURE_WORDS)) {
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
        if (StepTime() > 20) {
            engine::Log::Warning("autoplay: no picture button in the room; the visit goes on without one");
            pictureTaken_ = true;
        }
    }
    if (!options_.GoToResult) return StepTime() > options_.BurnSeconds;
    if (StepTime() > options_.BurnSeconds && Now() - mark_ > 3) {
        if (hand_.IsDown()) hand_.Release();
        if (ClickButton(RESULT_WORDS)) mark_ = Now();
    }
    return false;
}

bool VisitScript::ResultSave() {
    if (!SceneIs("30_Result")) return false;
    if (world_.Find("PlaceholderScene")) return Fail("the result scene is not in this build: nothing to save"), false;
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

}  // namespace game::autoplay
