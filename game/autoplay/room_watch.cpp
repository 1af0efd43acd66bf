/*
 * Follows sparklers across several worlds by holding the copies to the one their owner shows. A
 * sample stores memory readings, collects the owners' sparklers by view id, moves their burns
 * along, and last compares the copies with the owners found in that same pass. Clocks live on
 * between samples in burns_ and disagreeSince_, where a negative value means none is running, so
 * the times passed in must be zero or later.
 */
#include "game/autoplay/room_watch.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/sparkler/sparkler_controller.h"
#include "net/client/network_view.h"

namespace game::autoplay {
namespace {

struct Seen {
    int state = -1, look = -1;
    std::string material;
};

// The mesh and material as indexes would differ per world; their names do not.
Seen SeenOf(const SparklerController& s) {
    Seen seen{s.CurrentState(), s.ColorIndex(), ""};
    // An instance's name is cut back to its material's, "Spark (Instance)" to "Spark"; without the
    // suffix find gives npos and the whole name stays.
    if (auto m = s.ModelSharedMaterial())
        seen.material = m->name.substr(0, m->name.find(" (Instance)"));
    return seen;
}

std::string MeshName(const SparklerController& s) {
    auto mesh = s.ModelMesh();
    return mesh ? mesh->name : "";
}

}  // namespace

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // statm counts in pages: 25600 resident pages of 4096 bytes make 100 MiB.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void RoomWatch::Sample(const std::vector<engine::World*>& worlds, double now) {
    if (start_ < 0) start_ = now;
    // The first sample reads at once, later ones after each full minute. If 130 s have passed with
    // one reading stored, two are added, so that an index still equals its minute.
    while (now - start_ >= static_cast<double>(memory_.size()) * 60.0)
        memory_.push_back(ResidentMiB());

    // The owners' sparklers: their burns and the truth the copies are held to.
    std::map<int32_t, const SparklerController*> owners;
    for (engine::World* w : worlds)
        for (auto* s : w->FindObjectsOfType<SparklerController>())
            if (s->IsMine() && s->networkView) owners[s->networkView->ViewID()] = s;
    for (auto& [id, s] : owners) {
        Burn& burn = burns_[id];
        // A burn runs from the first sample that finds it burning until the state is back at
        // STATE0_NONE; states in between leave its clock running.
        if (s->IsBurning() && burn.litAt < 0) {
            burn.litAt = now;
            ++burnsStarted_;
        } else if (burn.litAt >= 0 && s->CurrentState() == STATE0_NONE) {
            burn.litAt = -1;
            ++burnsEnded_;
        } else if (burn.litAt >= 0 && now - burn.litAt > BURN_LIMIT) {
            engine::Log::Warning("soak: the burn of sparkler " + std::to_string(id) +
                                 " has not ended after " +
                                 std::to_string(static_cast<int>(now - burn.litAt)) + " s (state " +
                                 std::to_string(s->CurrentState()) + ")");
            ++burnsStuck_;
            burn.litAt = -2;  // counted once
        }
    }
    // A sparkler whose owner left takes its burn with it.
    std::erase_if(burns_, [&](const auto& entry) {
        if (owners.count(entry.first)) return false;
        // Only a burn with a running clock counts as taken along; an unlit sparkler's entry just
        // goes.
        if (entry.second.litAt >= 0) ++burnsLeft_;
        return true;
    });

    for (engine::World* w : worlds) {
        for (auto* s : w->FindObjectsOfType<SparklerController>(true)) {
            if (!s->IsCopy()) continue;
            const int32_t id = s->networkView->ViewID();
            auto owner = owners.find(id);
            if (owner == owners.end()) continue;  // its owner is leaving
            const Seen truth = SeenOf(*owner->second), seen = SeenOf(*s);
            const bool agree = truth.state == seen.state && truth.look == seen.look &&
                               truth.material == seen.material &&
                               MeshName(*owner->second) == MeshName(*s);
            // The same sparkler shows on several screens, so each world keeps its own clock for
            // it.
            auto key = std::make_pair(static_cast<const engine::World*>(w), id);
            if (agree) {
                disagreeSince_.erase(key);
                continue;
            }
            // emplace leaves an existing time alone, so the clock keeps the start of the
            // disagreement. One first seen at 10.0 s is not counted at 11.0 but at the next sample
            // after that, if it still differs.
            auto [it, fresh] = disagreeSince_.emplace(key, now);
            if (!fresh && it->second >= 0 && now - it->second > AGREE_WITHIN) {
                ++disagreements_;
                engine::Log::Warning("soak: a screen shows sparkler " + std::to_string(id) +
                                     " in state " + std::to_string(seen.state) + " look " +
                                     std::to_string(seen.look) + " while its owner shows state " +
                                     std::to_string(truth.state) + " look " +
                                     std::to_string(truth.look));
                it->second = -1;  // counted once until it agrees again
            }
        }
    }
}

std::string RoomWatch::Summary() const {
    std::string memory;
    for (double m : memory_) {
        char buffer[32];
        // Readings of 99.6 and 101.2 come out as "100 101".
        std::snprintf(buffer, sizeof buffer, "%s%.0f", memory.empty() ? "" : " ", m);
        memory += buffer;
    }
    return "soak: burns started " + std::to_string(burnsStarted_) + ", ended " +
           std::to_string(burnsEnded_) + ", stuck " + std::to_string(burnsStuck_) +
           ", taken along by a leaving owner " + std::to_string(burnsLeft_) +
           "; screens disagreeing for over a second: " + std::to_string(disagreements_) +
           "; resident MiB by minute: " + memory;
}

}  // namespace game::autoplay
