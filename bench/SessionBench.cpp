// Ten minutes of play, replayed the same way every time, every frame drawn at 1080x1920 by the
// software renderer: endless runs and levels in turn from the start screen, a tap every 0.5 to
// 1.3 s (from a seeded draw) while a run is on, every revive offer declined. Reports the frame
// costs as --frame-stats does (median, 99th percentile, worst, frames over 16.7 ms, and the main
// thread's CPU time per frame; TL_SLOW_FLUSH_MS slows the store's disk down) and writes
// the whole report, worst frames and what they drew included, to session-frame-stats.json.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "app/Desktop.h"
#include "app/FrameStats.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/storage/PrefsStore.h"
#include "engine/ui/UiSystem.h"
#include "frontend/StartUIController.h"

namespace {

constexpr float kSessionSeconds = 600;

// TL_SLOW_FLUSH_MS makes every flush of the store that slow (a busy or failing disk).
int SlowFlushMs() {
    const char* v = std::getenv("TL_SLOW_FLUSH_MS");
    return v ? std::atoi(v) : 0;
}

// TL_SESSION_SECONDS shortens (or lengthens) the session, for a quick look at its first runs.
float SessionSeconds() {
    const char* v = std::getenv("TL_SESSION_SECONDS");
    const float s = v ? std::strtof(v, nullptr) : 0;
    return s > 0 ? s : kSessionSeconds;
}

// Plays from the start screen on: the next mode when the menu shows (the end screen of a run
// included), taps during a run and when the lesson asks for one, "no" to every revive.
class Player {
public:
    void operator()(app::Session& s) {
        engine::Engine& e = s.engine();
        const double now = e.time.unscaledTime;
        if (now < _next) return;
        StatePersister* sp = s.scene().sp;
        if (!sp) return;
        // After a run the menu comes back with the run's end screen while the state is still
        // the dead one: a menu that shows is the start screen.
        const bool menu = e.Find("MenuNode") != nullptr;
        switch (menu && sp->gameState != GameState::GameRunning ? GameState::GameStartScreen : sp->gameState.get()) {
        case GameState::GameStartScreen:
            if (_story) s.scene().ui->PlayButtonPressed();
            else s.scene().ui->PongButtonPressed();
            _story = !_story;
            _next = now + 3;
            break;
        case GameState::GameRunning:
        case GameState::GamePaused: // the first level's lesson waits for a touch
            s.Tap(0.5f, 0.5f);
            _next = now + std::uniform_real_distribution<double>(0.5, 1.3)(_draw);
            break;
        default:
            engine::ui::Press(e, "NoThanxButton");
            _next = now + 0.5;
            break;
        }
    }

private:
    std::mt19937 _draw{5};
    double _next = 1;
    bool _story = false;
};

void BM_TenMinuteSession1080(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tl-bench-session";
    app::FrameStats stats;
    double stepMax = 0; // ms: the longest step, where a save that waited for the disk would show
    for (auto _ : state) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        app::Options o;
        o.headless = true;
        o.seed = 11;
        o.dataDir = dir.string();
        o.echoLog = false;
        app::Session session;
        if (session.Setup(o) != 0) {
            state.SkipWithError("the game did not start");
            return;
        }
        auto draw = app::ImageDrawer(1080, 1920, &session.engine());
        Player player;
        stats = {};
        engine::Engine& e = session.engine();
        if (const int slow = SlowFlushMs(); slow > 0) {
            // A slow disk: every flush of the store takes this long, on whichever thread does it.
            engine::FileHooks hooks;
            hooks.beforeStep = [slow](engine::FileStep step) {
                if (step == engine::FileStep::SyncFile) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
                return true;
            };
            e.prefs().SetFileHooks(hooks);
        }
        app::FrameMeter meter;
        stepMax = 0;
        while (e.time.unscaledTime < SessionSeconds() && !session.finished()) {
            player(session);
            meter.Begin();
            session.Frame();
            meter.StepDone();
            const app::FrameDrew drew = draw(e);
            meter.DrawDone();
            app::FrameCost f = meter.End();
            f.drew = drew;
            f.frame = e.time.frameCount;
            f.t = e.time.unscaledTime;
            session.StampMoment(f);
            stepMax = std::max(stepMax, f.stepMs);
            stats.Add(f);
        }
        session.Shutdown();
    }
    state.counters["p50_ms"] = stats.Quantile(0.5);
    state.counters["p99_ms"] = stats.Quantile(0.99);
    state.counters["max_ms"] = stats.Max();
    state.counters["step_max_ms"] = stepMax;
    state.counters["cpu_p50_ms"] = stats.CpuQuantile(0.5);
    state.counters["cpu_p99_ms"] = stats.CpuQuantile(0.99);
    state.counters["cpu_max_ms"] = stats.CpuQuantile(1.0);
    state.counters["frames"] = static_cast<double>(stats.frames());
    std::string error;
    if (!stats.Write("session-frame-stats.json", error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_TenMinuteSession1080)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
