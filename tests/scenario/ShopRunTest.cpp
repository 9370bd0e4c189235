// The skin shop played by the binary from scripts: coins earned with videos, a character too
// dear (the coins window opens over the shop), one bought for exactly its price and played in
// the next run; videos watched toward a character until it opens, a chest character pressed, the
// pages flicked and the carousel swiped until it settles.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace {

using nlohmann::json;
using tltest::Events;

// Where things are, as fractions of the screen from the bottom left.
constexpr const char* kPagesY = "0.208";    // the cells
constexpr const char* kCarouselY = "0.672"; // the carousel

class ShopRunTest : public tltest::ScratchDirTest {
protected:
    ShopRunTest()
        : ScratchDirTest(/*keepOnFailure=*/true) {
        data = dir + "/data";
    }
    std::vector<json> Run(const std::string& script, float seconds, const std::string& extra = "") {
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = tltest::GameBinary() + " --headless --development --seed 5 --data-dir " + data +
                                " --script " + dir + "/script.txt --run-for " + std::to_string(seconds) + " --trace " +
                                dir + "/trace.jsonl " + extra + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return tltest::ReadTrace(dir + "/trace.jsonl");
    }
    // The shop's operations in order, as "op" or "op:row".
    static std::vector<std::string> ShopOps(const std::vector<json>& trace) {
        std::vector<std::string> ops;
        for (const auto& s : Events(trace, "shop"))
            ops.push_back(s["op"].get<std::string>() + (s.contains("row") && s["op"] != "open" && s["op"] != "close"
                                                            ? ":" + std::to_string(s["row"].get<int>())
                                                            : ""));
        return ops;
    }
    static bool Logged(const std::vector<json>& trace, const std::string& text) {
        for (const auto& l : Events(trace, "log"))
            if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
        return false;
    }
    std::string data;
};

TEST_F(ShopRunTest, ACharacterTooDearOpensTheCoinsWindowAndOneBoughtForItsPricePlaysNext) {
    Run("", 0.5f); // the first launch hides the shop's button
    auto trace = Run(std::string("1.0 press CoinsButton\n"
                                 "1.3 press WatchVideoButton\n"  // 50 coins a video, about 8 s each
                                 "10.3 press CoinsCloseButton\n" // opened again, its video button is ready again
                                 "10.5 press CoinsButton\n"
                                 "10.8 press WatchVideoButton\n"
                                 "19.5 press CoinsCloseButton\n"
                                 "20.0 press SkinBtnTr\n"
                                 "20.5 press ShopUnit2\n" // Pip, 500
                                 "20.8 press BuyButton\n" // too dear: the coins window
                                 "21.3 key escape\n"      // closes the coins window only
                                 "21.6 press ShopUnit1\n" // Bolt, 100
                                 "21.9 press BuyButton\n"
                                 "22.5 key escape\n"
                                 "23.2 press PlayPongButton\n"),
                     25);
    EXPECT_EQ(ShopOps(trace), (std::vector<std::string>{"open", "press:2", "press:1", "buy:1", "close"}));
    for (const auto& s : Events(trace, "shop"))
        if (s["op"] == "buy") {
            EXPECT_EQ(s["price"], 100);
        }
    // The refused purchase opened the coins window over the open shop.
    bool coinsOverShop = false, shopOpen = false;
    for (const auto& a : Events(trace, "active")) {
        if (a["name"] == "SkinsShopNode") shopOpen = a["active"].get<bool>();
        if (a["name"] == "CoinsShopNode" && a["active"] == true && shopOpen) coinsOverShop = true;
    }
    EXPECT_TRUE(coinsOverShop);
    EXPECT_TRUE(Logged(trace, "Char: switch to type - Bolt")) << "the run after the purchase plays Bolt";
    bool countedToNothing = false; // the counter counts the price away
    for (const auto& c : Events(trace, "coins"))
        countedToNothing |= c["label"] == "AllCoinsText" && c["from"] == 100 && c["to"] == 0;
    EXPECT_TRUE(countedToNothing);
    const json state = tltest::DumpState(data, dir);
    EXPECT_LE(state["TotalCoins"].get<int>(), 2) << "nothing left but what the short run caught";
    EXPECT_EQ(state["CurrentCharIndex"], 1);
    EXPECT_EQ(state["chars"]["Bolt"], true);
    EXPECT_EQ(state["chars"]["Pip"], false);
}

TEST_F(ShopRunTest, VideosOpenACharacterAndTheCarouselAndThePagesFollowTheFinger) {
    std::ofstream(dir + "/remote.json") << json{{"VideosForOpenChar", 2}}.dump();
    const std::string remote = "--remote-settings " + dir + "/remote.json";
    Run("", 0.5f, remote);
    auto trace = Run(std::string("1.0 press SkinBtnTr\n"
                                 "1.4 press ShopUnit3\n" // Mochi, for videos
                                 "1.8 press BuyForVideosButton\n"
                                 "10.8 press BuyForVideosButton\n"
                                 "20.0 press ShopUnit5\n" // Nova, from chests
                                 "20.5 drag 0.8 ") +
                         kPagesY + " 0.2 " + kPagesY + " 0.15\n"                            // a flick to the next page
                         + "22.5 drag 0.6 " + kCarouselY + " 0.25 " + kCarouselY + " 0.1\n" // a swipe of the carousel
                         + "27.0 key escape\n",
                     28, remote);
    std::vector<int> left;
    for (const auto& s : Events(trace, "shop"))
        if (s["op"] == "video") left.push_back(s["videosLeft"].get<int>());
    EXPECT_EQ(left, (std::vector<int>{1, 0}));
    bool nextPage = false;
    for (const auto& s : Events(trace, "shop")) nextPage |= s["op"] == "page" && s["page"] == 1;
    EXPECT_TRUE(nextPage) << "the flick turned the page";
    // The carousel was dragged, spun and came to rest; the row it settled on is the one shown.
    std::vector<std::string> states;
    int lastIndex = -1;
    for (const auto& c : Events(trace, "carousel")) {
        if (c.contains("state")) states.push_back(c["state"]);
        if (c.contains("index")) lastIndex = c["index"];
    }
    ASSERT_GE(states.size(), 3u);
    EXPECT_NE(std::find(states.begin(), states.end(), "spin"), states.end());
    EXPECT_EQ(states.back(), "rest");
    const auto ops = ShopOps(trace);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[ops.size() - 2], "press:" + std::to_string(lastIndex))
        << "the settled character is shown as a press shows it";
    const json state = tltest::DumpState(data, dir);
    EXPECT_EQ(state["chars"]["Mochi"], true);
    EXPECT_EQ(state["CurrentCharIndex"], 0) << "an opened character is not selected";
    EXPECT_EQ(state["charTapped"]["Nova"], true);
    EXPECT_EQ(state["VideosShowedToday"], 0) << "videos for a character do not count toward the day's";
}

} // namespace
