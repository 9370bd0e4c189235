// Cold start: from starting the game's binary to its first frame in the window, against the bare
// SDL2 program (bench/bare/BareStart.cpp) that opens the same window, renderer, audio device
// and fonts and draws the same first frame. Both read their first frame back into a PNG and
// quit (the game through --screenshot FILE --at 0). The two are run in turns, several rounds,
// and the ratio reported is the median of the rounds' ratios, so a busy machine slows both
// alike; peak memory is each process's largest resident size.
//
// Needs a display (xvfb-run gives one); skipped without.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

RunResult Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    RunResult r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_ColdStartVsBareSdl(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tl-coldstart-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string game = TL_GAME_BINARY, bare = TL_BARE_START;
    const std::vector<std::string> gameArgs = {
        game, "--data-dir", (dir / "data").string(), "--screenshot", (dir / "game.png").string(), "--at", "0"};
    const std::vector<std::string> bareArgs = {bare, (dir / "bare.png").string(), TL_BENCH_ASSETS};
    Run(gameArgs); // the first start makes the player's files; the rounds are later starts
    std::vector<double> ratios, gameS, bareS, gameMem, bareMem;
    for (auto _ : state) {
        const int rounds = static_cast<int>(state.range(0));
        for (int i = 0; i < rounds; ++i) {
            // Turn about which goes first, so neither always meets a warmer machine.
            RunResult g, b;
            if (i % 2 == 0) {
                g = Run(gameArgs);
                b = Run(bareArgs);
            } else {
                b = Run(bareArgs);
                g = Run(gameArgs);
            }
            if (!g.ok || !b.ok) {
                state.SkipWithError(!g.ok ? "the game did not start" : "the bare program did not start");
                break;
            }
            ratios.push_back(g.seconds / b.seconds);
            gameS.push_back(g.seconds);
            bareS.push_back(b.seconds);
            gameMem.push_back(g.peakMiB);
            bareMem.push_back(b.peakMiB);
        }
    }
    state.counters["game_s"] = Median(gameS);
    state.counters["bare_s"] = Median(bareS);
    state.counters["ratio_to_bare"] = Median(ratios);
    state.counters["game_peak_MiB"] = Median(gameMem);
    state.counters["bare_peak_MiB"] = Median(bareMem);
    state.counters["extra_MiB"] = Median(gameMem) - Median(bareMem);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ColdStartVsBareSdl)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
