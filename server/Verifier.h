// What the server learns from replaying a submission. The replaying itself is done by worker
// processes (WorkerPool), which run the game's own simulation; the server's checks
// (ScoresService) read only this.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace scores {

struct Verdict {
    enum class Kind {
        Replayed, // the replay was read and played: see ok/error
        Busy,     // the queue is full: try again later
        Failed,   // the worker died or ran out of time on it
    };
    Kind kind = Kind::Failed;
    bool ok = false;             // the replay was read and played to its end
    std::string error;           // why not
    std::int64_t score = 0;      // the score the simulation gave
    std::string end;             // how the run ended
    std::int64_t steps = 0;      // fixed steps of 1/60 s played
    std::int64_t simVersion = 0; // the simulation version the replay names
    std::string mode;            // "pong" (endless) or "story" (levels)
    std::string packHash;        // the level pack the replay was played on
    std::uint64_t seed = 0;
    nlohmann::json settings = nlohmann::json::object(); // the play-changing remote settings it ran with
    std::string inputsHash;      // a hash of the inputs alone
    bool inhuman = false;        // taps closer than a hand makes, again and again
};

// What the workers' simulation is: the version it plays and the level pack built into it.
struct SimulationInfo {
    std::int64_t simVersion = 0;
    std::string packHash;
    nlohmann::json settings = nlohmann::json::object(); // the play-changing settings a game records by default
};

class Verifier {
public:
    virtual ~Verifier() = default;
    virtual Verdict Verify(const std::string& replay) = 0; // called from many threads at once
    virtual SimulationInfo Simulation() const = 0;
};

// The worker's answer, to and from its JSON form (the line a worker writes back).
nlohmann::json VerdictToJson(const Verdict& v);
Verdict VerdictFromJson(const nlohmann::json& j);

} // namespace scores
