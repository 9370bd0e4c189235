// The platform services as a headless run shows them in its trace: reminders scheduled when the
// game goes to the background and cancelled when it comes back, the analytics events, and the
// link that opened the game.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace {

using nlohmann::json;

using tltest::Events;

class ServicesTraceTest : public tltest::ScratchDirTest {
protected:
    std::vector<json> Run(const std::string& script, const std::string& extra) {
        std::ofstream(dir + "/s.script") << script;
        const std::string trace = dir + "/trace.jsonl";
        const std::string cmd = tltest::GameBinary() + " --headless --seed 2 --run-for 3 --data-dir " + dir +
                                "/data --script " + dir + "/s.script --trace " + trace + " " + extra +
                                " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return tltest::ReadTrace(trace);
    }
};

TEST_F(ServicesTraceTest, RemindersFollowThePlayerAwayAndBack) {
    const auto lines = Run("1.0 pause\n2.0 resume\n", "");
    const auto notes = Events(lines, "notify");
    std::vector<std::string> ops;
    for (const auto& n : notes) ops.push_back(n["op"]);
    // Start cancels what an earlier session left; going away schedules; coming back cancels.
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops.front(), "cancel");
    EXPECT_EQ(ops.back(), "cancel");
    int scheduled = 0;
    for (const auto& n : notes)
        if (n["op"] == "schedule") {
            ++scheduled;
            EXPECT_GT(n["seconds"].get<int64_t>(), 3600) << "reminders are hours away";
            EXPECT_FALSE(n["text"].get<std::string>().empty());
            EXPECT_NEAR(n["t"].get<double>(), 1.0, 0.05);
        }
    EXPECT_GT(scheduled, 0);
}

TEST_F(ServicesTraceTest, TheScheduleIsKeptInTheDataFolder) {
    Run("1.0 pause\n", "");
    std::ifstream in(dir + "/data/notifications.json");
    ASSERT_TRUE(in.good()) << "the schedule is kept in the data folder";
    std::stringstream ss;
    ss << in.rdbuf();
    const json schedule = json::parse(ss.str());
    EXPECT_FALSE(schedule["pending"].empty());
}

TEST_F(ServicesTraceTest, TheLaunchLinkIsTrackedWithItsParameter) {
    std::ofstream(dir + "/remote.json") << R"({"DeeplinkEventToken": "abc123"})";
    const auto lines = Run("", "--deeplink 'tumbolunex://gift?id=7' --remote-settings " + dir + "/remote.json");
    bool found = false;
    for (const auto& a : Events(lines, "analytics"))
        if (a["name"] == "abc123") {
            found = true;
            EXPECT_EQ(a["params"]["deeplinkurl"], "tumbolunex://gift?id=7");
        }
    EXPECT_TRUE(found);
    // The same events are appended to the analytics file.
    std::ifstream in(dir + "/data/analytics.jsonl");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("tumbolunex://gift?id=7"), std::string::npos);
}

} // namespace
