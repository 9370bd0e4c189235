// The level mode played by the binary from a script: the first level with its tutorial, won;
// then a death with the revive offer declined from the script, and revives that bring the
// tutorial's lesson back.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace {

using nlohmann::json;
using tltest::Events;

class LevelRunTest : public tltest::ScratchDirTest {
protected:
    LevelRunTest() {
        data = dir + "/data";
        std::filesystem::create_directories(data);
    }
    // A pack of the player's own in the data folder.
    void Pack(const std::string& text) { std::ofstream(data + "/levelPack.txt") << text; }
    std::vector<json> Run(const std::string& script, float seconds, const std::string& extra = "--start story") {
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = tltest::GameBinary() + " --headless --seed 5 " + extra + " --data-dir " + data +
                                " --script " + dir + "/script.txt --run-for " + std::to_string(seconds) +
                                " --trace-every 60 --trace " + dir + "/trace.jsonl >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return tltest::ReadTrace(dir + "/trace.jsonl");
    }
    json State() { return tltest::DumpState(data, dir); }
    static std::vector<std::string> Sequence(const std::vector<json>& trace) {
        std::vector<std::string> out;
        for (const auto& l : trace) {
            const std::string ev = l["ev"];
            if (ev == "splash") out.push_back("splash " + l["op"].get<std::string>());
            else if (ev == "level" || ev == "finish" || ev == "death") out.push_back(ev);
            else if (ev == "tutorial") out.push_back("tutorial " + l["step"].get<std::string>());
            else if (ev == "revive")
                out.push_back(l.contains("offered") ? "revive offered" : "revive " + l["result"].get<std::string>());
        }
        return out;
    }
    std::string data;
};

TEST_F(LevelRunTest, TheFirstLevelTeachesTheTapsAndIsWon) {
    Pack(R"([[[{"type":"Coin"},{},{},{},{},{"type":"Coin"}]], [[{}]]])");
    // The tutorial's prompts come 3.1 s and 4.4 s into the run; each waits for its tap.
    const auto trace = Run("4.0 tap\n5.0 tap\n", 14);
    const std::vector<std::string> expected = {
        "splash close",
        "level",
        "splash open",
        "tutorial first_prompt",
        "tutorial first_tap",
        "tutorial second_prompt",
        "tutorial second_tap",
        "tutorial finished",
        "finish",
        "splash close",
        "splash open",
    };
    EXPECT_EQ(Sequence(trace), expected);
    const auto level = Events(trace, "level");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0]["index"], 0);
    EXPECT_EQ(level[0]["segments"], 1);
    EXPECT_EQ(level[0]["lanes"], 10);
    bool barrier = false;
    for (const auto& o : Events(trace, "obstacle"))
        if (o["kind"] == "LaserShock" && o["lane"] == 4) barrier = true;
    EXPECT_TRUE(barrier) << "the tutorial's barrier stands on lane 4";
    const auto snapshots = Events(trace, "snapshot");
    ASSERT_FALSE(snapshots.empty());
    EXPECT_TRUE(snapshots.back().contains("tutorial"));

    const json state = State();
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["CurrentLevel"], 1);
    EXPECT_EQ(state["TutorialFinished"], true);
    EXPECT_EQ(state["MatchesCount"], 1);
}

TEST_F(LevelRunTest, ADeclinedReviveEndsTheAttempt) {
    // An always-on barrier on lane 2 is reached before the tutorial's first prompt.
    Pack(R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])");
    const auto trace = Run("7.0 press NoThanxButton\n", 10);
    const std::vector<std::string> expected = {
        "splash close",   "level",           "splash open",  "death",
        "revive offered", "revive declined", "splash close", "splash open",
    };
    EXPECT_EQ(Sequence(trace), expected);
    const json state = State();
    EXPECT_EQ(state["CurrentLevel"], 0);
    EXPECT_EQ(state["DeathsCounter"], 1);
}

TEST_F(LevelRunTest, AWatchedVideoRevivesTheCharacter) {
    Pack(R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])");
    // The local network has a video ready half a second after launch; it plays for a few seconds.
    const auto trace = Run("4.5 press VideoContinueButton\n", 20);
    double revivedAt = -1, runningAgainAt = -1;
    for (const auto& l : trace) {
        if (l["ev"] == "revive" && l.value("result", "") == "revived") revivedAt = l["t"];
        if (revivedAt >= 0 && runningAgainAt < 0 && l["ev"] == "state" && l["gameState"] == "GameRunning")
            runningAgainAt = l["t"];
    }
    ASSERT_GE(revivedAt, 0) << "the video's reward revives";
    EXPECT_NEAR(runningAgainAt - revivedAt, 3.0, 0.05) << "the run goes on three seconds later";
    bool rewarded = false;
    for (const auto& a : Events(trace, "ad")) rewarded |= a["op"] == "reward";
    EXPECT_TRUE(rewarded);
}

// A death stops the tutorial's lesson; after a revive, by coins or by video, it starts again
// at its first prompt, its taps turn the character, and the level is won.
TEST_F(LevelRunTest, AfterAReviveTheLessonStartsAgainAndItsTapsCount) {
    Pack(R"([[[{},{},{"type":"LaserShock","speed":0.01,"offtime":1000},{},{}]]])");
    std::ofstream(dir + "/free.json") << R"({"CoinsForRevive":0})";
    const struct {
        const char* way;
        std::string script, extra;
    } cases[] = {
        // Revived at 4.5 s, running at 7.5 s, prompts at 8.8 s and 9.9 s.
        {"coins", "4.5 press CoinsContinueButton\n9.5 tap\n10.5 tap\n", " --remote-settings " + dir + "/free.json"},
        // The video plays for eight seconds: the prompts come at 16.8 s and 17.9 s.
        {"video", "4.5 press VideoContinueButton\n17.5 tap\n18.5 tap\n", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(data + "/prefs.dat");
        const auto trace = Run(c.script, 24, "--start story" + c.extra);
        const std::vector<std::string> expected = {
            "splash close",
            "level",
            "splash open",
            "death",
            "revive offered",
            "revive revived",
            "tutorial first_prompt",
            "tutorial first_tap",
            "tutorial second_prompt",
            "tutorial second_tap",
            "finish",
            "tutorial finished",
            "splash close",
            "splash open",
        };
        EXPECT_EQ(Sequence(trace), expected) << c.way;
        int turns = 0;
        for (const auto& l : trace) turns += l["ev"] == "dir" ? 1 : 0;
        EXPECT_EQ(turns, 2) << c.way << ": the two taps the lesson asked for";
        const json state = State();
        EXPECT_EQ(state["CurrentLevel"], 1) << c.way;
        EXPECT_EQ(state["TutorialFinished"], true) << c.way;
    }
}

// A lesson not done yet holds back no tap outside it: the endless mode turns on every tap.
TEST_F(LevelRunTest, TheEndlessModeTakesTapsBeforeTheTutorialIsDone) {
    const auto trace = Run("2.5 tap\n3.0 tap\n", 4, "--start pong");
    std::vector<double> taps, turns;
    for (const auto& l : trace) {
        if (l["ev"] == "tap") taps.push_back(l["frame"]);
        if (l["ev"] == "dir") turns.push_back(l["frame"]);
    }
    ASSERT_EQ(taps.size(), 2u);
    for (const double f : taps)
        EXPECT_NE(std::find(turns.begin(), turns.end(), f), turns.end()) << "the tap at frame " << f << " turns";
    EXPECT_EQ(State()["TutorialFinished"], false);
}

} // namespace
