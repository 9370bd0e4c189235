// The fixed-step clock the front ends share: whole steps of the same length whatever the frame
// times, the rest carried over, a capped catch-up after a stall, and a press going to the first
// step that runs after it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/FixedStep.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

TEST(FixedStep, RunsTheWholeStepsThatTheRealTimeHolds) {
    struct Case {
        const char* what;
        std::vector<double> frames; // real seconds between two ticks
        std::vector<int> steps;     // steps run at each of those ticks
    };
    const Case cases[] = {
        {"a 60 Hz display", {kStep, kStep, kStep, kStep}, {1, 1, 1, 1}},
        {"a 144 Hz display", {1 / 144.0, 1 / 144.0, 1 / 144.0, 1 / 144.0, 1 / 144.0}, {0, 0, 1, 0, 1}},
        {"a 30 Hz display", {1 / 30.0, 1 / 30.0}, {2, 2}},
        {"jittery frames carry their rest", {0.010, 0.030, 0.005, 0.012, 0.100}, {0, 2, 0, 1, 6}},
        {"a stall runs six steps and drops the rest", {1.5, kStep, kStep}, {6, 1, 1}},
        {"the clock standing still or going back", {0, -0.5, kStep}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::FixedStep clock(kStep, 6);
        double now = 100;
        std::vector<float> dts;
        ASSERT_EQ(clock.Tick(now, [&](float dt) { dts.push_back(dt); }), 1)
            << "the first tick starts the clock with a step, so the first picture is not a step late";
        std::vector<int> ran;
        for (const double f : c.frames) {
            now += f;
            ran.push_back(clock.Tick(now, [&](float dt) { dts.push_back(dt); }));
        }
        EXPECT_EQ(ran, c.steps);
        for (const float dt : dts) EXPECT_EQ(dt, static_cast<float>(kStep)) << "every step is the same";
    }
}

TEST(FixedStep, TheStepsKeepUpWithTheRealTimeOverAMinute) {
    engine::FixedStep clock(kStep, 6);
    double now = 0;
    int steps = clock.Tick(now, [](float) {});
    // Frames of 7 to 29 ms, never a stall: one step is never lost or made up.
    for (int i = 0; i < 3600; ++i) {
        now += 0.007 + 0.022 * std::fabs(std::sin(i * 1.7));
        steps += clock.Tick(now, [](float) {});
    }
    EXPECT_EQ(steps, 1 + static_cast<int>(std::floor(now / kStep + 1e-6)));
    EXPECT_LT(clock.carried(), kStep);
}

TEST(FixedStep, APressGoesToTheFirstStepAfterItAndOnlyToThatOne) {
    engine::Engine e;
    e.log.echoToStderr = false;
    engine::FixedStep clock(kStep, 6);
    std::vector<bool> pressed; // what each step saw
    auto step = [&](float dt) {
        pressed.push_back(e.input.pointerDown);
        e.Step(dt); // clears the frame's press at its end
    };
    double now = 0;
    EXPECT_EQ(clock.Tick(now, step), 1);
    e.input.pointerDown = true; // arrives before a turn with no step due ...
    now += 0.004;
    EXPECT_EQ(clock.Tick(now, step), 0);
    EXPECT_TRUE(e.input.pointerDown) << "... and waits for the next step";
    now += 0.05; // ... which comes with two more after it
    EXPECT_EQ(clock.Tick(now, step), 3);
    EXPECT_EQ(pressed, (std::vector<bool>{false, true, false, false}));
    clock.Reset(); // away: the time until the next tick is not played
    now += 30;
    EXPECT_EQ(clock.Tick(now, step), 1);
    now += kStep;
    EXPECT_EQ(clock.Tick(now, step), 1);
}

} // namespace
