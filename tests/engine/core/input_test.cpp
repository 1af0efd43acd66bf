// Raw input reaches the game in the order it came, one change of each control a frame: a press
// and its release written between two frames are a down frame and an up frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"

namespace engine {
namespace {

// What the game sees of one frame: edges and text, in a short notation.
std::string Seen(const Input& in) {
    // The parts are appended in a fixed order, so the string tells what happened in a frame but
    // not in which order within it. Only x of the pointer is shown, cut to a whole number.
    std::string s;
    if (in.GetMouseButtonDown(0)) s += "down ";
    if (in.GetMouseButtonUp(0)) s += "up ";
    if (in.GetKeyDown("return")) s += "return-down ";
    if (in.GetKeyUp("return")) s += "return-up ";
    for (int i = 0; i < in.touchCount(); ++i) {
        TouchPhase p = in.GetTouch(i).phase;
        s += p == TouchPhase::Began ? "began " : p == TouchPhase::Ended ? "ended " : "touch ";
    }
    if (!in.inputString().empty()) s += "text:" + in.inputString() + " ";
    s += "@" + std::to_string(static_cast<int>(in.mousePosition().x));
    return s;
}

std::vector<std::string> Frames(Input& in, int n) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
        // Latch moves queued input into the state that the getters read, so it has to come before
        // Seen.
        in.Latch();
        seen.push_back(Seen(in));
    }
    return seen;
}

TEST(InputQueue, PressAndReleaseWithinOneFrameAreTwoFramesInOrder) {
    // The expected list also sets how many frames are run; its last entry is a quiet frame,
    // showing that no edge lingers.
    struct Case {
        const char* name;
        void (*write)(Input&);
        std::vector<std::string> expected;
    } cases[] = {
        {"a click at one point",
         [](Input& in) {
             in.SetPointerPosition({10, 0});
             in.SetMouseButton(0, true);
             in.SetMouseButton(0, false);
         },
         {"down @10", "up @10", "@10"}},
        {"a click, then the pointer moves on: the release is where it was released",
         [](Input& in) {
             in.SetPointerPosition({10, 0});
             in.SetMouseButton(0, true);
             // A second move of the pointer has to wait for the next frame, and the release queued
             // behind it waits too. So the press is seen at 10 and the release at 20, with the
             // final move in a third frame.
             in.SetPointerPosition({20, 0});
             in.SetMouseButton(0, false);
             in.SetPointerPosition({90, 0});
         },
         {"down @10", "up @20", "@90"}},
        {"a double click",
         [](Input& in) {
             in.SetPointerPosition({5, 0});
             for (int i = 0; i < 2; ++i) {
                 in.SetMouseButton(0, true);
                 in.SetMouseButton(0, false);
             }
         },
         {"down @5", "up @5", "down @5", "up @5", "@5"}},
        {"typed text, then Return pressed and released",
         [](Input& in) {
             in.AddTextInput("ab");
             in.SetKey("return", true);
             in.SetKey("return", false);
             // Typed after the release, so it may not overtake it: "c" shows up in the release's
             // frame, not beside "ab".
             in.AddTextInput("c");
         },
         {"return-down text:ab @0", "return-up text:c @0", "@0"}},
        {"a tap",
         [](Input& in) {
             // The pointer stays at 0 although the touch is at 40: touches do not move the mouse
             // position. After its "ended" frame the touch is no longer listed.
             in.SetTouch(3, {40, 0}, true);
             in.SetTouch(3, {40, 0}, false);
         },
         {"began @0", "ended @0", "@0"}},
        {"a held key repeating changes nothing",
         [](Input& in) {
             in.SetKey("return", true);
             // Setting a key to the value it already has neither makes an edge nor uses up a
             // frame.
             in.SetKey("return", true);
             in.SetKey("return", true);
         },
         {"return-down @0", "@0", "@0"}},
    };
    for (const Case& c : cases) {
        Input in;
        c.write(in);
        EXPECT_EQ(Frames(in, static_cast<int>(c.expected.size())), c.expected) << c.name;
    }
}

TEST(InputQueue, AFloodOfEventsIsAppliedAtOnceRatherThanLaggingBehind) {
    Input in;
    // Even indices press and odd ones release, so the button ends up released as long as the limit
    // is an even number. Played one change a frame, this would take about as many frames as there
    // are events.
    for (size_t i = 0; i < Input::MAX_QUEUED_EVENTS; ++i) in.SetMouseButton(0, i % 2 == 0);
    in.SetPointerPosition({7, 0});
    in.Latch();
    // The move was queued last, so seeing it after one Latch means that the whole queue was
    // applied.
    EXPECT_EQ(in.mousePosition().x, 7);
    in.Latch();
    EXPECT_FALSE(in.GetMouseButton(0));
}

}  // namespace
}  // namespace engine
