// The window's loop runs the game in fixed steps; after a stall (a dragged window, a debugger)
// it catches up a tenth of a second of play at most and drops the rest, so the game slows down
// instead of racing through the missed time.
#include "app/Desktop.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(WindowStepperTest, AStallIsCaughtUpForATenthOfASecondAtMost) {
    const struct {
        const char* what;
        double dt;    // seconds per step
        double stall; // seconds the loop stood still
        int steps;    // steps run right after it
    } cases[] = {
        {"60 steps a second, a two-second stall", 1.0 / 60, 2.0, 6},
        {"60 steps a second, a stall of a minute", 1.0 / 60, 60.0, 6},
        {"30 steps a second", 1.0 / 30, 2.0, 3},
        {"120 steps a second", 1.0 / 120, 2.0, 12},
        {"a stall shorter than the limit is caught up whole", 1.0 / 60, 0.05, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::FixedStep clock = WindowStepper(c.dt);
        double played = 0;
        auto step = [&played](float dt) { played += dt; };
        double now = 100;
        ASSERT_EQ(clock.Tick(now, step), 1);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(clock.Tick(now += c.dt, step), 1) << "one step a frame";
        played = 0;
        EXPECT_EQ(clock.Tick(now += c.stall, step), c.steps);
        EXPECT_NEAR(played, c.steps * c.dt, 1e-5);
        EXPECT_LE(played, 0.1 + 1e-5);
        EXPECT_EQ(clock.Tick(now += c.dt, step), 1) << "the rest of the stall is dropped, not carried";
    }
}

} // namespace
} // namespace app
