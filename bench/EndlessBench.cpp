// How fast the endless mode steps: the real game scene with ten enemies crossing the field, the
// character running and bouncing, coins, gates and trigger contacts, at 60 frames a second of
// game time. Reported as simulated frames per (real) second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/GameScene.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "frontend/StartUIController.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/PongEnemyController.h"

namespace {

void BM_EndlessTenEnemies(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "tl-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        engine::Engine e;
        e.log.echoToStderr = false;
        e.random.Seed(1);
        e.prefs().Open(dir + "/prefs.dat", engine::PrefsKey::Random());
        content::GameScene scene = content::BuildGameScene(e, nullptr);
        scene.sp->SetTutorialFinished(true);
        e.Step(1.0f / 60);
        MainGameManager& gm = *scene.gm;
        // Slow enemies spawned quickly keep every lane busy: ten on the field at all times.
        gm._minSpeedTime = gm._maxSpeedTime = 5;
        gm._minSpawnTime = gm._maxSpawnTime = 0.05f;
        scene.ui->PongButtonPressed(); // as the endless-mode button does: the menu goes away
        // The enemies still collide with the character, but touching them kills nobody.
        for (auto& t : gm._enemyTemplates)
            t = [inner = t](engine::Engine& en) {
                engine::GameObject* g = inner(en);
                g->SetTag("Harmless");
                return g;
            };
        for (int i = 0; i < 60 * 6; ++i) e.Step(1.0f / 60);

        int64_t frames = 0;
        for (auto _ : state) {
            e.Step(1.0f / 60);
            ++frames;
        }
        state.SetItemsProcessed(frames);
        state.counters["running"] = scene.sp->gameState == GameState::GameRunning ? 1 : 0;
        state.counters["enemies"] = static_cast<double>(e.FindObjectsOfType<PongEnemyController>().size());
        state.counters["frames_per_second"] =
            benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_EndlessTenEnemies)->Unit(benchmark::kMicrosecond);

} // namespace
