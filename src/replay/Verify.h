// Plays a replay headless, in this process, on a fresh engine with the game's simulation, content
// and scene data and no data folder, window or sound device, and says how the run came out. It
// can be called again and again in one process (a score server's workers do): each call builds
// its own engine and leaves nothing behind. One call at a time per process: the engine in use
// is the process's one global (engine::Engine::Current), so parallel checks go to processes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/Replay.h"

namespace replay {

struct Outcome {
    bool ok = false;    // the replay was read and played; false: `error` says why not
    std::string error;  // why it did not play
    int score = 0;      // the endless mode's coins, a level's coins
    std::string end;    // "dead", "won", or "quit" (the recording stopped before the run ended)
    uint32_t steps = 0; // steps of 1/60 s from the run's start to its end
    replay::Replay replay;
};

struct Limits {
    uint32_t maxSteps = kMaxSteps; // a replay longer than this is refused unplayed
};

Outcome Verify(std::string_view replayBytes, const Limits& limits);

} // namespace replay
