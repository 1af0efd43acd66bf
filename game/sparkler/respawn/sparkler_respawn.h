#pragma once
// The respawn of a sparkler whose burn is over: the same object is hidden, moved below the
// spare stick it takes the place of, given a fresh look and put back at its spawn point unlit.
// Endless mode respawns without limit; limited mode uses up the two spare sticks and then
// changes to the result scene, leaving the room.
//
// SparklerController::RepopSparkler() and RestartSparkler() hand over to these.

namespace game {

class SparklerController;

class SparklerRespawn {
public:
    // Seconds of real time the fresh sparkler waits below its spare.
    static constexpr float WAIT_BELOW_SPARE = 1;
    // How far below the spare it waits.
    static constexpr float BELOW_SPARE = 10;
    // Looks a respawned sparkler draws from: 0..3.
    static constexpr int RESPAWN_LOOKS = 4;
    // The model's "_Alpha" at which the stick is gone.
    static constexpr float ALPHA_GONE = 1.3f;

    // Run on every screen when the end-of-burn fade-out completes.
    static void RepopSparkler(SparklerController& sparkler);
    // Run on every screen when the respawn's final fade completes.
    static void RestartSparkler(SparklerController& sparkler);
};

}  // namespace game
