// The economy played by the binary from scripts: the free gift on network time from a loopback
// time server, the end-of-game chest after the third run, coins for a video watched and closed
// early, and the daily allowance a day (and a month) later.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "support/NtpResponder.h"

namespace {

using nlohmann::json;
using tltest::Events;

class EconomyRunTest : public tltest::ScratchDirTest {
protected:
    EconomyRunTest() { data = dir + "/data"; }
    std::vector<json> Run(const std::string& script, float seconds, const std::string& extra = "") {
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = tltest::GameBinary() + " --headless --seed 2 --data-dir " + data + " --script " + dir +
                                "/script.txt --run-for " + std::to_string(seconds) + " --trace " + dir +
                                "/trace.jsonl " + extra + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return tltest::ReadTrace(dir + "/trace.jsonl");
    }
    json State() { return tltest::DumpState(data, dir); }
    // A script that presses `button` every `step` seconds from `from` to `to`.
    static std::string Every(const std::string& button, double from, double to, double step) {
        std::string s;
        for (double t = from; t <= to + 1e-9; t += step) s += std::to_string(t) + " press " + button + "\n";
        return s;
    }
    static double FirstTime(const std::vector<json>& trace, const std::string& ev, const std::string& key,
                            const json& value) {
        for (const auto& l : trace)
            if (l["ev"] == ev && l.contains(key) && l[key] == value) return l["t"].get<double>();
        return -1;
    }
    std::string data;
};

TEST_F(EconomyRunTest, TheFreeGiftOnNetworkTimeIsClaimedAndItsCountdownRuns) {
    tltest::NtpResponder server;
    std::ofstream(dir + "/remote.json")
        << json{{"UseServerTime", true}, {"NtpServersA", server.Address()}, {"GiftValues", "[60, 60]"}}.dump();
    const std::string remote = "--remote-settings " + dir + "/remote.json";
    // The first launch: one endless run, after which the gift button comes back.
    auto trace = Run(Every("PlayPongButton", 1.0, 40, 1.0), 40, "--start pong " + remote);
    bool network = false;
    for (const auto& c : Events(trace, "clock")) network |= c["network"].get<bool>();
    EXPECT_TRUE(network) << "the loopback server answered";
    const auto gifts = Events(trace, "gift");
    ASSERT_FALSE(gifts.empty());
    EXPECT_TRUE(gifts.back()["ready"].get<bool>()) << "no gift claimed yet: ready as soon as the clock is";

    // The next launch: open it, claim it, watch the coins and the countdown.
    const int before = State()["TotalCoins"].get<int>();
    trace = Run("1.0 press GiftButton\n1.5 press ContinueButton\n3.0 press ClaimButton\n", 6, remote);
    const double claimed = FirstTime(trace, "chest", "from", "gift");
    ASSERT_GT(claimed, 0) << "coins from the gift button";
    bool counted = false, flew = false, waiting = false;
    for (const auto& l : trace) {
        if (l["ev"] == "coins" && l["label"] == "AllCoinsText")
            counted = l["from"] == before && l["to"] == before + 60 && l["delay"] == 1.0;
        if (l["ev"] == "fly" && l["kind"] == "coins") flew = true;
        if (l["ev"] == "gift" && l["ready"] == false) waiting = l["left"] == 14400;
    }
    EXPECT_TRUE(counted);
    EXPECT_TRUE(flew);
    EXPECT_TRUE(waiting);
    std::vector<std::string> countdown;
    for (const auto& t : Events(trace, "text"))
        if (t["name"] == "GiftButtonTimeText") countdown.push_back(t["text"]);
    ASSERT_GE(countdown.size(), 3u);
    EXPECT_EQ(countdown.front(), "04:00:00");
    EXPECT_EQ(countdown[1], "03:59:59");
    const json state = State();
    EXPECT_EQ(state["TotalCoins"], before + 60);
    EXPECT_TRUE(state["NotificationsAsked"].get<bool>());
    EXPECT_TRUE(state["clock"].contains("qb.tm.ktsLocalFreeGiftKey"));
    // Each character's videos still to watch and its tapped flag are in the dump too.
    EXPECT_EQ(state["charVideos"]["Mochi"], 8);
    EXPECT_EQ(state["charTapped"]["Rex"], false);

    // Back later the same day: still waiting, and the reminders go out when it is left.
    trace = Run("1.0 pause\n", 1.5, remote);
    int reminders = 0;
    for (const auto& n : Events(trace, "notify"))
        reminders += n["op"] == "schedule" && n["text"].get<std::string>().find("hest") != std::string::npos;
    EXPECT_EQ(reminders, 2);
}

TEST_F(EconomyRunTest, TheThirdRunEndsWithAChestThatClosesOnlyAfterTwoSeconds) {
    Run("", 0.5); // the first launch, so the next one shows every button
    auto trace = Run(Every("PlayPongButton", 1.0, 60, 1.0) + Every("ChestCloseButton", 1.0, 60, 0.25), 60);
    const double offered = FirstTime(trace, "chest", "state", "afterGame");
    ASSERT_GT(offered, 0) << "a chest at the third run's end";
    int deathsBefore = 0;
    for (const auto& d : Events(trace, "death")) deathsBefore += d["t"].get<double>() < offered;
    EXPECT_EQ(deathsBefore, 3);
    const double closed = FirstTime(trace, "chest", "state", "closed");
    ASSERT_GT(closed, 0);
    EXPECT_GE(closed - offered, 2.0);
    EXPECT_LT(closed - offered, 2.3);
    // The run end goes on once the chest is gone: the end-of-game node comes up.
    double endNode = -1;
    for (const auto& a : Events(trace, "active"))
        if (a["name"] == "EndGameNode" && a["active"] == true && a["t"].get<double>() > offered && endNode < 0)
            endNode = a["t"];
    EXPECT_GE(endNode, closed);
}

TEST_F(EconomyRunTest, AWatchedVideoPaysCoinsAndAVideoClosedEarlyPaysNothing) {
    Run("", 0.5);
    // The video plays six seconds and closes itself two later; the second is closed at once.
    // The window stays open between them: its video button comes back when the next video loads.
    auto trace =
        Run("1.0 press CoinsButton\n1.5 press WatchVideoButton\n12.0 press WatchVideoButton\n13.0 key escape\n", 16);
    int viewed = 0;
    for (const auto& a : Events(trace, "ad")) viewed += a["op"] == "track" && a["name"] == "VideoViewed";
    EXPECT_EQ(viewed, 1);
    int counts = 0;
    for (const auto& c : Events(trace, "coins"))
        counts +=
            c["from"] == 0 && c["to"] == 50 && (c["label"] == "AllCoinsText" || c["label"] == "CoinsNumberBtnCopy");
    EXPECT_EQ(counts, 2) << "the counter and the window's copy both count";
    const json state = State();
    EXPECT_EQ(state["TotalCoins"], 50);
    EXPECT_EQ(state["VideosShowedToday"], 2) << "both videos count toward today";
}

TEST_F(EconomyRunTest, TheAllowanceIsPaidOnceADayLaterAndAtMostSevenDays) {
    Run("", 0.5); // the first launch starts the period
    struct Step {
        const char* offset;
        int periods; // 0: none paid
    };
    const Step steps[] = {{"90000", 1}, {"90000", 0}, {"2682000", 7}};
    int coins = 0;
    for (const Step& s : steps) {
        const auto trace = Run("", 2.5, std::string("--clock-offset ") + s.offset);
        const auto paid = Events(trace, "allowance");
        if (s.periods == 0) {
            EXPECT_TRUE(paid.empty()) << s.offset;
            continue;
        }
        ASSERT_EQ(paid.size(), 1u) << s.offset;
        EXPECT_EQ(paid[0]["periods"], s.periods);
        EXPECT_EQ(paid[0]["coins"], 500 * s.periods);
        coins += 500 * s.periods;
    }
    EXPECT_EQ(State()["TotalCoins"], coins);
}

} // namespace
