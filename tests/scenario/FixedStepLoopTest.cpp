// The window's loop and the headless loop play one game: the same seed and script, stepped once
// with a fixed frame time and once from a real clock with uneven frames and a stall, give the
// same trace, line for line.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Session.h"
#include "engine/FixedStep.h"
#include "support/GameRun.h"

namespace {

class FixedStepLoopTest : public tltest::ScratchDirTest {
protected:
    app::Options Options(const std::string& name) {
        const std::string data = dir + "/" + name;
        std::filesystem::create_directories(data);
        std::ofstream(dir + "/script.txt") << "1.0 tap\n2.35 tap\n2.5 tap\n3.1 tap 0.5 0.2\n4.0 tap\n5.25 tap\n";
        app::Options o;
        o.headless = true;
        o.seed = 11;
        o.dataDir = data;
        o.scriptPath = dir + "/script.txt";
        o.tracePath = dir + "/" + name + ".jsonl";
        o.traceEvery = 30;
        o.start = "pong";
        o.runFor = 7;
        o.echoLog = false;
        return o;
    }
    // The trace without the lines that read the machine's own clock, the data folder's name
    // made the same.
    std::vector<std::string> Trace(const std::string& name) {
        std::vector<std::string> out;
        std::ifstream in(dir + "/" + name + ".jsonl");
        const std::string folder = dir + "/" + name;
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"ev\":\"clock\"") != std::string::npos) continue;
            for (size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), "DATA");
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(FixedStepLoopTest, TheWindowsLoopTracesWhatTheHeadlessLoopTraces) {
    {
        app::Session headless;
        ASSERT_EQ(headless.Setup(Options("headless")), 0);
        ASSERT_EQ(headless.RunHeadless(), 0);
        ASSERT_EQ(headless.Shutdown(), 0);
    }
    {
        app::Session window;
        const app::Options o = Options("window");
        ASSERT_EQ(window.Setup(o), 0);
        engine::FixedStep clock(o.dt, 6);
        double now = 50; // the real clock, in seconds
        double last = now;
        window.StepDue(clock, now);
        for (int turn = 0; window.engine().time.unscaledTime + 1e-9 < o.runFor && turn < 100000; ++turn) {
            // Turns of 3 to 40 ms, and a stall of half a second once.
            now += turn == 90 ? 0.5 : 0.003 + 0.037 * std::fabs(std::sin(turn * 2.3));
            // A turn can hold several steps; the run ends where the headless one does, so that
            // both shut down at the same frame.
            const long left = std::lround((o.runFor - window.engine().time.unscaledTime) / o.dt);
            if (std::floor((clock.carried() + now - last) / o.dt + 1e-6) > left)
                now = last + left * o.dt - clock.carried() + 0.5 * o.dt;
            window.StepDue(clock, now);
            last = now;
        }
        ASSERT_EQ(window.Shutdown(), 0);
    }
    const auto a = Trace("headless"), b = Trace("window");
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
}

} // namespace
