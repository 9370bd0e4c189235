// The worker's game: replays a submission with the game's own simulation (replay::Verify, a
// fresh engine each call) and reports what the server checks: the score, how the run ended, the
// simulation version, mode, pack, seed and remote settings it was played with, a hash of its
// inputs alone (two daily runs with the same inputs are one run), and whether its taps are ones
// no hand makes.
#include <cstdio>

#include "Crypto.h"
#include "WorkerGame.h"
#include "core/Constants.h"
#include "replay/Verify.h"

namespace scores {

namespace {

// Taps this close (in steps of 1/60 s: 4 steps is 67 ms, fifteen taps a second) are beyond a
// finger's repeat rate; a few may be a double touch, so only many of them flag the run.
constexpr std::uint32_t kInhumanGapSteps = 4;
constexpr int kInhumanTaps = 10;

std::string PackText(std::uint64_t hash) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

} // namespace

nlohmann::json WorkerHello() {
    // An endless run plays on no pack: its replay names pack 0. A game that was sent no remote
    // settings records the compiled defaults of those that change play.
    return {{"simulation", replay::kSimulationVersion},
            {"pack", PackText(0)},
            {"settings",
             {{Constants::kCoinsForReviveParseKey, Constants::kCoinsForReviveDefaultValue},
              {Constants::kCoinsForVideoParseKey, Constants::kCoinsForVideoDefaultValue}}}};
}

nlohmann::json WorkerVerify(const std::string& bytes) {
    const replay::Outcome o = replay::Verify(bytes, replay::Limits{});
    const replay::Replay& r = o.replay;
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : r.settings) settings[key] = value;
    std::string inputs;
    int closeTaps = 0;
    std::uint32_t lastTap = 0;
    bool tapped = false;
    for (const replay::Input& in : r.inputs) {
        inputs.push_back(static_cast<char>(in.kind));
        for (int i = 0; i < 4; ++i) inputs.push_back(static_cast<char>((in.step >> (8 * i)) & 0xff));
        if (in.kind != replay::InputKind::Tap) continue;
        if (tapped && in.step - lastTap <= kInhumanGapSteps) ++closeTaps;
        lastTap = in.step;
        tapped = true;
    }
    return {{"ok", o.ok},
            {"error", o.error},
            {"score", o.score},
            {"end", o.end},
            {"steps", o.steps},
            {"simulation", r.simulationVersion},
            {"mode", replay::ModeName(r.mode)},
            {"pack", PackText(r.levelPackHash)},
            {"seed", r.seed},
            {"settings", settings},
            {"inputs", Sha256Hex(inputs)},
            {"inhuman", closeTaps >= kInhumanTaps}};
}

} // namespace scores
