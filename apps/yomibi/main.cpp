// yomibi: the game. `yomibi --help` lists the options.
#include <csignal>
#include <cstdio>

#include "apps/yomibi/app.h"

// For the sanitised build's leak check: D-Bus, which SDL opens for input methods, keeps a read
// buffer for the whole life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    yomibi::AppOptions options;
    std::string error;
    if (!yomibi::ParseAppOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "yomibi: %s\n%s", error.c_str(), yomibi::AppUsage());
        return 2;
    }
    if (options.Help) {
        std::fputs(yomibi::AppUsage(), stdout);
        return 0;
    }
    return yomibi::App(options).Run();
}
