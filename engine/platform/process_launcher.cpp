/*
 * Runs helper programs without blocking: Spawn records each started child with its handler, and
 * Poll asks which have ended and calls their handlers. A child that has ended still counts as
 * running until Poll collects it.
 */
#include "engine/platform/process_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

ProcessLauncher::~ProcessLauncher() {
    // Reap what has already ended; a helper still running is left to finish on its own.
    Poll();
}

bool ProcessLauncher::Spawn(const std::vector<std::string>& argv, ExitHandler onExit) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the call; posix_spawnp needs the list to end
    // in a null pointer.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The error number is the return value here, not errno.
    int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Warning("Could not start " + argv[0] + ": " + std::strerror(error));
        return false;
    }
    children_.push_back({pid, std::move(onExit)});
    return true;
}

void ProcessLauncher::Poll() {
    for (size_t i = 0; i < children_.size();) {
        int status = 0;
        pid_t done = ::waitpid(children_[i].pid, &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        // A child that calls exit(3) gives 3; a signal or a failed waitpid gives -1.
        int code = (done > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        auto handler = std::move(children_[i].onExit);
        // The index stays put after the erase, as the next child slides into this slot.
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
        if (handler) handler(code);  // may spawn again: children_ is consistent here
    }
}

}  // namespace engine
