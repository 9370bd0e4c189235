// A made-up replay format for the server's tests: a JSON object naming what a replay of the
// game would give when played (score, seed, mode, simulation version, settings, taps), so the
// server's checks, its storage and its worker pool can be tested without the game. Only test
// programs use it; the server itself verifies with the game's simulation.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Crypto.h"
#include "Verifier.h"

namespace scores_test {

constexpr std::int64_t kFakeSimulation = 7;

inline scores::Verdict FakeVerdict(const std::string& replay) {
    scores::Verdict v;
    v.kind = scores::Verdict::Kind::Replayed;
    const auto j = nlohmann::json::parse(replay, nullptr, false);
    if (!j.is_object()) {
        v.error = "not a fake replay";
        return v;
    }
    v.ok = true;
    v.score = j.value("score", std::int64_t{0});
    v.seed = j.value("seed", std::uint64_t{0});
    v.mode = j.value("mode", std::string("pong"));
    v.simVersion = j.value("simulation", kFakeSimulation);
    v.packHash = j.value("pack", std::string());
    v.steps = j.value("steps", std::int64_t{600});
    v.end = "died";
    if (auto it = j.find("settings"); it != j.end() && it->is_object()) v.settings = *it;
    v.inputsHash = scores::Sha256Hex(j.value("taps", std::string()));
    v.inhuman = j.value("inhuman", false);
    return v;
}

class FakeVerifier final : public scores::Verifier {
public:
    scores::Verdict Verify(const std::string& replay) override {
        if (busy) {
            scores::Verdict v;
            v.kind = scores::Verdict::Kind::Busy;
            v.error = "the server is busy replaying other runs";
            return v;
        }
        return FakeVerdict(replay);
    }
    scores::SimulationInfo Simulation() const override { return {kFakeSimulation, ""}; }
    bool busy = false; // answer as a full queue does
};

} // namespace scores_test
