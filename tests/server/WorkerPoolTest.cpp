/*
 * Tests the pool that has replays played by worker processes, using a fake worker whose JSON
 * replays can ask it to crash, spin or sleep. Verify blocks until there is a verdict, and its kind
 * tells the cases apart: Replayed when a worker answered, Failed when it died or ran over a limit,
 * Busy when the queue had no room.
 */
#include <gtest/gtest.h>

#include <future>

#include "WorkerPool.h"
#include "server/support/FakeReplay.h"

namespace {

using namespace scores;
using nlohmann::json;

WorkerOptions Options(int workers, int queue, std::chrono::milliseconds wall = std::chrono::seconds(10)) {
    WorkerOptions o;
    o.binary = TL_SCORES_FAKE_WORKER;
    o.args = {"1"}; // a CPU second per replay
    o.workers = workers;
    o.queue = queue;
    // The same second as in args: the worker reads that one as its own limit, the pool gets this
    // one.
    o.cpuSeconds = 1;
    o.wall = wall;
    return o;
}

TEST(ScoresWorkerPool, AWorkerAnswersWhatItsSimulationGives) {
    WorkerPool pool(Options(2, 8));
    EXPECT_EQ(pool.Simulation().simVersion, scores_test::kFakeSimulation);
    const Verdict v = pool.Verify(json{{"score", 12}, {"seed", 99}, {"settings", {{"A", 1}}}, {"inhuman", true}}.dump());
    EXPECT_EQ(v.kind, Verdict::Kind::Replayed);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(v.score, 12);
    EXPECT_EQ(v.seed, 99u);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(v.settings, (json{{"A", 1}}));
    EXPECT_TRUE(v.inhuman);
    const Verdict bad = pool.Verify("not a replay");
    // An unreadable replay is still an answer from a healthy worker, so only ok is false.
    EXPECT_EQ(bad.kind, Verdict::Kind::Replayed);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "not a fake replay");
}

TEST(ScoresWorkerPool, AWorkerThatMisbehavesIsReplacedAndTheRunRefused) {
    // With one worker, the follow-up replay has to meet the replacement. Three seconds leave the
    // spinning replay time to use up its CPU second first, yet end the 10-second sleep, which uses
    // hardly any CPU.
    WorkerPool pool(Options(1, 8, std::chrono::milliseconds(3000)));
    struct Case {
        const char* what;
        json replay;
        const char* error;
    };
    const Case cases[] = {
        {"a crash", {{"crash", true}}, "could not be played"},
        {"a run past its CPU budget", {{"spin", true}}, "took too long"},
        {"a run past the wall-clock limit", {{"sleep", 10000}}, "took too long"},
    };
    for (const Case& c : cases) {
        const Verdict v = pool.Verify(c.replay.dump());
        EXPECT_EQ(v.kind, Verdict::Kind::Failed) << c.what;
        EXPECT_NE(v.error.find(c.error), std::string::npos) << c.what << ": " << v.error;
        // The next replay is played by a new worker.
        const Verdict next = pool.Verify(json{{"score", 3}}.dump());
        EXPECT_TRUE(next.ok) << c.what << ": " << next.error;
        EXPECT_EQ(next.score, 3);
    }
}

TEST(ScoresWorkerPool, AFullQueueAnswersBusyAtOnce) {
    WorkerPool pool(Options(1, 1));
    // One replay being played, one waiting: the third finds the queue full.
    const auto until = [&](auto done) {
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // std::launch::async matters: a deferred call would not start before get(), and the wait below
    // would never end.
    auto playing = std::async(std::launch::async, [&] { return pool.Verify(json{{"sleep", 1000}}.dump()); });
    // The first replay must have left the queue before the second is sent, or the second could be
    // the one refused.
    until([&] { return pool.InFlight() == 1 && pool.Waiting() == 0; });
    auto waiting = std::async(std::launch::async, [&] { return pool.Verify(json{{"score", 1}}.dump()); });
    until([&] { return pool.Waiting() == 1; });
    const Verdict busy = pool.Verify(json{{"score", 2}}.dump());
    EXPECT_EQ(busy.kind, Verdict::Kind::Busy);
    EXPECT_TRUE(playing.get().ok);
    EXPECT_TRUE(waiting.get().ok);
}

TEST(ScoresWorkerPool, AProgramThatIsNoWorkerDoesNotStart) {
    WorkerOptions o = Options(1, 1);
    o.binary = "/bin/true";
    // Braces are needed, as WorkerPool(o) on its own would declare a variable named o.
    EXPECT_THROW(WorkerPool{o}, std::runtime_error);
}

} // namespace
