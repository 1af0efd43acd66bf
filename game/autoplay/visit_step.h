#pragma once
// The steps of the scripted visit, in the order it plays them. The app names moments of the
// visit by these (screenshots inside a scene), so a step renamed in the log changes nothing.

namespace game::autoplay {

enum class VisitStep {
    StartScene,
    TitleName,
    TitleRoom,
    TitleStart,
    RoomPickUp,
    RoomLight,
    RoomBurn,
    ResultSave,
    ResultShare,
    Done,
};

// The step as the log and the failure messages name it ("title: name").
const char* VisitStepName(VisitStep step);

}  // namespace game::autoplay
