#pragma once
// Starts desktop helper programs (xdg-open) directly with an argument vector, never through a
// shell, so no text handed to them can become a command. Poll() reaps finished children and
// reports their exit codes on the main thread.

#include <sys/types.h>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class ProcessLauncher {
public:
    // The exit code, or -1 when the program died from a signal.
    using ExitHandler = std::function<void(int exitCode)>;

    ProcessLauncher() = default;
    ~ProcessLauncher();
    ProcessLauncher(const ProcessLauncher&) = delete;
    ProcessLauncher& operator=(const ProcessLauncher&) = delete;

    // argv[0] is looked up on PATH. Standard input and output go to /dev/null. False (logged)
    // when the program could not be started; onExit is not called then.
    bool Spawn(const std::vector<std::string>& argv, ExitHandler onExit = {});
    void Poll();
    size_t RunningCount() const { return children_.size(); }

private:
    struct Child {
        pid_t pid;
        ExitHandler onExit;
    };
    std::vector<Child> children_;
};

}  // namespace engine
