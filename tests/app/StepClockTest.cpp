// The fixed step of the browser's frame loop: displays of any rate play the game at the
// desktop's step, and a stall is not played back in a rush.
#include "app/StepClock.h"

#include <vector>

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(StepClockTest, RealTimeIsPaidOutInFixedSteps) {
    const struct {
        const char* what;
        double frameMs;   // time between callbacks
        double jitterMs;  // added to every other callback, taken from the next
        int frames;
        int steps;        // steps in all
    } cases[] = {
        {"a 60 Hz display: one step a frame", 1000.0 / 60, 0, 120, 120},
        {"a 60 Hz display with a wobbling clock", 1000.0 / 60, 0.3, 120, 120},
        {"a 120 Hz display: a step every other frame", 1000.0 / 120, 0, 240, 120},
        {"a 30 Hz display: two steps a frame", 1000.0 / 30, 0, 60, 120},
        {"a 144 Hz display over two seconds", 1000.0 / 144, 0, 288, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StepClock clock;
        int steps = 0, most = 0;
        double t = 5000;
        for (int i = 0; i < c.frames; ++i) {
            const double wobble = (i % 2 == 0 ? 1 : -1) * c.jitterMs;
            const int n = clock.Advance(t + wobble);
            steps += n;
            most = std::max(most, n);
            t += c.frameMs;
        }
        EXPECT_NEAR(steps, c.steps, 1);
        EXPECT_LE(most, c.frameMs > 20 ? 2 : 1) << "steps come evenly, not in bursts";
    }
}

TEST(StepClockTest, AStallIsCutAndAPauseOwesNothing) {
    StepClock clock;
    EXPECT_EQ(clock.Advance(1000), 1) << "the first frame steps once";
    EXPECT_EQ(clock.Advance(1000 + 1000.0 / 60), 1);
    EXPECT_EQ(clock.Advance(4000), StepClock::kMaxCatchUp) << "three seconds of stall play as 0.1 s";
    EXPECT_EQ(clock.Advance(4000 + 1000.0 / 60), 1) << "and nothing of it is left over";
    EXPECT_EQ(clock.Advance(3000), 0) << "a clock that runs back steps nothing";

    clock.Restart();
    EXPECT_EQ(clock.Advance(60000), 1) << "after a pause the next frame starts afresh";
    EXPECT_EQ(clock.Advance(60000 + 1000.0 / 60), 1);
}

} // namespace
} // namespace app
