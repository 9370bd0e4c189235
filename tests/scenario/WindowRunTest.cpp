// The window's loop run for a set time, with and without the demo's bot at the controls: the
// game closes by itself once that much play has been stepped, saying how its frames went.
// SDL's dummy video driver stands in for a display.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

class WindowRunTest : public tltest::ScratchDirTest {};

TEST_F(WindowRunTest, RunForClosesTheWindowAfterThatMuchPlay) {
    constexpr double kRunFor = 3;      // seconds of play
    constexpr double kCatchUp = 0.1;   // at most this much is stepped in one turn of the loop
    struct Case {
        const char* name;
        const char* args;
        bool botPlays; // an endless run is on and the character turns without a script
    };
    const Case cases[] = {
        {"start screen", "", false},
        {"bot", "--bot", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir + "/" + c.name, trace = data + ".jsonl", stats = data + ".json";
        // A window that ignored the run length would stay open: the timeout ends it, and fails.
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " + tltest::GameBinary() +
                                " --seed 5 --run-for 3 " + c.args + " --data-dir '" + data + "' --trace '" + trace +
                                "' --frame-stats '" + stats + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

        const auto lines = tltest::ReadTrace(trace);
        ASSERT_FALSE(lines.empty());
        double last = 0;
        for (const auto& l : lines) last = std::max(last, l.value("t", 0.0));
        EXPECT_GE(last, kRunFor - 1e-6);
        EXPECT_LE(last, kRunFor + kCatchUp + 1e-6);

        bool endless = false;
        for (const auto& s : tltest::Events(lines, "state"))
            endless = endless || (s["gameState"] == "GameRunning" && s["gameType"] == "Pong");
        EXPECT_EQ(endless, c.botPlays);
        EXPECT_EQ(!tltest::Events(lines, "dir").empty(), c.botPlays);

        const auto j = nlohmann::json::parse(tltest::ReadAll(stats), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "no frame stats written";
        EXPECT_GT(j.value("frames", 0), 0);
    }
}

} // namespace
