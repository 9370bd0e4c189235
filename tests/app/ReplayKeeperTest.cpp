// The replays kept in the data folder: the last ten runs, the best endless run and each level's
// best, bounded, written file first and list last, a broken list kept aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/ReplayKeeper.h"
#include "support/GameRun.h"

namespace {

namespace fs = std::filesystem;

replay::Recorded Kept(replay::Mode mode, int score, const char* end, uint32_t level = 0) {
    replay::Recorded r;
    r.replay.mode = mode;
    r.replay.levelIndex = level;
    r.replay.character = "Lunex";
    r.replay.steps = 100 + static_cast<uint32_t>(score);
    r.replay.inputs = {{replay::InputKind::Tap, 10}};
    r.score = score;
    r.end = end;
    return r;
}

class ReplayKeeperTest : public tltest::ScratchDirTest {
protected:
    std::vector<std::string> logged;
    app::ReplayKeeper Keeper() {
        return app::ReplayKeeper(dir, [this](const std::string& l) { logged.push_back(l); });
    }
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir + "/replays")) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(ReplayKeeperTest, KeepsTheLastTenAndTheBestsAndNothingElse) {
    {
        app::ReplayKeeper k = Keeper();
        k.Keep(Kept(replay::Mode::Endless, 40, "dead")); // the best endless run, soon not among the last
        k.Keep(Kept(replay::Mode::Level, 3, "won", 2));
        k.Keep(Kept(replay::Mode::Level, 9, "dead", 2)); // more coins, but lost: not a best
        for (int i = 0; i < 12; ++i) k.Keep(Kept(replay::Mode::Endless, i, "dead"));
        k.Keep(Kept(replay::Mode::Level, 5, "won", 2)); // a better win of level 2
    }
    app::ReplayKeeper k = Keeper(); // as the next launch reads it
    ASSERT_EQ(k.lastRuns().size(), 10u);
    EXPECT_EQ(k.lastRuns().back().score, 5);
    EXPECT_EQ(k.lastRuns().front().score, 3) << "the oldest of the last ten";
    ASSERT_TRUE(k.bestEndless().has_value());
    EXPECT_EQ(k.bestEndless()->score, 40);
    ASSERT_EQ(k.levelBests().size(), 1u);
    EXPECT_EQ(k.levelBests()[0].level, 2);
    EXPECT_EQ(k.levelBests()[0].score, 5);
    // Every file named is there and reads as the run kept; every other one has gone.
    std::set<std::string> named{k.bestEndless()->file, k.levelBests()[0].file};
    for (const auto& e : k.lastRuns()) named.insert(e.file);
    named.insert(app::ReplayKeeper::kIndexFile);
    EXPECT_EQ(Files(), named);
    const replay::ParseResult p = replay::Parse(tltest::ReadAll(k.PathOf(*k.bestEndless())));
    ASSERT_TRUE(p) << p.error;
    EXPECT_EQ(p.replay->steps, 140u);
    EXPECT_TRUE(logged.empty());
}

TEST_F(ReplayKeeperTest, AFileNoListNamesIsClearedAndTheListNeverNamesAMissingOne) {
    {
        app::ReplayKeeper k = Keeper();
        k.Keep(Kept(replay::Mode::Endless, 1, "dead"));
    }
    // A kill after a replay's file was written and before the list was: the file is there,
    // the list does not name it.
    std::ofstream(dir + "/replays/run-7.tlr") << "half written";
    app::ReplayKeeper k = Keeper();
    ASSERT_EQ(k.lastRuns().size(), 1u);
    EXPECT_TRUE(fs::exists(k.PathOf(k.lastRuns()[0])));
    k.Keep(Kept(replay::Mode::Endless, 2, "dead"));
    EXPECT_FALSE(fs::exists(dir + "/replays/run-7.tlr"));
    for (const auto& e : k.lastRuns()) EXPECT_TRUE(fs::exists(k.PathOf(e))) << e.file;
}

TEST_F(ReplayKeeperTest, ABrokenListIsKeptAsideAndTheGameStartsAfresh) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"not JSON", "{\"last\": [ {"},
        {"no list", "{\"bestEndless\": null}"},
        {"a path for a file name",
         R"({"last":[{"file":"../../prefs.dat","mode":"pong","level":0,"score":1,"end":"dead","steps":1,"serial":1}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir + "/replays");
        fs::create_directories(dir + "/replays");
        std::ofstream(dir + "/replays/index.json") << c.text;
        logged.clear();
        app::ReplayKeeper k = Keeper();
        EXPECT_TRUE(k.lastRuns().empty());
        EXPECT_FALSE(k.bestEndless().has_value());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("kept aside"), std::string::npos) << logged[0];
        // The broken list is still there under another name; a new one is written at the next run.
        int aside = 0;
        for (const auto& f : Files()) aside += f.rfind("index.json", 0) == 0 && f != "index.json";
        EXPECT_EQ(aside, 1);
        k.Keep(Kept(replay::Mode::Endless, 3, "dead"));
        EXPECT_EQ(Keeper().lastRuns().size(), 1u);
    }
}

} // namespace
