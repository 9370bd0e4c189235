// How fast a replay is checked: a minute of the endless mode, played by the demo's bot and
// recorded, verified again and again headless (a fresh engine and scene each time, as a score
// server's worker does). Reported as verified replays per second and simulated steps per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Options.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "replay/Verify.h"

namespace {

constexpr uint32_t kMinute = 60 * 60; // steps

// A minute of the bot's endless run, cut at its 3600th step (the run goes on past it).
std::optional<std::string> RecordMinute() {
    std::string dir = (std::filesystem::temp_directory_path() / "tl-bench-replay-XXXXXX").string();
    if (!mkdtemp(dir.data())) return std::nullopt;
    std::optional<replay::Recorded> got;
    {
        app::Options o;
        o.headless = true;
        o.seed = 3;
        o.dataDir = dir;
        o.start = "pong";
        o.echoLog = false;
        o.prefsKeyHex = std::string(64, 'a');
        app::Session s;
        if (s.Setup(o) != 0) return std::nullopt;
        s.scene().sp->SetTutorialFinished(true);
        s.beforeFrame = app::DemoBot();
        s.onRunRecorded = [&got](const replay::Recorded& r) { got = r; };
        while (!got && s.engine().time.unscaledTime < 70) {
            s.Frame();
            if (s.recorder()->current() && s.recorder()->current()->inputs.size() && s.engine().time.unscaledTime > 62)
                s.recorder()->Abandon();
        }
        s.Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!got || got->replay.steps < kMinute) return std::nullopt;
    replay::Replay r = got->replay;
    r.steps = kMinute;
    std::erase_if(r.inputs, [](const replay::Input& in) { return in.step > kMinute; });
    return replay::Serialize(r);
}

void BM_VerifyEndlessMinute(benchmark::State& state) {
    static const std::optional<std::string> bytes = RecordMinute();
    if (!bytes) {
        state.SkipWithError("the bot's run did not last a minute");
        return;
    }
    int64_t steps = 0;
    for (auto _ : state) {
        const replay::Outcome o = replay::Verify(*bytes, {});
        if (!o.ok) {
            state.SkipWithError(o.error.c_str());
            return;
        }
        steps += o.steps;
        benchmark::DoNotOptimize(o.score);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["replay_bytes"] = static_cast<double>(bytes->size());
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyEndlessMinute)->Unit(benchmark::kMillisecond);

} // namespace
