/*
 * Keeps the cost of each frame of a run, plus full records of the costliest few, and turns both
 * into rounded figures for a JSON file. Add feeds both stores; Quantile, Max and Worst only read
 * them, and ToJson gathers their answers for Write. The cost list grows by one number a frame,
 * while the full records stay capped.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/storage/AtomicFile.h"

namespace app {

namespace {
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
}

void FrameStats::Add(const FrameCost& f) {
    _costs.push_back(f.ms());
    // Once the list is full, a frame replaces the cheapest kept one only when it costs strictly
    // more, so on a tie the earlier frame stays.
    if (_worst.size() < kWorstKept) {
        _worst.push_back(f);
        return;
    }
    auto least = std::min_element(_worst.begin(), _worst.end(),
                                  [](const FrameCost& a, const FrameCost& b) { return a.ms() < b.ms(); });
    if (f.ms() > least->ms()) *least = f;
}

double FrameStats::Quantile(double q) const {
    if (_costs.empty()) return 0;
    std::vector<double> sorted = _costs;
    // With 4 frames, q = 0.5 gives rank 2, index 1. Rank 0, from q = 0, is caught below because
    // subtracting 1 from an unsigned zero would wrap.
    const auto rank = static_cast<size_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size())));
    const size_t at = rank == 0 ? 0 : rank - 1;
    // Reorders what it works on, hence the copy: _costs stays in frame order.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    return sorted[at];
}

double FrameStats::Max() const { return _costs.empty() ? 0 : *std::max_element(_costs.begin(), _costs.end()); }

std::vector<FrameCost> FrameStats::Worst() const {
    std::vector<FrameCost> out = _worst;
    std::stable_sort(out.begin(), out.end(), [](const FrameCost& a, const FrameCost& b) { return a.ms() > b.ms(); });
    return out;
}

std::string FrameStats::ToJson() const {
    auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    nlohmann::json worst = nlohmann::json::array();
    for (const FrameCost& f : Worst())
        worst.push_back({{"frame", f.frame},
                         {"t", ms(f.t)},
                         {"ms", ms(f.ms())},
                         {"step_ms", ms(f.stepMs)},
                         {"draw_ms", ms(f.drawMs)},
                         {"drew",
                          {{"sprites", f.drew.sprites},
                           {"turned", f.drew.turned},
                           {"ui", f.drew.ui},
                           {"rasters_made", f.drew.rastersMade},
                           {"covered", f.drew.covered}}}});
    const auto over = std::count_if(_costs.begin(), _costs.end(), [](double c) { return c > kFrameBudgetMs; });
    nlohmann::json out = {{"frames", _costs.size()}, {"p50_ms", ms(Quantile(0.5))}, {"p99_ms", ms(Quantile(0.99))},
                          {"max_ms", ms(Max())},     {"over_16_7_ms", over},        {"worst", worst}};
    return out.dump(1) + "\n";
}

bool FrameStats::Write(const std::string& path, std::string& error) const {
    const std::string text = ToJson();
    std::string why;
    if (!engine::WriteFileAtomically(path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                                     {}, &why)) {
        error = "--frame-stats: " + why;
        return false;
    }
    return true;
}

} // namespace app
