// --frame-stats: a frame's figures cover its present, and the main thread's CPU time apart from
// the other threads'; the summary names the scene change behind each worst frame.
#include "app/FrameStats.h"

#include <time.h>

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace app {
namespace {

double CpuMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Keeps the calling thread busy for `ms` of its own CPU time.
void Burn(double ms) {
    const double until = CpuMs(CLOCK_THREAD_CPUTIME_ID) + ms;
    volatile unsigned sink = 0;
    while (CpuMs(CLOCK_THREAD_CPUTIME_ID) < until) sink = sink + 1;
}

TEST(FrameStatsTest, AFrameCountsItsPresentAndTheHelpersApart) {
    FrameMeter meter;
    meter.Begin();
    Burn(2); // the step
    meter.StepDone();
    std::thread helper([] { Burn(6); }); // a worker busy while the frame draws
    helper.join();
    meter.DrawDone();
    Burn(4); // the present
    const FrameCost f = meter.End();

    EXPECT_GE(f.stepMs, 2.0);
    EXPECT_GE(f.presentMs, 4.0) << "the present is measured, not left out";
    EXPECT_GE(f.ms(), 2.0 + 4.0) << "the wall time holds the step and the present";
    EXPECT_GE(f.cpuMs, 6.0) << "the step and the present ran on this thread";
    EXPECT_GE(f.helpersCpuMs, 6.0) << "the worker's time is the helpers'";

    FrameStats stats;
    stats.Add(f);
    const nlohmann::json j = nlohmann::json::parse(stats.ToJson());
    ASSERT_EQ(j["worst"].size(), 1u);
    const auto& line = j["worst"][0];
    EXPECT_GE(line["present_ms"].get<double>(), 4.0);
    EXPECT_NEAR(line["ms"].get<double>(),
                line["step_ms"].get<double>() + line["draw_ms"].get<double>() + line["present_ms"].get<double>(), 0.01);
    EXPECT_GE(line["cpu_ms"].get<double>(), 6.0);
    EXPECT_GE(line["helpers_cpu_ms"].get<double>(), 6.0);
}

TEST(FrameStatsTest, TheIntervalRunsFromOneFrameStartToTheNext) {
    FrameMeter meter;
    meter.Begin();
    EXPECT_EQ(meter.End().intervalMs, 0) << "the first frame has no earlier one";
    Burn(3); // a screen at rest: no frame begun meanwhile
    meter.Begin();
    EXPECT_GE(meter.End().intervalMs, 3.0);
}

TEST(FrameStatsTest, TheSummaryNamesTheWorstFrameAfterEachSceneChange) {
    const struct {
        const char* moment;
        double since; // seconds after the change
        double ms;
        double cpu;
    } frames[] = {
        {"", 0, 3, 3},           {"splash", 0.1, 40, 30}, {"splash", 0.5, 12, 11},
        {"death", 0.2, 9, 8},    {"death", 1.0, 25, 7},   {"death", 5.0, 90, 2}, // long after: not the death's
        {"revive offer", 0.0, 15, 14},
    };
    FrameStats stats;
    int64_t n = 0;
    for (const auto& fr : frames) {
        FrameCost f;
        f.frame = ++n;
        f.stepMs = fr.ms;
        f.cpuMs = fr.cpu;
        f.moment = fr.moment;
        f.sinceMoment = fr.since;
        stats.Add(f);
    }
    const nlohmann::json j = nlohmann::json::parse(stats.ToJson());
    const auto& moments = j["moments"];
    ASSERT_EQ(moments.size(), 3u) << moments.dump();
    const struct {
        const char* moment;
        int frames;
        int64_t worstFrame;
        double maxCpu;
    } expected[] = {{"splash", 2, 2, 30}, {"death", 2, 5, 8}, {"revive offer", 1, 7, 14}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.moment);
        ASSERT_TRUE(moments.contains(e.moment));
        EXPECT_EQ(moments[e.moment]["frames"], e.frames);
        EXPECT_EQ(moments[e.moment]["worst"]["frame"], e.worstFrame);
        EXPECT_EQ(moments[e.moment]["max_cpu_ms"], e.maxCpu);
    }
    EXPECT_EQ(j["worst"][0]["moment"], "death") << "the worst frame overall says what it followed";
    EXPECT_EQ(j["cpu_max_ms"], 30);
}

} // namespace
} // namespace app
