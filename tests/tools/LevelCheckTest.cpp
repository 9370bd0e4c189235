// The level verifier: what it rejects, what it finds impossible, what it lets through.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "levelcheck/LevelCheck.h"
#include "support/GameFixture.h"

namespace {

using levelcheck::Options;

// A pack of `n` levels of coins, sound in every way, with `level` put in at `at`.
std::string Pack(int n, const std::string& level = "", int at = 1) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ",";
        // The replacement is used only when `level` is non-empty and `at` is below `n`, so
        // Pack(21) is 21 coin levels, while Pack(21, "[]") does put an empty level at index 1.
        out += i == at && !level.empty() ? level : R"([[{},{"type":"Coin"},{},{},{"type":"Coin"}]])";
    }
    return out + "]";
}

// A level of `n` empty segments.
std::string Segments(int n) {
    std::string out = "[";
    // The comma goes in front of every element but the first, since JSON allows no trailing comma:
    // Segments(3) gives [[],[],[]].
    for (int i = 0; i < n; ++i) out += i ? ",[]" : "[]";
    return out + "]";
}

// Offers two ways in: Check runs the whole command on a pack file and keeps its printed output,
// while Play runs one level with one seed and returns the figures of that run. They write
// different file names in the same folder, so a test may use both. The folder belongs to the
// fixture object, so each test starts with an empty one.
class LevelCheckTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        const std::string path = dir / "pack.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to a reader.
        std::ofstream(path) << text;
        return path;
    }
    // Runs the whole check on `text`; the exit code, with what it printed kept.
    int Check(const std::string& text, int from, int to, int seeds = 1) {
        Options o;
        o.packFile = Write(text);
        o.from = from;
        o.to = to;
        o.seeds = seeds;
        o.bitsSeeds = 0;
        o.jobs = 2;
        // googletest allows one capturer per stream at a time, so both captures are closed again
        // below before the code is returned. That lets a test call Check in a loop; `out` and
        // `err` then hold the text of the latest call only.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = levelcheck::RunCheck(o);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }
    levelcheck::RunOutcome Play(const std::string& level, uint64_t seed,
                                levelcheck::Hands hands = levelcheck::Hands::Perfect, double chaserWaits = 0) {
        // The level sits at index 1 of the pack and PlayLevel is asked for level 1, so the two
        // numbers must change together. PlayLevel is given the folder, not the file, which is why
        // the file name is fixed here.
        std::ofstream(dir / "levelPack.txt") << Pack(21, level, 1);
        return levelcheck::PlayLevel(dir.path, 1, seed, false, false, hands, "", 0, chaserWaits);
    }
    tltest::TempDir dir;
    std::string out, err;
};

// Exit code 2 stands for a pack that cannot be loaded, apart from the 1 that other tests expect
// for a level that fails and the 0 for a pass. Both the file's path and the position of the fault
// must reach stderr.
TEST_F(LevelCheckTest, AMalformedPackIsRejectedWithTheLoadersMessage) {
    struct Case {
        std::string text;
        const char* error; // after "FILE: "
    };
    // Positions in the messages count from 0, so a bad second cell in the first segment of the
    // replaced level reads "level 1, segment 0, cell 1".
    const Case cases[] = {
        {"[[[{]]]", "not JSON"},
        {R"({"levels":[]})", "a level pack must be an array of levels, not object"},
        {Pack(21, R"({"a":1})"), "level 1: a level must be an array of segments, not object"},
        {Pack(21, R"([[{}],7])"), "level 1, segment 1: a segment must be an array of cells, not number"},
        {Pack(21, R"([[{},{"type":"Dragon"}]])"),
         "level 1, segment 0, cell 1: \"type\" is \"Dragon\", not a kind of obstacle"},
        {Pack(21, R"([[{},{},{"type":"Bumper","speed":"fast"}]])"),
         "level 1, segment 0, cell 2: \"speed\" must be a number, not string"},
        {Pack(21, R"([[{"type":"Circle1hole","cw":1}]])"),
         "level 1, segment 0, cell 0: \"cw\" must be true or false, not number"},
        {Pack(21, R"([["Coin"]])"), "level 1, segment 0, cell 0: a cell must be an object, not string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.text, 0, -1), 2) << c.text;
        EXPECT_NE(err.find(dir / "pack.txt"), std::string::npos) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.text << "\n" << err;
        EXPECT_EQ(out.find("passed"), std::string::npos) << "nothing is played";
    }
}

// Calls ContentProblems on parsed JSON directly, so no file is written; "p.txt" is only the label
// expected in front of each message.
TEST_F(LevelCheckTest, FaultsOfContentTheLoaderLetsThroughAreNamed) {
    struct Case {
        std::string pack;
        const char* problem; // empty: none
    };
    // Limits are tested from both sides: 21 levels pass and 20 do not, 20 segments pass and 21 do
    // not.
    const Case cases[] = {
        {Pack(21), ""},
        {Pack(20), "20 levels; past the end the levels from 19 on come back in a cycle"},
        {Pack(21, "[[{},{},{},{}]]", 0), "level 0, segment 0, cell 4: the first level needs a cell object here"},
        {Pack(21, "[]"), "level 1: a level needs at least one segment"},
        {Pack(21, Segments(20)), ""},
        {Pack(21, Segments(21)), "level 1: 21 segments, but the background holds 20"},
        {Pack(21, R"([[{},{"type":"EnemyTumboloBig"}]])"),
         "level 1, segment 0, cell 1: \"speed\" must be above 0 for EnemyTumboloBig"},
        {Pack(21, R"([[{"type":"Bumper","speed":-2}]])"),
         "level 1, segment 0, cell 0: \"speed\" must be above 0 for Bumper"},
        {Pack(21, R"([[{"type":"LaserShock","offtime":-1}]])"), "level 1, segment 0, cell 0: a LaserShock's"},
    };
    for (const Case& c : cases) {
        const auto pack = nlohmann::json::parse(c.pack);
        const auto problems = levelcheck::ContentProblems(pack, "p.txt");
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << c.pack;
            continue;
        }
        // Exactly one problem is required, so a row must contain a single fault. It is an ASSERT
        // because the next line reads problems[0], which must exist.
        ASSERT_EQ(problems.size(), 1u) << c.pack;
        EXPECT_NE(problems[0].find(std::string("p.txt: ") + c.problem), std::string::npos) << problems[0];
    }
}

// A barrier that stays on for a hundred seconds spans the corridor: no timing passes it.
constexpr const char* kWall = R"({"type":"LaserShock","speed":0.01,"offtime":1000})";
// A first segment that a fair level may open with: coins, then on lane 6 a barrier that is on
// (1.2 s on, 1.6 s off) when a character that was never turned gets there, 2.3 s into the run.
constexpr const char* kOpening = R"([{},{"type":"Coin"},{},{"type":"Coin"},{},{"type":"Coin"},
    {"type":"LaserShock","speed":0.833,"offtime":0.625,"offset":0.403},{},{},{}])";

TEST_F(LevelCheckTest, AWallOfBarriersIsFoundImpossible) {
    // Cells 0 to 2 are free and the walls take cells 3 and 4, so the run has to end at the first
    // of them, which is the "lane 3" looked for below.
    const std::string level = std::string(R"([[{},{},{"type":"Coin"},)") + kWall + "," + kWall + "]]";
    for (uint64_t seed : {1u, 2u}) {
        const auto run = Play(level, seed);
        EXPECT_FALSE(run.finished);
        EXPECT_NE(run.failure.find("lane 3"), std::string::npos) << run.failure;
    }
    // The range 1 to 1 keeps the surrounding coin levels out of the verdict, so the exit code
    // speaks for the walled level alone.
    EXPECT_EQ(Check(Pack(21, level), 1, 1), 1);
    EXPECT_NE(out.find("FAILED"), std::string::npos) << out;
}

TEST_F(LevelCheckTest, ALevelOfEveryKindThatTimingPassesIsPassedInEverySeed) {
    // Slow and wide open: each lane lets a run through for a good share of its cycle.
    const std::string level = std::string("[") + kOpening + R"(,[{},{"type":"EnemyTumboloSmall","speed":4},{},
        {"type":"LaserShock","speed":1,"offtime":0.5,"offset":2},{},{"type":"Bumper","speed":3},{},{},
        {"type":"Circle4hole","speed":0.25,"cw":true},{}],
        [{},{"type":"EnemyTumboloBig","speed":3.5},{},{},{"type":"Circle2hole","speed":0.3},{},{},
         {"type":"LaserShock","speed":0.8,"offtime":0.6,"offset":1}]])";
    // The level has eight hazards to pass: one barrier in the opening, four obstacles in the next
    // segment (small enemy, barrier, bumper, circle) and three in the last (big enemy, circle,
    // barrier). Adding or removing one means changing the 8 expected below.
    for (uint64_t seed : {1u, 2u, 3u}) {
        const auto run = Play(level, seed);
        EXPECT_TRUE(run.finished) << "seed " << seed << ": " << run.failure;
        EXPECT_GT(run.taps, 0) << "the barriers need waiting for";
        EXPECT_EQ(run.predictionMisses, 0) << "the character is where the bot's course put it";
        EXPECT_EQ(run.clockMismatches, 0) << "the bot's barrier clocks agree with the barriers";
        // Every hazard on the way was passed, each with some time to spare.
        EXPECT_GE(run.passages.size(), 8u);
        for (const auto& p : run.passages) EXPECT_GT(p.slack, 0) << "lane " << p.lane;
    }
    EXPECT_EQ(Check(Pack(21, level), 1, 1, 2), 0) << out << err;
    EXPECT_NE(out.find("all levels passed"), std::string::npos) << out;
}

TEST_F(LevelCheckTest, HumanHandsKeepAThumbsPace) {
    const std::string level = std::string("[") + kOpening + R"(,[{},{"type":"EnemyTumboloSmall","speed":4},{},
        {"type":"LaserShock","speed":1,"offtime":0.5,"offset":2},{},{"type":"Bumper","speed":3},{},
        {"type":"EnemyTumboloBig","speed":3.5}]])";
    for (uint64_t seed : {1u, 2u}) {
        const auto run = Play(level, seed, levelcheck::Hands::Human);
        EXPECT_TRUE(run.finished) << "seed " << seed << ": " << run.failure;
        // Must stop the test when no tap was made, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(run.tapTimes.empty()) << "the door needs a wait";
        // The small allowance here and in the gap check absorbs float rounding in the tap times; a
        // tap exactly on the limit must not fail.
        EXPECT_GE(run.tapTimes.front(), levelcheck::LevelBot::kNoTapsBefore - 1e-4f) << "seed " << seed;
        for (size_t i = 1; i < run.tapTimes.size(); ++i)
            EXPECT_GE(run.tapTimes[i] - run.tapTimes[i - 1], levelcheck::LevelBot::kMinTapGap - 1e-4f)
                << "seed " << seed << ", taps at " << run.tapTimes[i - 1] << " and " << run.tapTimes[i];
    }
}

// Waiting for the barriers by running down onto the chaser: it throws the character up, the
// next tap turns it down again, and the level is still won.
TEST_F(LevelCheckTest, HumanHandsThatWaitOnTheChaserStillWin) {
    // Going by the figures given for kOpening, on and off times are the reciprocals of `speed` and
    // `offtime`: the first barrier here is on for 2 s and off for 2.5 s. Such long closures give
    // the hands a reason to wait.
    const std::string level = std::string("[") + kOpening + R"(,[{},{},{},{},
        {"type":"LaserShock","speed":0.5,"offtime":0.4,"offset":1.5},{},{},{},
        {"type":"LaserShock","speed":0.45,"offtime":0.4,"offset":0.3},{}]])";
    int waits = 0;
    for (uint64_t seed : {1u, 2u, 3u}) {
        const auto run = Play(level, seed, levelcheck::Hands::Human, 1.0);
        EXPECT_TRUE(run.finished) << "seed " << seed << ": " << run.failure;
        waits += run.chaserWaits;
    }
    // The count is summed over the three seeds, so one seed may wait more often and another less,
    // as long as there are three in all.
    EXPECT_GE(waits, 3) << "the waits were made on the chaser";
}

TEST_F(LevelCheckTest, HumanHandsDoNotAnswerAnObstacleBeforeTheyHaveSeenIt) {
    // The same level twice, the second with a wall far up: until the wall has been on screen
    // for a reaction time, the human hands tap exactly as they do without it.
    const std::string seg1 = R"([{},{},{"type":"EnemyTumboloMedium","speed":3.5},{},{},{},{},{},{},)";
    const std::string plain = std::string("[") + kOpening + "," + seg1 + "{}]]";
    const std::string walled = std::string("[") + kOpening + "," + seg1 + kWall + "]]";
    for (uint64_t seed : {1u, 3u}) {
        const auto a = Play(plain, seed, levelcheck::Hands::Human);
        const auto b = Play(walled, seed, levelcheck::Hands::Human);
        ASSERT_TRUE(a.finished) << a.failure;
        EXPECT_FALSE(b.finished) << "nothing gets through the wall";
        // Without a sighting the cut-off below would fall near the start, and comparing two nearly
        // empty lists would prove nothing.
        ASSERT_GT(b.seenLast, 0) << "the wall came on screen";
        // Taps before this moment cannot be a response to the wall. If it were seen at 6.0 s and
        // the reaction took 0.3 s, taps up to but not including 6.3 s would be compared.
        const float answer = b.seenLast + levelcheck::LevelBot::kReaction;
        auto before = [answer](const std::vector<float>& taps) {
            std::vector<float> out;
            for (float t : taps)
                if (t < answer) out.push_back(t);
            return out;
        };
        // Times are compared exactly, without tolerance, so runs with the same seed have to be
        // repeatable down to the last bit.
        EXPECT_EQ(before(a.tapTimes), before(b.tapTimes))
            << "seed " << seed << ": the wall came on screen at " << b.seenLast << " s";
        // Guards against a hollow pass: hands that ignored the wall altogether would also satisfy
        // the comparison above.
        EXPECT_NE(a.tapTimes, b.tapTimes) << "seed " << seed << ": the wall was answered in the end";
    }
}

TEST_F(LevelCheckTest, TheRulesOfFairPlayAreHeld) {
    // Whole checks: a level that kills before a thumb may move, and one that plays itself.
    struct Case {
        std::string level;
        const char* problem;
    };
    const std::string early = std::string(R"([[{},{},)") + kWall + "]]";
    const Case cases[] = {
        {early, "the level needs a tap in its first 1.5 s"},
        {R"([[{},{"type":"Coin"},{},{"type":"Coin"}]])", "won without a single tap in 1 of 1 seeds"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(Pack(21, c.level), 1, 1), 1) << c.level;
        EXPECT_NE(out.find(c.problem), std::string::npos) << out;
    }

    // The judgement from the figures: one loss in ten is allowed to human hands, none to the
    // perfect bot; the tutorial's level may be won without taps.
    struct Figures {
        int level;
        int botPassed, humanPassed, runs;
        int idleWins;
        float idleDeath;
        const char* problem; // empty: none
    };
    // The human allowance is a tenth of the runs rounded down: 10 runs allow one loss, so 9 wins
    // are needed, while 1 run allows none. A death time of -1 goes with the rows that have idle
    // wins, and must not count as a death before 1.5 s, since the row with 2 idle wins expects one
    // problem only.
    const Figures figures[] = {
        {3, 10, 10, 10, 0, 2.3f, ""},
        {3, 10, 9, 10, 0, 2.3f, ""},
        {3, 10, 8, 10, 0, 2.3f, "human hands won 8 of 10 seeds, 9 needed"},
        {3, 9, 10, 10, 0, 2.3f, "the perfect bot finished 9 of 10 seeds"},
        {3, 1, 0, 1, 0, 2.3f, "human hands won 0 of 1 seeds, 1 needed"},
        {3, 10, 10, 10, 0, 1.4f, "the level needs a tap in its first 1.5 s"},
        {3, 10, 10, 10, 2, -1, "won without a single tap in 2 of 10 seeds"},
        {0, 10, 10, 10, 10, -1, ""},
    };
    for (const Figures& f : figures) {
        levelcheck::LevelReport r;
        r.index = f.level;
        r.bot.runs = r.human.runs = r.idleRuns = f.runs;
        r.bot.passed = f.botPassed;
        r.human.passed = f.humanPassed;
        r.idleWins = f.idleWins;
        r.idleFirstDeath = f.idleDeath;
        levelcheck::JudgeLevel(r);
        if (std::string(f.problem).empty()) {
            // The streamed message is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(r.problems.empty()) << r.problems.front();
            continue;
        }
        ASSERT_EQ(r.problems.size(), 1u) << f.problem;
        EXPECT_NE(r.problems[0].find(f.problem), std::string::npos) << r.problems[0];
    }
}

TEST(LevelCheckShape, DifficultyRisesAlongThePackWithRests) {
    struct Case {
        std::vector<double> bits; // levels 0, 1, 2, ...
        const char* problem;      // empty: none
    };
    // Each level is one step harder, but every fourth drops by two steps as a rest. With a step of
    // 1, levels 3, 4 and 5 get 4, 3 and 6, so no long unbroken climb forms while the averages of
    // ten still rise.
    auto rising = [](int n, double step) {
        std::vector<double> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = 1 + step * i - ((i % 4 == 0) ? 2 * step : 0);
        return v;
    };
    std::vector<double> flat(31, 5.0);
    std::vector<double> sagging = rising(31, 1);
    // Only the third group of ten is lowered. Levels 11-20 keep their average of 15.9, so the fall
    // to 2.0 is the first problem reported.
    for (size_t i = 21; i < 31; ++i) sagging[i] = 2;
    // The averages rise here as they should; what is missing is any dip, so only the rule about
    // rests can object.
    std::vector<double> climbing(31);
    for (size_t i = 0; i < climbing.size(); ++i) climbing[i] = static_cast<double>(i);
    const Case cases[] = {
        {rising(31, 1), ""},
        {flat, "levels 11-20 average 5.0 timing bits, levels 1-10 5.0: the difficulty does not rise"},
        {sagging, "levels 21-30 average 2.0 timing bits"},
        {climbing, "levels 1-7 each harder than the one before: no rest"},
    };
    for (const Case& c : cases) {
        std::vector<levelcheck::LevelReport> reports;
        for (size_t i = 0; i < c.bits.size(); ++i) {
            levelcheck::LevelReport r;
            r.index = static_cast<int>(i);
            r.bits = c.bits[i];
            reports.push_back(r);
        }
        // The second argument is the index of the pack's last level, 30 for these 31 entries,
        // which tells the function whether the reports cover the whole pack.
        const auto problems = levelcheck::ShapeProblems(reports, static_cast<int>(c.bits.size()) - 1);
        if (std::string(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front();
            continue;
        }
        ASSERT_FALSE(problems.empty()) << c.problem;
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        // Part of the pack only: nothing to judge.
        reports.pop_back();
        // `c.bits` still has its full size, so the last index stays 30 while the reports now end
        // at 29. Even the flat and sagging packs must then give no problem.
        EXPECT_TRUE(levelcheck::ShapeProblems(reports, static_cast<int>(c.bits.size()) - 1).empty());
    }
}

TEST_F(LevelCheckTest, TheFirstLevelIsAlsoPlayedWithTheTutorial) {
    // Coin levels can be won without a tap, which is accepted for level 0, so the plain pack
    // passes here. The "0t" row in the output shows the additional tutorial run.
    EXPECT_EQ(Check(Pack(21), 0, 0), 0) << out << err;
    EXPECT_NE(out.find("    0t "), std::string::npos) << out;
}

TEST(LevelCheckArgs, TheCommandLineIsCheckedWholly) {
    struct Case {
        std::vector<std::string> args;
        const char* error; // empty: accepted
    };
    // Accepted and refused forms stand side by side: a single number is a valid --levels value,
    // but a reversed range is not, and a negative time spoils an otherwise complete --shot.
    const Case cases[] = {
        {{"p.txt"}, ""},
        {{"p.txt", "--seeds", "3", "--levels", "2-5", "--jobs", "3", "--plot", "a.png", "--json", "a.json"}, ""},
        {{"p.txt", "--jobs", "0"}, "--jobs takes a whole number from 1 to 256"},
        {{"p.txt", "--shot", "3:2:1.5:out.png"}, ""},
        {{"p.txt", "--shot", "3:2:1.5"}, "--shot takes LEVEL:SEED:SECONDS:FILE"},
        {{"p.txt", "--shot", "3:2:-1:out.png"}, "--shot takes LEVEL:SEED:SECONDS:FILE"},
        {{"p.txt", "--levels", "7"}, ""},
        {{}, "no pack file given"},
        {{"p.txt", "--seeds", "0"}, "--seeds takes a whole number from 1"},
        {{"p.txt", "--seeds"}, "--seeds needs a value"},
        {{"p.txt", "--levels", "5-2"}, "--levels takes A-B"},
        {{"p.txt", "--levels", "x"}, "--levels takes A-B"},
        {{"p.txt", "--fast"}, "unknown option --fast"},
        {{"p.txt", "q.txt"}, "one pack file only"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"tumbolunex-levels"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<char*> ptrs;
        // Pointers are taken only once `argv` is complete. Growing the vector afterwards could
        // move the strings and leave these pointers dangling.
        for (auto& a : argv) ptrs.push_back(a.data());
        Options o;
        std::string error;
        const bool ok = levelcheck::ParseArgs(static_cast<int>(ptrs.size()), ptrs.data(), o, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // The table only shows whether a line is accepted; this part checks the values that end up in
    // the options.
    Options o;
    std::string error;
    std::vector<std::string> argv = {"x", "p.txt", "--levels", "2-5"};
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    ASSERT_TRUE(levelcheck::ParseArgs(4, ptrs.data(), o, error));
    EXPECT_EQ(o.from, 2);
    EXPECT_EQ(o.to, 5);
    // No --seeds was given, so this is the default.
    EXPECT_EQ(o.seeds, 10);
}

} // namespace
