/*
 * Times a frame from marks taken on the monotonic and CPU clocks, gathers the finished costs and
 * turns them into a JSON report. Begin, StepDone, DrawDone and End share one meter's marks, so
 * they run in that order within a frame, on one thread, as the thread clock counts only its
 * caller. The caller fills in the rest of the cost and passes it to Add, which keeps each frame's
 * wall and CPU time but full details only for the worst. Quantiles and sorting are worked out on
 * copies when asked for, so reporting leaves the gathered data unchanged.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <time.h>

#include <nlohmann/json.hpp>

#include "engine/storage/AtomicFile.h"

namespace app {

namespace {
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
// How long after a change of scene its frames are counted as its own.
constexpr double kMomentSeconds = 2.0;

// A clock that cannot be read gives 0, so if it fails at both ends of a frame the difference is 0
// too.
double ClockMs(clockid_t id) {
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double WallMs() { return ClockMs(CLOCK_MONOTONIC); }
double ThreadCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }
} // namespace

void FrameMeter::Begin() {
    const double now = WallMs();
    _thread0 = ThreadCpuMs();
    _process0 = ProcessCpuMs();
    // Zero means the mark was not reached; End relies on this to tell a skipped mark from a real
    // time.
    _step = _draw = 0;
    _wall0 = now;
    // The first frame has no predecessor (_lastBegin starts at -1), so its interval is 0.
    _intervalMs = _lastBegin < 0 ? 0 : now - _lastBegin;
    _lastBegin = now;
}

void FrameMeter::StepDone() { _step = WallMs(); }

void FrameMeter::DrawDone() { _draw = WallMs(); }

// Splits the wall time at the marks: begun at 100, step done at 104, drawn at 110 and ended at 126
// gives 4, 6 and 16 ms. Without a draw mark, all the time after the step counts as drawing;
// without a step mark, the whole frame counts as step.
FrameCost FrameMeter::End() {
    const double now = WallMs();
    const double thread = ThreadCpuMs() - _thread0;
    const double process = ProcessCpuMs() - _process0;
    const double step = _step > 0 ? _step : now;
    const double draw = _draw > 0 ? std::max(_draw, step) : now;
    FrameCost f;
    f.stepMs = step - _wall0;
    f.drawMs = draw - step;
    f.presentMs = now - draw;
    f.intervalMs = _intervalMs;
    f.cpuMs = thread;
    // The two clocks are read one after the other, so a slightly negative remainder is held at 0.
    f.helpersCpuMs = std::max(0.0, process - thread);
    return f;
}

void FrameStats::Add(const FrameCost& f) {
    _costs.push_back(f.ms());
    _cpu.push_back(f.cpuMs);
    if (!f.moment.empty() && f.sinceMoment <= kMomentSeconds) {
        MomentWorst& m = _moments[f.moment];
        // The moment's first frame is taken whatever it costs; later ones must cost strictly more.
        if (m.frames++ == 0 || f.ms() > m.worst.ms()) m.worst = f;
        // Kept apart from the worst frame, since the frame with the most CPU time need not be the
        // slowest by wall time.
        m.worstCpuMs = std::max(m.worstCpuMs, f.cpuMs);
    }
    if (_worst.size() < kWorstKept) {
        _worst.push_back(f);
        return;
    }
    // The list is full here: the new frame replaces the cheapest one kept, and on a tie the
    // earlier frame stays.
    auto least = std::min_element(_worst.begin(), _worst.end(),
                                  [](const FrameCost& a, const FrameCost& b) { return a.ms() < b.ms(); });
    if (f.ms() > least->ms()) *least = f;
}

namespace {
// Takes its own copy because nth_element reorders it; the input need not be sorted. With five
// costs, q = 0.5 gives rank 3, index 2, the middle one; with four it gives index 1, the lower
// middle. q = 0 gives the smallest.
double QuantileOf(std::vector<double> sorted, double q) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<size_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size())));
    const size_t at = rank == 0 ? 0 : rank - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    return sorted[at];
}
} // namespace

double FrameStats::Quantile(double q) const { return QuantileOf(_costs, q); }
double FrameStats::CpuQuantile(double q) const { return QuantileOf(_cpu, q); }

double FrameStats::Max() const { return _costs.empty() ? 0 : *std::max_element(_costs.begin(), _costs.end()); }

std::vector<FrameCost> FrameStats::Worst() const {
    std::vector<FrameCost> out = _worst;
    std::stable_sort(out.begin(), out.end(), [](const FrameCost& a, const FrameCost& b) { return a.ms() > b.ms(); });
    return out;
}

std::string FrameStats::ToJson() const {
    // Rounds to three decimals for the report only; the count over budget below compares the
    // unrounded costs.
    auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    auto frame = [&ms](const FrameCost& f) {
        nlohmann::json j = {{"frame", f.frame},
                            {"t", ms(f.t)},
                            {"ms", ms(f.ms())},
                            {"step_ms", ms(f.stepMs)},
                            {"draw_ms", ms(f.drawMs)},
                            {"present_ms", ms(f.presentMs)},
                            {"after_ms", ms(f.afterMs)},
                            {"interval_ms", ms(f.intervalMs)},
                            {"cpu_ms", ms(f.cpuMs)},
                            {"helpers_cpu_ms", ms(f.helpersCpuMs)},
                            {"drew",
                             {{"sprites", f.drew.sprites},
                              {"turned", f.drew.turned},
                              {"ui", f.drew.ui},
                              {"rasters_made", f.drew.rastersMade},
                              {"covered", f.drew.covered}}}};
        if (!f.moment.empty()) {
            j["moment"] = f.moment;
            j["since_moment_s"] = ms(f.sinceMoment);
        }
        return j;
    };
    nlohmann::json worst = nlohmann::json::array();
    for (const FrameCost& f : Worst()) worst.push_back(frame(f));
    nlohmann::json moments = nlohmann::json::object();
    for (const auto& [name, m] : _moments)
        moments[name] = {{"frames", m.frames}, {"max_cpu_ms", ms(m.worstCpuMs)}, {"worst", frame(m.worst)}};
    const auto over = std::count_if(_costs.begin(), _costs.end(), [](double c) { return c > kFrameBudgetMs; });
    const double maxCpu = _cpu.empty() ? 0 : *std::max_element(_cpu.begin(), _cpu.end());
    nlohmann::json out = {{"frames", _costs.size()},
                          {"p50_ms", ms(Quantile(0.5))},
                          {"p99_ms", ms(Quantile(0.99))},
                          {"max_ms", ms(Max())},
                          {"over_16_7_ms", over},
                          {"cpu_p50_ms", ms(CpuQuantile(0.5))},
                          {"cpu_p99_ms", ms(CpuQuantile(0.99))},
                          {"cpu_max_ms", ms(maxCpu)},
                          {"worst", worst},
                          {"moments", moments}};
    return out.dump(1) + "\n";
}

bool FrameStats::Write(const std::string& path, std::string& error) const {
    const std::string text = ToJson();
    std::string why;
    // The span only views the bytes of text, which therefore has to live until the call returns.
    if (!engine::WriteFileAtomically(path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                                     {}, &why)) {
        error = "--frame-stats: " + why;
        return false;
    }
    return true;
}

} // namespace app
