/*
 * Runs the score store on each backend that Backends() lists, through migrations, ranks, hidden
 * and deleted players, challenges and concurrent writers. A test opens a Store on its fixture's
 * database, registers players by key, feeds AddRun with runs built by Endless and reads the boards
 * back. Registration comes first because a run carries the id that Register returns. Where the
 * store's own answers prove too little, a test opens a second, raw connection and reads the
 * tables, above all best and score_counts, which have to agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <thread>

#include "Crypto.h"
#include "Store.h"
#include "server/support/TestDb.h"

namespace {

using namespace scores;
using scores_test::TestDb;

class ScoresStore : public ::testing::TestWithParam<std::string> {
protected:
    // GoogleTest builds a new fixture for each test and backend, so no two tests share this
    // object.
    TestDb db{GetParam()};

    // The number goes in low byte first and the other 28 bytes stay zero: 299 (0x12b) starts with
    // 2b 01 00 00. One byte alone would repeat after 256 players, and one test registers 300.
    static std::string Key(int i) {
        std::string k(32, '\0');
        for (int b = 0; b < 4; ++b) k[b] = static_cast<char>((i >> (8 * b)) & 0xff);
        return k;
    }
    static NewRun Endless(std::int64_t player, std::int64_t run, std::int64_t score, std::int64_t at) {
        NewRun r;
        r.player = player;
        r.mode = "endless";
        r.run = run;
        r.score = score;
        r.at = at;
        r.replay = "replay " + std::to_string(player) + "/" + std::to_string(run);
        // The text names both player and run, so two different runs do not share a hash by
        // accident. The copy test sets inputsHash by hand to make them alike.
        r.replayHash = Sha256Hex(r.replay);
        r.inputsHash = r.replayHash;
        r.boards = {"endless", "week:2027-W01"};
        return r;
    }
};

TEST_P(ScoresStore, MigrationsRunOnceEvenWhenServersStartTogether) {
    std::vector<std::thread> starts;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i)
        starts.emplace_back([&] {
            // An exception that leaves a thread's function ends the whole program, so it becomes a
            // test failure here.
            try {
                Store s(db.url, 1);
                if (s.SchemaVersion() != kSchemaVersion) ++failures;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (auto& t : starts) t.join();
    EXPECT_EQ(failures, 0);
    Store again(db.url, 1);
    EXPECT_EQ(again.SchemaVersion(), kSchemaVersion);
    auto raw = OpenDb(db.url);
    // Four servers started at once, yet the table must hold one row per version: a step recorded
    // twice would raise the count.
    EXPECT_EQ(AsInt(raw->Query("SELECT COUNT(*) FROM schema_version")[0][0]), kSchemaVersion);
}

TEST_P(ScoresStore, ANewerSchemaThanTheServerKnowsIsRefused) {
    { Store s(db.url, 1); }
    OpenDb(db.url)->Query("INSERT INTO schema_version (version) VALUES (99)");
    EXPECT_THROW(Store(db.url, 1), DbError);
}

TEST_P(ScoresStore, RanksFromTheCountsMatchTheBoardsOrder) {
    Store store(db.url, 2);
    // The fixed seed repeats the same players and scores on each run, and plain % keeps them the
    // same across standard libraries, which a std distribution would not.
    std::mt19937 rng(5);
    // Scores across several blocks of the counts, with many ties; players improve and worsen.
    std::map<std::int64_t, std::int64_t> best; // player -> best score
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 300; ++i) ids.push_back(store.Register(Key(i), "P" + std::to_string(i), 1).id);
    for (int n = 0; n < 1500; ++n) {
        const std::int64_t player = ids[rng() % ids.size()];
        const std::int64_t score = static_cast<std::int64_t>(rng() % 400);
        // n grows across all players, so nobody uses a run number twice and each run must be
        // accepted, even one that is no improvement.
        ASSERT_EQ(store.AddRun(Endless(player, n, score, 1000 + n)), Store::Added::Yes);
        best[player] = std::max(best[player], score);
    }
    std::vector<std::int64_t> scores;
    for (const auto& [p, s] : best) scores.push_back(s);
    // Rank is one more than the number of strictly better players, so ties share a rank and the
    // next one is skipped: 90, 80, 80, 70 rank 1, 2, 2, 4.
    const auto expectedRank = [&](std::int64_t s) {
        return 1 + std::count_if(scores.begin(), scores.end(), [&](std::int64_t o) { return o > s; });
    };
    EXPECT_EQ(store.Entries("endless"), static_cast<std::int64_t>(best.size()));
    const auto top = store.Top("endless", 100);
    ASSERT_EQ(top.size(), 100u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].rank, expectedRank(top[i].score)) << i;
        if (i > 0) {
            EXPECT_GE(top[i - 1].score, top[i].score);
        }
    }
    for (int k = 0; k < 30; ++k) {
        const std::int64_t player = ids[rng() % ids.size()];
        const auto line = store.LineOf("endless", player);
        // With 1500 draws over 300 players about two are expected to have no run, and they must
        // have no line. The check comes before best[player], which would insert a zero for them.
        if (!best.count(player)) {
            EXPECT_FALSE(line.has_value());
            continue;
        }
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->score, best[player]);
        EXPECT_EQ(line->rank, expectedRank(best[player]));
        const auto around = store.Around("endless", player, 5);
        ASSERT_FALSE(around.empty());
        for (std::size_t i = 1; i < around.size(); ++i) {
            EXPECT_GE(around[i - 1].score, around[i].score);
        }
        // Five above, the player and five below make 11 at most; near either end of the board
        // there are fewer.
        EXPECT_LE(around.size(), 11u);
        bool found = false;
        for (const auto& l : around) found = found || (l.score == best[player] && l.rank == line->rank);
        EXPECT_TRUE(found);
    }
    // The week's board got the same runs.
    EXPECT_EQ(store.Entries("week:2027-W01"), static_cast<std::int64_t>(best.size()));
}

TEST_P(ScoresStore, AroundShowsTheNeighboursInTheBoardsOrder) {
    Store store(db.url, 1);
    std::vector<std::int64_t> ids;
    const std::int64_t scores[] = {90, 80, 80, 70, 60, 50, 40, 30};
    for (int i = 0; i < 8; ++i) {
        ids.push_back(store.Register(Key(i), "N" + std::to_string(i), 1).id);
        store.AddRun(Endless(ids.back(), 1, scores[i], 100 + i));
    }
    const auto around = store.Around("endless", ids[4], 2); // the one on 60
    ASSERT_EQ(around.size(), 5u);
    // Four scores beat 60, so N4 is fifth. The two places above go to N3 and one of the pair on
    // 80: N2, because N1 registered and scored first and stands higher although the rank is the
    // same.
    const char* names[] = {"N2", "N3", "N4", "N5", "N6"};
    const std::int64_t ranks[] = {2, 4, 5, 6, 7}; // the two on 80 share second place
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(around[i].name, names[i]);
        EXPECT_EQ(around[i].rank, ranks[i]);
    }
    EXPECT_EQ(store.Around("endless", ids[0], 2).size(), 3u); // nobody above the first
    EXPECT_TRUE(store.Around("endless", 9999, 2).empty());
}

TEST_P(ScoresStore, AWorseRunLeavesTheBestAndARunNumberIsUsedOnce) {
    Store store(db.url, 1);
    const auto p = store.Register(Key(1), "A", 1);
    EXPECT_EQ(store.AddRun(Endless(p.id, 1, 50, 10)), Store::Added::Yes);
    EXPECT_EQ(store.AddRun(Endless(p.id, 2, 20, 11)), Store::Added::Yes);
    // The number decides, not the score: 90 would be a new best, but run 2 is spent, so the line
    // below still shows 50.
    EXPECT_EQ(store.AddRun(Endless(p.id, 2, 90, 12)), Store::Added::RunUsed);
    EXPECT_TRUE(store.RunUsed(p.id, "endless", 2));
    EXPECT_FALSE(store.RunUsed(p.id, "endless", 3));
    const auto line = store.LineOf("endless", p.id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->score, 50);
    EXPECT_EQ(store.Entries("endless"), 1);
    // The text ending in /1 shows that the best line still points at the first run, not at the
    // latest one.
    EXPECT_EQ(store.Replay(line->run), std::string("replay " + std::to_string(p.id) + "/1"));
    // Registering again finds the same player and keeps the name.
    EXPECT_EQ(store.Register(Key(1), "B", 2).id, p.id);
    EXPECT_EQ(store.FindPlayer(Key(1))->name, "A");
}

TEST_P(ScoresStore, TheSameDailyInputsAreACopy) {
    Store store(db.url, 1);
    const auto a = store.Register(Key(1), "A", 1), b = store.Register(Key(2), "B", 1);
    NewRun run = Endless(a.id, 1, 30, 10);
    run.mode = "daily";
    run.day = "2027-01-02";
    run.inputsHash = "same taps";
    run.boards = {"daily:2027-01-02"};
    EXPECT_EQ(store.AddRun(run), Store::Added::Yes);
    run.player = b.id;
    EXPECT_EQ(store.AddRun(run), Store::Added::Copy);
    run.day = "2027-01-03";
    run.boards = {"daily:2027-01-03"};
    // This is still player b's run 1, so the refused copy must not have used up the number. The
    // inputs are unchanged too; only the day and its board differ.
    EXPECT_EQ(store.AddRun(run), Store::Added::Yes); // another day's course
    EXPECT_EQ(store.Entries("daily:2027-01-02"), 1);
}

TEST_P(ScoresStore, AHiddenPlayerLeavesTheBoardsAndTheRanks) {
    Store store(db.url, 1);
    const auto a = store.Register(Key(1), "Cheat", 1), b = store.Register(Key(2), "Fair", 1);
    store.AddRun(Endless(a.id, 1, 999, 10));
    store.AddRun(Endless(b.id, 1, 10, 11));
    EXPECT_EQ(store.LineOf("endless", b.id)->rank, 2);
    EXPECT_EQ(store.SetHidden("Cheat", true), 1);
    EXPECT_EQ(store.SetHidden("Cheat", true), 0); // already hidden: the counts are not taken twice
    EXPECT_EQ(store.LineOf("endless", b.id)->rank, 1);
    EXPECT_EQ(store.Top("endless", 10).size(), 1u);
    EXPECT_FALSE(store.LineOf("endless", a.id));
    // A hidden player's new best changes no count.
    store.AddRun(Endless(a.id, 2, 5000, 12));
    EXPECT_EQ(store.Entries("endless"), 1);
    // Hiding went by name, this goes by the key in hex. The counts must gain the score the player
    // holds now, 5000, and not the 999 that was taken out.
    EXPECT_EQ(store.SetHidden(ToHex(Key(1)), false), 1);
    EXPECT_EQ(store.LineOf("endless", b.id)->rank, 2);
    EXPECT_EQ(store.LineOf("endless", a.id)->score, 5000);
    EXPECT_EQ(store.Entries("endless"), 2);
}

TEST_P(ScoresStore, ADeletedPlayerTakesTheirRunsAndCountsAlong) {
    Store store(db.url, 1);
    const auto a = store.Register(Key(1), "A", 1), b = store.Register(Key(2), "B", 1);
    store.AddRun(Endless(a.id, 1, 70, 10));
    store.AddRun(Endless(b.id, 1, 40, 11));
    // Read before the deletion, since afterwards there is no line left to give the run.
    const auto run = store.LineOf("endless", a.id)->run;
    store.DeletePlayer(a.id);
    EXPECT_FALSE(store.FindPlayer(Key(1)));
    EXPECT_FALSE(store.Replay(run));
    EXPECT_EQ(store.Entries("endless"), 1);
    // B was second behind 70; rank 1 shows that the deleted score has left the counts as well as
    // the board.
    EXPECT_EQ(store.LineOf("endless", b.id)->rank, 1);
    auto raw = OpenDb(db.url);
    EXPECT_EQ(AsInt(raw->Query("SELECT COUNT(*) FROM runs WHERE player = $1", {a.id})[0][0]), 0);
}

TEST_P(ScoresStore, AChallengeIsTakenOnceAndOnlyInTime) {
    Store store(db.url, 1);
    store.AddChallenge("c1", 100);
    store.AddChallenge("c2", 100);
    EXPECT_TRUE(store.TakeChallenge("c1", 50));
    EXPECT_FALSE(store.TakeChallenge("c1", 50));
    // This needs a challenge of its own: c1 is already taken, so its refusal would say nothing
    // about time.
    EXPECT_FALSE(store.TakeChallenge("c2", 101));
    EXPECT_FALSE(store.TakeChallenge("never given", 0));
}

TEST_P(ScoresStore, ConcurrentWritersKeepTheCountsExact) {
    Store store(db.url, 4);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(store.Register(Key(i), "C" + std::to_string(i), 1).id);
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            // Each writer has its own generator, because a shared one would be a data race.
            std::mt19937 rng(static_cast<unsigned>(w));
            for (int n = 0; n < 100; ++n) {
                const std::int64_t player = ids[rng() % ids.size()];
                // Each writer keeps to its own range, writer 2 to 2000 through 2099, so two
                // writers drawing the same player never collide on a run number.
                store.AddRun(Endless(player, w * 1000 + n, static_cast<std::int64_t>(rng() % 200), n));
            }
        });
    for (auto& t : writers) t.join();
    auto raw = OpenDb(db.url);
    const auto lines = AsInt(raw->Query("SELECT COUNT(*) FROM best WHERE board = 'endless'")[0][0]);
    EXPECT_EQ(store.Entries("endless"), lines);
    // SUM over no rows is NULL, which COALESCE turns into 0.
    const auto counted = raw->Query("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = 'endless'");
    EXPECT_EQ(AsInt(counted[0][0]), lines);
    // A right total can hide a wrong move: a player going from 50 to 120 must take one from 50 and
    // add one to 120. So each score is compared with the lines that hold it.
    for (const Row& r : raw->Query("SELECT score, n FROM score_counts WHERE board = 'endless'"))
        EXPECT_EQ(AsInt(raw->Query("SELECT COUNT(*) FROM best WHERE board = 'endless' AND score = $1", {r[0]})[0][0]),
                  AsInt(r[1]));
}

// GoogleTest needs a unique name for each parameter, so this naming has room for just one backend
// besides "sqlite".
INSTANTIATE_TEST_SUITE_P(Backends, ScoresStore, ::testing::ValuesIn(scores_test::Backends()),
                         [](const auto& info) { return info.param == "sqlite" ? std::string("SQLite") : std::string("PostgreSQL"); });

} // namespace
