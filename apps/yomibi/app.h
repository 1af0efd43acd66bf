#pragma once
// The game client: one world for the player (windowed or headless), the room service (a given
// server or one embedded on loopback), every scene of the build, and optionally a scripted
// visit and scripted extra players in worlds of their own.

#include <memory>

#include "apps/yomibi/app_options.h"

namespace yomibi {

class App {
public:
    explicit App(AppOptions options);
    ~App();
    // Runs until the window closes, the scripted visit ends, or the frame budget is spent.
    // 0 on success; 1 when the scripted visit failed; 2 when the game could not start.
    int Run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace yomibi
