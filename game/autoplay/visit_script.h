#pragma once
// A scripted visit, played through the screen as a person plays it: the start scene, a name
// and tag on the title, a room, picking the sparkler up, lighting it at the candle (or at
// another player's burning sparkler), the burn, a picture by hand, the result screen and
// saving a picture. Every step waits for what it needs to see, with its own time limit and
// one limit for the whole visit; a step that cannot go on fails with a message that says what
// the script was waiting for and which controls it could see.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/autoplay/pointer_hand.h"
#include "game/autoplay/visit_step.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace game::autoplay {

struct VisitOptions {
    std::string Name = "Yomi";    // at most five characters
    std::string RoomName;         // a lobby row to pick; empty: the first row, else create one
    bool LightFromOther = false;  // wait for another burning sparkler and light from it
    bool TakePicture = true;      // a picture by hand while burning
    std::function<bool()>
        PictureWhen;               // the picture also waits for this (at most 25 s into the burn)
    bool GoToResult = true;        // the result screen and saving a picture
    bool Share = false;            // then press Share on the result screen
    std::function<bool()> Shared;  // true once the share sheet was handed the picture (else
                                   // the step ends a moment after the press)
    bool StayInRoom = false;       // a bot: stays holding its sparkler until the run ends
    double TimeoutSeconds = 600;   // the whole visit, in the world's real time
    double BurnSeconds = 45;       // watch the burn this long, then leave for the result once the
                                   // to-result button is back (after the burn)
    double RoomWaitSeconds = 60;   // how long the title waits for a room row (or to create one)
    bool MayCreateRoom = true;     // false: only join a room someone else made (bots)
    float RestOffsetX = 0;         // once lit, carry the sparkler this far sideways (world units)
    std::optional<float> RestAtX;  // or to this x of the room (world units), when set
    std::filesystem::path PicturesFolder;  // where saved pictures appear (the gallery)
    double MinSceneSeconds = 0;  // rest this long in each new scene first (for screenshots)
};

class VisitScript {
public:
    VisitScript(engine::World& world, VisitOptions options);

    // Call once before each world.Frame: advances the script and writes this frame's input.
    void BeforeFrame();

    bool Finished() const { return state_ != State::Running; }
    bool Succeeded() const { return state_ == State::Succeeded; }
    const std::string& Message() const { return message_; }
    // The saved picture's path once the visit saved one.
    const std::filesystem::path& SavedPicture() const { return saved_; }
    // The step being played, and its name ("title: name", "room: light"...).
    VisitStep CurrentVisitStep() const;
    std::string CurrentStep() const { return VisitStepName(CurrentVisitStep()); }
    // Seconds of real time the current step has run.
    double StepSeconds() const { return StepTime(); }
    // True once the script has its sparkler in hand in the room.
    bool InRoom() const { return inRoom_; }
    // True once the lit sparkler has been carried to its resting place (or has none to go to).
    bool Resting() const { return resting_; }
    // Called when a step begins (screenshots of moments inside a scene).
    std::function<void(VisitStep step)> OnStepStarted;
    // What happened, one line per scene reached: its name, when, for how long, and what the
    // script did there.
    std::vector<std::string> Summary() const;

private:
    enum class State { Running, Succeeded, Failed };
    struct Step {
        VisitStep step;
        double timeout;              // seconds of real time for this step
        std::function<bool()> tick;  // true when the step is done
    };

    // One scene as the visit saw it, for the summary.
    struct SceneVisit {
        std::string scene;
        double from = 0, to = 0;        // seconds into the visit
        std::vector<std::string> done;  // what the script did there
        size_t players = 0;             // the most players seen in the room at once
    };

    void Add(VisitStep step, double timeout, std::function<bool()> tick);
    void NoteScene();
    void NoteDone(std::string what);
    std::string DonePhrase(VisitStep step) const;
    void Fail(const std::string& why);
    double Now() const;
    double StepTime() const { return Now() - stepStart_; }
    bool SceneIs(std::string_view name) const;
    bool SceneHas(const std::string& part) const;
    bool ClickButton(const std::vector<std::string>& words);
    void ShowInterface();

    // The substeps of the steps that have them, in the order they usually run.
    enum class NameSubstep {
        OpenPage,  // the name card opens the name and tag page
        TypeName,  // the name typed into the field and committed
        FirstTab,  // each half of the tag: its word list opened...
        SecondTab,
        FirstWord,  // ...and a word taken from it
        SecondWord,
        Decide,  // the page closed
        Done,
    };
    enum class RoomSubstep {
        PickFromList,  // a row of the lobby's list, else the create button
        NameRoom,      // the create page: the room's name
        PickCity,
        Done,
    };
    enum class LightSubstep {
        CarryAway,  // lighting from another player: away from the candle first
        Approach,
    };
    enum class BurnSubstep {
        CarryToRest,
        Rest,
    };
    enum class ShareSubstep {
        Press,
        AwaitShared,
    };
    template <class Substep>
    Substep SubstepAs() const {
        return static_cast<Substep>(substep_);
    }
    template <class Substep>
    void SetSubstep(Substep substep) {
        substep_ = static_cast<int>(substep);
    }

    bool StartScene();
    bool TitleName();
    bool TitleRoom();
    bool TitleStart();
    bool RoomPickUp();
    bool RoomLight();
    bool RoomBurn();
    bool ResultSave();
    bool ResultShare();

    engine::GameObject* OwnSparkler() const;
    bool OwnSparklerBurning() const;
    std::optional<engine::Vector3> LightingSpot() const;
    std::optional<engine::Vector2> ScreenPointOf(engine::Vector3 worldPoint) const;
    engine::GameObject* SparklerTip(engine::GameObject* sparkler) const;

    engine::World& world_;
    VisitOptions options_;
    PointerHand hand_;
    std::vector<Step> steps_;
    size_t current_ = 0;
    double stepStart_ = 0, visitStart_ = 0;
    State state_ = State::Running;
    std::string message_;
    std::filesystem::path saved_;
    std::filesystem::file_time_type startedAt_;
    // Where the current step stands within itself; every step begins at its first value.
    int substep_ = 0;
    double mark_ = 0;
    bool inRoom_ = false;
    bool resting_ = false;
    bool pictureTaken_ = false;
    bool started_ = false;
    std::optional<engine::Vector3> restTarget_;
    std::string scene_;
    double sceneSince_ = 0;
    std::vector<SceneVisit> visited_;
    size_t stepScene_ = 0;  // the visited_ entry the current step began in
};

}  // namespace game::autoplay
