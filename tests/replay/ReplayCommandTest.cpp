// The game binary keeps every run it plays as a replay, and --replay plays one again headless,
// printing the score, the end and the steps that the recorded run had; a replay it cannot play
// is refused with its reason and plays nothing.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "replay/Replay.h"
#include "support/GameRun.h"

namespace {

class ReplayCommand : public tltest::ScratchDirTest {
protected:
    // Runs the binary; returns its exit code, its standard output in `out`.
    int Game(const std::string& args, std::string& out) {
        const std::string cmd = tltest::GameBinary() + " " + args + " 2>" + dir + "/stderr.txt";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        out.clear();
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Stderr() { return tltest::ReadAll(dir + "/stderr.txt"); }
};

TEST_F(ReplayCommand, ARecordedRunPlaysAgainToItsScoreEndAndSteps) {
    struct Case {
        const char* name;
        const char* args;
        const char* script;
    };
    const Case cases[] = {
        {"endless", "--start pong --seed 12", "3.3 tap\n3.8 tap\n"},
        {"level", "--start story --seed 5", "4.0 tap\n5.0 tap\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir + "/data-" + c.name;
        std::ofstream(dir + "/script.txt") << c.script;
        std::string out;
        ASSERT_EQ(Game(std::string("--headless ") + c.args + " --run-for 40 --data-dir " + data + " --script " + dir +
                           "/script.txt --trace " + dir + "/trace.jsonl",
                       out),
                  0)
            << Stderr();
        const auto recorded = tltest::Events(tltest::ReadTrace(dir + "/trace.jsonl"), "recorded");
        ASSERT_EQ(recorded.size(), 1u);
        const nlohmann::json index = nlohmann::json::parse(tltest::ReadAll(data + "/replays/index.json"));
        const std::string file = data + "/replays/" + index["last"].back()["file"].get<std::string>();
        ASSERT_EQ(Game("--headless --replay " + file, out), 0) << Stderr();
        const std::string want = "score: " + std::to_string(recorded[0]["score"].get<int>()) +
                                 "\nend: " + recorded[0]["end"].get<std::string>() +
                                 "\nsteps: " + std::to_string(recorded[0]["steps"].get<int>()) + "\n";
        EXPECT_EQ(out, want);
    }
}

TEST_F(ReplayCommand, AReplayThatCannotPlayHereSaysWhyAndPlaysNothing) {
    replay::Replay r;
    r.character = "Lunex";
    r.steps = 10;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    replay::Replay other = r;
    other.simulationVersion = replay::kSimulationVersion + 5;
    const Case cases[] = {
        {"another simulation", replay::Serialize(other), "another version of the game"},
        {"cut short", replay::Serialize(r).substr(0, 20), "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir + "/r.tlr", std::ios::binary) << c.bytes;
        std::string out;
        EXPECT_EQ(Game("--headless --replay " + dir + "/r.tlr --trace " + dir + "/t.jsonl", out), 2);
        EXPECT_EQ(out, "");
        EXPECT_NE(Stderr().find(c.says), std::string::npos) << Stderr();
    }
    // A replay plays its own run: a start or a script of another is refused before anything.
    std::string out;
    EXPECT_EQ(Game("--headless --replay " + dir + "/r.tlr --start pong", out), 2);
    EXPECT_NE(Stderr().find("--replay plays its own run"), std::string::npos) << Stderr();
}

} // namespace
