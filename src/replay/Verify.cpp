#include "replay/Verify.h"

#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/storage/RemoteSettings.h"
#include "gameplay/MainGameManager.h"
#include "replay/Player.h"

namespace replay {

namespace {

constexpr float kStep = 1.0f / 60.0f; // seconds: the game's fixed step
constexpr int kMaxStartFrames = 600;  // the scene reaches its start screen within a few frames

// Looked for once per process: the level pack is read from it.
const std::string& AssetFolder() {
    static const std::string folder = engine::FindAssetFolder();
    return folder;
}

} // namespace

Outcome Verify(std::string_view replayBytes, const Limits& limits) {
    Outcome out;
    ParseResult parsed = Parse(replayBytes);
    if (parsed.replay) out.replay = *parsed.replay;
    if (!parsed) {
        out.error = parsed.error;
        return out;
    }
    const Replay& r = out.replay;
    if (r.steps > limits.maxSteps) {
        out.error = "replay: the run is " + std::to_string(r.steps) + " steps long; at most " +
                    std::to_string(limits.maxSteps) + " are played";
        return out;
    }

    engine::Engine e;
    e.log.echoToStderr = false;
    e.resourcePath = AssetFolder();
    // Off the network: the run's clock is the device's.
    e.remote().Set(Constants::kUseServerTimeParseKey, false);
    e.random.Seed(r.seed ^ 0x9E3779B97F4A7C15ull); // the menu's stream: nothing of the run draws from it
    const content::GameScene scene = content::BuildGameScene(e, nullptr, nullptr);
    auto atStart = [&scene] {
        return scene.gm && scene.sp && scene.gm->ready() && scene.sp->gameState == GameState::GameStartScreen;
    };
    for (int i = 0; i < kMaxStartFrames && !atStart(); ++i) e.Step(kStep);
    if (!atStart()) {
        out.error = "replay: the game did not reach its start screen";
        return out;
    }
    Player player(e, scene);
    if (!player.Prepare(r, out.error)) return out;
    if (!player.Begin()) {
        out.error = "replay: the run did not start";
        return out;
    }
    const uint64_t frameBudget = static_cast<uint64_t>(r.steps) + 2;
    for (uint64_t frame = 0; frame < frameBudget; ++frame) {
        e.Step(kStep);
        if (player.ended()) break;
        if (player.step() > r.steps) break;
    }
    if (!player.started()) {
        out.error = "replay: the run did not start";
        return out;
    }
    out.ok = true;
    out.score = player.score();
    out.end = player.ended() ? player.end() : "quit";
    out.steps = player.ended() ? player.endStep() : r.steps;
    return out;
}

} // namespace replay
