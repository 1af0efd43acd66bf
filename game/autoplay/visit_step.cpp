/*
 * Maps each visit step to a fixed string literal, so the returned pointer stays valid for the
 * whole run and is not the caller's to free.
 */
#include "game/autoplay/visit_step.h"

namespace game::autoplay {

const char* VisitStepName(VisitStep step) {
    switch (step) {
        case VisitStep::StartScene:
            return "start scene";
        case VisitStep::TitleName:
            return "title: name";
        case VisitStep::TitleRoom:
            return "title: room";
        case VisitStep::TitleStart:
            return "title: start";
        case VisitStep::RoomPickUp:
            return "room: pick up the sparkler";
        case VisitStep::RoomLight:
            return "room: light the sparkler";
        case VisitStep::RoomBurn:
            return "room: the burn";
        case VisitStep::ResultSave:
            return "result: save a picture";
        case VisitStep::ResultShare:
            return "result: share";
        case VisitStep::Done:
            return "done";
    }
    // Reached only by a value that matches no case, such as one cast from an integer; the caller
    // still gets text, not null.
    return "done";
}

}  // namespace game::autoplay
