// The shipped server's own path: submissions verified by worker processes of tumbolunex-scores
// itself, playing the replay with the game's simulation.
#include <gtest/gtest.h>

#include "ScoresService.h"
#include "WorkerPool.h"
#include "replay/Replay.h"
#include "server/support/Players.h"
#include "server/support/TestDb.h"

namespace {

using namespace scores;
using scores_test::TestPlayer;

// Handed to the service in place of the clock, so a challenge's age and the choice of board do not
// depend on when the test runs.
constexpr std::time_t kNow = 1798891200; // 2027-01-02 12:00 UTC

// A run as the game records it: the player's own course, the default settings, taps now and then.
std::string RecordedRun(std::uint64_t seed, std::uint32_t simulation = replay::kSimulationVersion) {
    replay::Replay r;
    r.simulationVersion = simulation;
    r.mode = replay::Mode::Endless;
    r.seed = seed;
    r.character = "Lunex";
    r.settings = {{"CoinsForRevive", 100}, {"CoinsForVideo", 50}};
    r.steps = 1200;
    // The gap of 37 to 47 steps depends on the current step: 45 % 11 is 1, so the next tap is at
    // 83, then 83 % 11 is 6 and the next is at 126. The taps are uneven yet the same on each call.
    for (std::uint32_t s = 45; s < r.steps; s += 37 + (s % 11)) r.inputs.push_back({replay::InputKind::Tap, s});
    return replay::Serialize(r);
}

class ScoresRealReplay : public ::testing::Test {
protected:
    // Static, because it is called while the fixture's members are still being built.
    static WorkerOptions Workers() {
        WorkerOptions o;
        o.binary = TL_SCORES_SERVER;
        o.args = {"worker", "--cpu-seconds", "20"};
        o.workers = 1;
        o.wall = std::chrono::seconds(60);
        return o;
    }
    // Members are built in this order and destroyed in reverse: the store needs the database's
    // URL, and the service is given the store and the pool.
    scores_test::TestDb db{"sqlite"};
    Store store{db.url, 1};
    WorkerPool pool{Workers()};
    ScoresService service{store, pool, ServiceConfig{}};

    void Register(const TestPlayer& p) {
        const std::string c = service.Challenge(kNow).body["challenge"];
        ASSERT_EQ(service.Register(p.RegisterBody(c), "", kNow).status, 200);
    }
};

TEST_F(ScoresRealReplay, TheGamesOwnReplayIsPlayedAgainAndOnlyItsScoreTaken) {
    // RecordedRun writes this version by default. If the worker played another one, the cases
    // below would be refused for their version and not for the reason they test.
    ASSERT_EQ(pool.Simulation().simVersion, replay::kSimulationVersion);
    TestPlayer a, b;
    Register(a);
    Register(b);
    const std::string run = RecordedRun(EndlessSeed(a.Key(), 1));
    // What the simulation makes of it, asked directly of a worker.
    const Verdict played = pool.Verify(run);
    ASSERT_TRUE(played.ok) << played.error;
    // The right score depends on the simulation, so none is written down here; the cases are built
    // around the worker's own answer.
    const std::int64_t score = played.score;

    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reason;
    };
    // The order matters. The honest run uses run number 1 again after a refused try with a false
    // score, which shows that the refusal did not use the number up, and its repeat must come
    // after it to be a duplicate.
    const Case cases[] = {
        {"a score one more than played", a.RunBody(run, score + 1, 1), 422, "the replay gives a score of"},
        {"the run under another player's key", b.RunBody(run, score, 1), 422, "this player's course"},
        {"another simulation version", a.RunBody(RecordedRun(EndlessSeed(a.Key(), 2), replay::kSimulationVersion + 1), score, 2),
         422, "simulation version"},
        {"bytes that are no replay", a.RunBody("TLRP garbage", 0, 3), 400, "not valid"},
        {"the honest run", a.RunBody(run, score, 1), 200, ""},
        {"the same run again", a.RunBody(run, score, 1), 409, "already submitted"},
    };
    for (const Case& c : cases) {
        const Reply r = service.Submit(c.body, "", kNow);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
        EXPECT_NE(r.body.value("error", std::string()).find(c.reason), std::string::npos) << c.what << ": " << r.body.dump();
    }
    const Reply board = service.Board("endless", a.KeyHex(), 10, kNow);
    ASSERT_EQ(board.body["top"].size(), 1u);
    EXPECT_EQ(board.body["top"][0]["score"], score);
    EXPECT_EQ(board.body["top"][0]["you"], true);
}

} // namespace
