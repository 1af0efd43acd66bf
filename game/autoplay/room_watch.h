#pragma once
// Watches the screens of one room from outside (the soak of --bots-leave): every screen's view
// of every sparkler against its owner's, every burn through to its respawn, and the process's
// memory. Sample it once a frame with all worlds; Summary() gives the figures.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game::autoplay {

class RoomWatch {
public:
    // How long a screen may show a sparkler otherwise than its owner before it counts.
    static constexpr double AGREE_WITHIN = 1.0;
    // A burn that has not come back to an unlit sparkler by then counts as stuck.
    static constexpr double BURN_LIMIT = 150.0;

    void Sample(const std::vector<engine::World*>& worlds, double now);

    int64_t BurnsStarted() const { return burnsStarted_; }
    int64_t BurnsEnded() const { return burnsEnded_; }
    int64_t BurnsStuck() const { return burnsStuck_; }
    int64_t Disagreements() const { return disagreements_; }
    // Resident memory in MiB at each whole minute of the watch.
    const std::vector<double>& MemoryByMinute() const { return memory_; }
    std::string Summary() const;

private:
    struct Burn {
        double litAt = -1;  // while burning on its owner's screen, or not yet back to unlit
    };
    std::map<int32_t, Burn> burns_;  // by sparkler (network id)
    std::map<std::pair<const engine::World*, int32_t>, double> disagreeSince_;
    int64_t burnsStarted_ = 0, burnsEnded_ = 0, burnsStuck_ = 0, burnsLeft_ = 0, disagreements_ = 0;
    std::vector<double> memory_;
    double start_ = -1;
};

// Resident memory of this process in MiB (0 where it cannot be read).
double ResidentMiB();

}  // namespace game::autoplay
