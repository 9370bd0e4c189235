// Runs the game binary headless from scripts and reads its trace, as tools and later checks do.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "support/GameRun.h"

namespace {

using nlohmann::json;

// A fixed key, handed to the binary on its command line, so the test can prepare and read the
// player's file.
const char* kKeyHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using tltest::Events;
using tltest::ReadAll;

// One finished run of the binary: its exit code and what it wrote to stdout and stderr. The code
// stays -1 for a run that did not exit normally, a value that matches none of the codes the tests
// expect (0, 1 or 2).
struct Result {
    int code = -1;
    std::string out, err;
};

// Runs within one test share the data folder, so a second run starts from the preferences the
// first one saved. Tests that need a fresh player have to clear the folder between runs.
class HeadlessRunTest : public tltest::ScratchDirTest {
protected:
    HeadlessRunTest() {
        data = dir + "/data";
        // The folder has to exist before the first run, since tests put prefs.dat into it
        // beforehand and an ofstream creates no folders.
        std::filesystem::create_directories(data);
    }

    // The arguments go to the shell unquoted, so a space or shell character inside a path would
    // split or change the command. out.txt and err.txt are overwritten by each call, which is why
    // their text is copied into the result.
    Result Run(const std::string& args) {
        const std::string out = dir + "/out.txt", err = dir + "/err.txt";
        const std::string cmd = tltest::GameBinary() + " " + args + " >" + out + " 2>" + err;
        Result r;
        const int status = std::system(cmd.c_str());
        // std::system gives a wait status, not the exit code itself; the macros have to unpack it
        // before it can be compared with 0, 1 or 2.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }

    // The name is relative to the scratch folder and may lead into an existing subfolder, as
    // "data/prefs.dat" does. The temporary stream closes at the end of its statement, so the text
    // is on file before the binary is started.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A player who has been through the tutorial (taps turn the character from the first run).
    void PrepareTutorialDone() {
        engine::PrefsStore s;
        // The key must be the one Headless passes as --prefs-key, or the game could not read what
        // is prepared here. Call this before the run it is meant for.
        s.Open(data + "/prefs.dat", engine::KeyFromHex(kKeyHex));
        s.SetBool("TutorialPassed", true);
        s.SetBool("FirstStart", false);
        // A failed ASSERT leaves this helper alone; the calling test goes on and would then play
        // without the prepared file.
        ASSERT_TRUE(s.Save());
    }

    // Plays the pong mode with a fixed seed and returns the parsed trace. The extra arguments come
    // last on the command line; pass a result pointer to get the exit code and output as well.
    std::vector<json> Headless(const std::string& script, const std::string& extra = "", Result* result = nullptr) {
        const std::string scriptPath = Write("run.script", script);
        const std::string trace = dir + "/trace.jsonl";
        // Without this, a run that wrote no trace would hand back the lines of the previous run in
        // the same test.
        std::filesystem::remove(trace);
        Result r = Run("--headless --seed 11 --start pong --script " + scriptPath + " --trace " + trace +
                       " --data-dir " + data + " --prefs-key " + kKeyHex + " " + extra);
        // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions that
        // return void. The trace is still returned after a failure.
        EXPECT_EQ(r.code, 0) << r.err;
        if (result) *result = r;
        return tltest::ReadTrace(trace);
    }

    std::string data;
};

TEST_F(HeadlessRunTest, TraceFollowsTheRunFromTheStartScreenToTheEnd) {
    PrepareTutorialDone();
    const auto lines =
        Headless("0.5 tap\n0.9 tap\n1.4 tap 0.25 0.75\n# nothing else\n", "--run-for 40 --trace-every 30");
    ASSERT_FALSE(lines.empty());
    double lastT = 0;
    for (const auto& l : lines) {
        ASSERT_TRUE(l.contains("t") && l.contains("frame") && l.contains("ev")) << l.dump();
        // Several lines can belong to one frame, so equal times are fine; time just must not run
        // backwards.
        EXPECT_GE(l["t"].get<double>(), lastT);
        lastT = l["t"].get<double>();
    }

    const auto states = Events(lines, "state");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0]["gameState"], "GameStartScreen");
    EXPECT_EQ(states[1]["gameState"], "GameRunning");
    EXPECT_EQ(states[1]["gameType"], "Pong");

    // Each tap turns the character in the same frame.
    const auto taps = Events(lines, "tap");
    // The script's comment line adds no tap, and the third tap is the one with a position, checked
    // below as 0.25 and 0.75.
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_NEAR(taps[2]["x"].get<double>(), 0.25, 1e-6);
    EXPECT_NEAR(taps[2]["y"].get<double>(), 0.75, 1e-6);
    const auto dirs = Events(lines, "dir");
    for (const auto& tap : taps) {
        bool turned = false;
        for (const auto& d : dirs) turned = turned || d["frame"] == tap["frame"];
        EXPECT_TRUE(turned) << "no turn for the tap at " << tap["t"];
    }

    // Enemies come in, cross and free their lanes; their fields are all there.
    const auto spawns = Events(lines, "spawn");
    ASSERT_GE(spawns.size(), 1u);
    for (const auto& s : spawns)
        for (const char* f : {"lane", "template", "side", "moveTime", "fromX", "toX", "y"})
            EXPECT_TRUE(s.contains(f)) << f;
    EXPECT_FALSE(Events(lines, "laneFree").empty());

    // With no more taps the run ends on an enemy.
    const auto deaths = Events(lines, "death");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(Events(lines, "state").back()["gameState"], "GameDead");

    const auto snaps = Events(lines, "snapshot");
    ASSERT_GE(snaps.size(), 3u);
    // --trace-every 30 counts frames, so two neighbouring snapshots lie exactly 30 apart.
    EXPECT_EQ(snaps[1]["frame"].get<int>() - snaps[0]["frame"].get<int>(), 30);
    for (const char* f : {"gameState", "score", "char", "enemies", "camera"}) EXPECT_TRUE(snaps[1].contains(f)) << f;

    // Coins score one by one and reach the player's balance.
    const auto coins = Events(lines, "coin");
    // The first coin must report score 1, the second 2 and so on. A run without coins passes this
    // loop unchecked.
    for (size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(coins[i]["score"], static_cast<int>(i) + 1);

    // Named scene objects report their text; template copies do not.
    bool scoreText = false;
    for (const auto& t : Events(lines, "text")) scoreText = scoreText || t["name"] == "ScoreText";
    EXPECT_TRUE(scoreText);
    for (const auto& a : Events(lines, "active")) EXPECT_NE(a["name"], "Enemy");
}

TEST_F(HeadlessRunTest, ADragPressesMovesAndLiftsTheFinger) {
    PrepareTutorialDone();
    const auto trace = Headless("0.5 drag 0.2 0.3 0.8 0.6 0.5\n", "--run-for 1.5");
    const auto drags = tltest::Events(trace, "drag");
    // The script line reads time, start x and y, end x and y, then length: from (0.2, 0.3) to
    // (0.8, 0.6) in half a second. The trace holds just the press and the lift, not the moves
    // between them.
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0]["op"], "down");
    EXPECT_NEAR(drags[0]["x"].get<double>(), 0.2, 1e-6);
    EXPECT_EQ(drags[1]["op"], "up");
    EXPECT_NEAR(drags[1]["y"].get<double>(), 0.6, 1e-6);
    EXPECT_NEAR(drags[1]["t"].get<double>() - drags[0]["t"].get<double>(), 0.5, 0.02);
    // The press reaches the game as a touch: the running character turns in that frame.
    bool turned = false;
    for (const auto& d : tltest::Events(trace, "dir"))
        turned |= d["frame"] == drags[0]["frame"].get<int>() + 1 || d["frame"] == drags[0]["frame"];
    EXPECT_TRUE(turned);
}

TEST_F(HeadlessRunTest, SameSeedAndScriptGiveTheSameRun) {
    PrepareTutorialDone();
    auto withoutTimes = [](std::vector<json> lines) {
        return lines; // t and frame come from the fixed step, so whole lines must match
    };
    const auto a = withoutTimes(Headless("0.3 tap\n0.6 tap\n2 tap\n", "--run-for 8"));
    // The first run saved its progress, so the second needs an emptied folder and the same
    // prepared player to start from the same state.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    PrepareTutorialDone();
    const auto b = withoutTimes(Headless("0.3 tap\n0.6 tap\n2 tap\n", "--run-for 8"));
    // The sizes must agree before the loop, which indexes both traces by the same i.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "line " << i;
}

TEST_F(HeadlessRunTest, ProgressIsSavedAndTheDumpChangesNothing) {
    PrepareTutorialDone();
    const auto lines = Headless("", "--run-for 20");
    const auto coins = Events(lines, "coin");
    // Read after the game has ended and before the dump, so the comparison at the end shows
    // changes made by the dump alone.
    const std::string before = ReadAll(data + "/prefs.dat");
    Result r = Run("--dump-state --data-dir " + data + " --prefs-key " + kKeyHex);
    ASSERT_EQ(r.code, 0) << r.err;
    const json state = json::parse(r.out);
    EXPECT_EQ(state["SessionCounter"], 1);
    EXPECT_EQ(state["MatchesCount"], 1);
    EXPECT_EQ(state["TutorialFinished"], true);
    // The last coin line carries the balance after that coin. The prepared player starts without
    // coins, so a run that picked up none must leave 0.
    EXPECT_EQ(state["TotalCoins"], coins.empty() ? 0 : coins.back()["totalCoins"].get<int>());
    ASSERT_TRUE(state["chars"].is_object());
    EXPECT_FALSE(state["chars"].empty());
    EXPECT_EQ(ReadAll(data + "/prefs.dat"), before);
}

TEST_F(HeadlessRunTest, ABrokenPreferencesFileIsKeptAsideAndTheGameStartsFresh) {
    Write("data/prefs.dat", "this is not a preferences file at all");
    const auto lines = Headless("", "--run-for 2");
    bool said = false;
    for (const auto& l : Events(lines, "log"))
        said = said || l["text"].get<std::string>().find("kept aside") != std::string::npos;
    EXPECT_TRUE(said);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        // Matching by content leaves the new name open. prefs.dat itself is skipped, since it must
        // not count as the copy.
        if (name != "prefs.dat" && ReadAll(entry.path().string()) == "this is not a preferences file at all") ++aside;
    }
    EXPECT_EQ(aside, 1) << "the unreadable file survives under another name";
    Result r = Run("--dump-state --data-dir " + data + " --prefs-key " + kKeyHex);
    // A count of 1 shows that the run started from nothing and left a file that the key can read
    // again.
    EXPECT_EQ(json::parse(r.out)["SessionCounter"], 1);
}

TEST_F(HeadlessRunTest, AMissingRemoteSettingsFileIsNamedInTheLog) {
    // Headless also expects exit code 0, so a missing settings file must be reported without
    // ending the run.
    const auto lines = Headless("", "--run-for 0.5 --remote-settings " + dir + "/nowhere.json");
    bool said = false;
    for (const auto& l : Events(lines, "log"))
        said = said || l["text"].get<std::string>().find("nowhere.json") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(HeadlessRunTest, DebugLinesAppearOnlyInADevelopmentBuild) {
    auto debugLines = [&](const std::string& extra) {
        int n = 0;
        // rfind with position 0 looks at the start of the text only, which makes it a starts-with
        // test.
        for (const auto& l : Events(Headless("", "--run-for 0.5 " + extra), "log"))
            n += l["text"].get<std::string>().rfind("MGM: Current char - ", 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(debugLines(""), 0);
    EXPECT_EQ(debugLines("--development"), 1);
}

TEST_F(HeadlessRunTest, BadInputStopsWithExitCodeTwo) {
    struct Case {
        std::string args;
        std::string message;
    };
    const std::string bad = Write("bad.script", "0.5 tap\n1.0 jump\n");
    const std::string badDrag = Write("drag.script", "0.5 drag 0.1 0.5 0.9 0.5 0.3\n1.0 drag 0.1 0.5 1.2 0.5 0.3\n");
    const std::string stillDrag = Write("still.script", "0.5 drag 0.1 0.5 0.9 0.5 0\n");
    const std::vector<Case> cases = {
        {"--headless --script " + bad, "script:2:"},
        {"--headless --script " + badDrag, "script:2: drag positions"},
        {"--headless --script " + stillDrag, "script:1: drag needs a length"},
        {"--headless --clock-offset tomorrow", "--clock-offset"},
        {"--clock-offset 86400", "headless runs only"},
        {"--headless --dt fast", "--dt"},
        // A frame of next to nothing made a one-second run step forever.
        {"--headless --dt 1e-30 --run-for 1", "--dt: '1e-30' is not a frame time in seconds (0.001 to 0.1)"},
        {"--headless --dt 0.2", "(0.001 to 0.1)"},
        {"--headless --run-for 1e9", "--run-for: '1e9' is not a number of seconds (0 to 3600)"},
        {"--headless --run-for -1", "(0 to 3600)"},
        {"--headless --seed -4", "--seed"},
        {"--headless --start sideways", "--start"},
        {"--headless --trace-every 0", "--trace-every"},
        {"--headless --prefs-key 1234", "preferences key"},
        {"--no-such-flag", "unknown argument"},
        {"--dump-state", "--data-dir"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args + " --data-dir " + data);
        // The missing data folder is the very error this case wants, so it runs again without the
        // --data-dir added above, and the first result is dropped.
        if (c.args == "--dump-state") r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << " said: " << r.err;
    }
}

TEST_F(HeadlessRunTest, ATraceThatCannotBeWrittenFailsTheRun) {
    // A full disk: the trace came out short and the run still said it went well.
    Result r = Run("--headless --run-for 1 --trace /dev/full --data-dir " + data);
    // Code 1 sets a failed write apart from bad input, which ends with 2. On Linux each write to
    // /dev/full fails as if no space were left.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the trace /dev/full: No space left on device"), std::string::npos) << r.err;
}

// The frame costs draw with a renderer of their own beside the screenshot's; both close their
// fonts at the end, whichever goes first.
TEST_F(HeadlessRunTest, FrameStatsWithAScreenshotEndCleanlyWithBoth) {
    const std::string shot = dir + "/shot.png", stats = dir + "/stats.json";
    Result r = Run("--headless --frame-stats " + stats + " --screenshot " + shot + " --at 1 --data-dir " + data);
    EXPECT_EQ(r.code, 0) << r.err;
    // file_size throws if the screenshot is missing, which gtest also reports as a failure.
    EXPECT_TRUE(std::filesystem::file_size(shot) > 0);
    // With exceptions turned off, the parser returns a discarded value for broken or empty text
    // instead of throwing.
    EXPECT_FALSE(nlohmann::json::parse(ReadAll(stats), nullptr, false).is_discarded());
}

TEST_F(HeadlessRunTest, TheDemoPlaysARunAndReportsIt) {
    // The demo runs without --headless, a script or a data folder, and its report is read from
    // stdout. Just the words are checked, not the figures.
    Result r = Run("--demo --run-for 20");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("score"), std::string::npos);
    EXPECT_NE(r.out.find("coins"), std::string::npos);
    EXPECT_NE(r.out.find("ended"), std::string::npos);
}

} // namespace
