// The start screen driven by the binary: the first start's notice, then the settings switched
// in a later launch and still set after a restart.
#include <sys/wait.h>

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

class StartScreenRunTest : public tltest::ScratchDirTest {
protected:
    StartScreenRunTest() { data = dir + "/data"; }
    std::vector<json> Run(const std::string& script, float seconds) {
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = tltest::GameBinary() + " --headless --seed 3 --data-dir " + data + " --script " + dir +
                                "/script.txt --run-for " + std::to_string(seconds) + " --trace " + dir +
                                "/trace.jsonl >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return tltest::ReadTrace(dir + "/trace.jsonl");
    }
    // The last "active" state the trace gives for a named object (-1: never mentioned).
    static int LastActive(const std::vector<json>& trace, const std::string& name) {
        int state = -1;
        for (const auto& a : Events(trace, "active"))
            if (a["name"] == name) state = a["active"].get<bool>() ? 1 : 0;
        return state;
    }
    std::string data;
};

TEST_F(StartScreenRunTest, SettingsSwitchedInOneLaunchHoldInTheNext) {
    // First launch: the notice, and no settings button to press.
    auto trace = Run("1.0 press SettingsButton\n", 1.5f);
    EXPECT_EQ(LastActive(trace, "GDPRText"), 1);
    EXPECT_EQ(LastActive(trace, "SettingsButton"), 0);

    // A later launch: the first start's hiding lasts one launch, so every button is there.
    trace = Run("1.0 press SettingsButton\n1.2 press SoundButton\n1.4 press MusicButton\n1.6 key escape\n", 2);
    EXPECT_EQ(LastActive(trace, "SettingsPopupNode"), 0) << "the back key closed the panel";
    bool opened = false;
    for (const auto& a : Events(trace, "active")) opened |= a["name"] == "SettingsPopupNode" && a["active"] == true;
    EXPECT_TRUE(opened);
    bool musicStopped = false;
    for (const auto& s : Events(trace, "sound")) musicStopped |= s["op"] == "StopMusic";
    EXPECT_TRUE(musicStopped);

    const std::string cmd =
        tltest::GameBinary() + " --dump-state --data-dir " + data + " > " + dir + "/state.json 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const json state = json::parse(tltest::ReadAll(dir + "/state.json"), nullptr, false);
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["SoundEnabled"], false);
    EXPECT_EQ(state["MusicEnabled"], false);
    EXPECT_EQ(state["NotificationsEnabledByUser"], true);
}

} // namespace
