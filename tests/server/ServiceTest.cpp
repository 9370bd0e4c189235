/*
 * Checks the rules of the scores service by calling it directly, with a fake verifier in place of
 * the worker processes and a fixed time in place of the clock. A test fetches challenges,
 * registers players with them, submits signed runs and then reads the boards to see what was kept.
 * Registration has to come first, since runs are accepted only from known keys. The fixture builds
 * its own store and service for each test, and the whole set runs once per database backend.
 */
#include <gtest/gtest.h>

#include "Boards.h"
#include "ScoresService.h"
#include "server/support/FakeReplay.h"
#include "server/support/Players.h"
#include "server/support/TestDb.h"

namespace {

using namespace scores;
using scores_test::FakeVerifier;
using scores_test::TestPlayer;
using nlohmann::json;

// The hour matters: the tests count on the challenge of 1 January still being open at noon on the
// 2nd, and on that of 30 December being closed.
constexpr std::time_t kNow = 1798891200; // 2027-01-02 12:00 UTC

class ScoresServiceTest : public ::testing::TestWithParam<std::string> {
protected:
    scores_test::TestDb db{GetParam()};
    Store store{db.url, 2};
    FakeVerifier verifier;
    // Stands before service, which is built from it; members are initialised in the order they are
    // declared.
    ServiceConfig config = [] {
        ServiceConfig c;
        // High enough that the forgery test, which sends well over a dozen runs with one key,
        // meets the rule it is after and not the rate limit.
        c.keyBurst = 1000;
        // Two sets of settings are accepted, none at all and a speed of 12. A run with a speed of
        // 99 is therefore refused.
        c.settings = {json::object(), json{{"EndlessSpeed", 12}}};
        // Version 8 is on the list but the fake verifier does not play it, so such a run is
        // answered with 503. A version not on the list, such as 99, gets 422.
        c.simVersions = {scores_test::kFakeSimulation, 8}; // in the middle of a roll-out to version 8
        return c;
    }();
    ScoresService service{store, verifier, config};

    // Asks for a new one each time, because a challenge can be used for one successful
    // registration only.
    std::string Challenge() { return service.Challenge(kNow).body.at("challenge"); }
    void Register(const TestPlayer& p) {
        const Reply r = service.Register(p.RegisterBody(Challenge()), "127.0.0.1", kNow);
        ASSERT_EQ(r.status, 200) << r.body.dump();
    }
    // The replay an honest game would send for run `run` of `p`.
    static std::string Honest(const TestPlayer& p, std::uint64_t run, std::int64_t score, json extra = json::object()) {
        json j = {{"score", score}, {"seed", EndlessSeed(p.Key(), run)}, {"taps", "taps of " + std::to_string(run)}};
        j.update(extra);
        return j.dump();
    }
    Reply Submit(const std::string& body) { return service.Submit(body, "127.0.0.1", kNow); }
};

TEST_P(ScoresServiceTest, AnHonestRunIsAcceptedAndRanked) {
    TestPlayer a, b;
    Register(a);
    Register(b);
    Reply r = Submit(a.RunBody(Honest(a, 1, 40), 40, 1));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["boards"]["endless"]["rank"], 1);
    EXPECT_EQ(r.body["boards"][WeekBoard(kNow)]["rank"], 1);
    r = Submit(b.RunBody(Honest(b, 1, 90), 90, 1));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // A second run by the same player, under the other accepted settings. It beats the player's 40
    // but not the 90, so the rank is 2.
    r = Submit(a.RunBody(Honest(a, 2, 60, {{"settings", {{"EndlessSpeed", 12}}}}), 60, 2));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["boards"]["endless"]["rank"], 2);
    // Three runs but two entries: a board shows a player once, with the best score, here 60 in
    // place of 40.
    EXPECT_EQ(r.body["boards"]["endless"]["entries"], 2);

    const Reply board = service.Board("endless", a.KeyHex(), 10, kNow);
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["top"].size(), 2u);
    EXPECT_EQ(board.body["top"][0]["score"], 90);
    EXPECT_EQ(board.body["top"][0]["you"], false);
    EXPECT_EQ(board.body["top"][1]["score"], 60);
    EXPECT_EQ(board.body["top"][1]["you"], true);
    EXPECT_EQ(board.body["around"].size(), 2u);
    // The board's line leads to the run's replay, which plays the same run again.
    const Reply replay = service.Replay(board.body["top"][1]["run"]);
    ASSERT_EQ(replay.status, 200);
    // The bytes must come back unchanged. Building the expected text again works because
    // nlohmann's json keeps members sorted by name, so equal arguments give equal text.
    EXPECT_EQ(FromBase64(replay.body["replay"].get<std::string>()), Honest(a, 2, 60, {{"settings", {{"EndlessSpeed", 12}}}}));
    EXPECT_EQ(service.Replay(12345).status, 404);
}

TEST_P(ScoresServiceTest, EveryForgeryIsRefusedWithItsReason) {
    TestPlayer a, b, stranger;
    Register(a);
    Register(b);
    // Must be on the board before the cases run: one case signs this replay with another key, and
    // another sends it again under its own.
    ASSERT_EQ(Submit(b.RunBody(Honest(b, 1, 50), 50, 1)).status, 200);
    const std::string bOnBoard = Honest(b, 1, 50);
    // Edited bytes after signing: the body's replay differs from the signed one.
    json tampered = json::parse(a.RunBody(Honest(a, 5, 30), 30, 5));
    // Changed after RunBody has signed, so the signature still covers the old taps.
    tampered["replay"] = ToBase64(Honest(a, 5, 30, {{"taps", "other taps"}}));
    json badScore = json::parse(a.RunBody(Honest(a, 6, 30), 30, 6));
    badScore["score"] = 31;
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reason;
    };
    // Apart from the deliberate repeat of b's run 1, each case uses a run number new to its key,
    // so none is refused as a duplicate by accident. The status tells the kinds apart: 403 for a
    // signature or key that does not hold, 422 for a well-signed run that breaks a rule, 409 for a
    // repeat, 400 for an unreadable replay and 503 for a version played elsewhere.
    const Case cases[] = {
        {"score edited (re-signed)", a.RunBody(Honest(a, 2, 30), 300, 2), 422, "gives a score of 30, not 300"},
        {"score edited (signature kept)", badScore.dump(), 403, "signature"},
        {"taps edited (signature kept)", tampered.dump(), 403, "signature"},
        {"another player's replay re-signed", a.RunBody(bOnBoard, 50, 1), 422, "this player's course"},
        {"a board's replay resubmitted", b.RunBody(bOnBoard, 50, 1), 409, "already submitted"},
        {"a run signed by another key", a.RunBody(Honest(a, 3, 10), 10, 3, "", &b), 403, "signature"},
        {"an unregistered key", stranger.RunBody(Honest(stranger, 1, 10), 10, 1), 403, "not registered"},
        {"an unknown simulation version", a.RunBody(Honest(a, 4, 10, {{"simulation", 99}}), 10, 4), 422,
         "simulation version 99"},
        {"a version another server plays", a.RunBody(Honest(a, 14, 10, {{"simulation", 8}}), 10, 14), 503,
         "played by other servers"},
        {"a level run", a.RunBody(Honest(a, 7, 10, {{"mode", "story"}}), 10, 7), 422, "level runs"},
        {"a run on another pack", a.RunBody(Honest(a, 8, 10, {{"pack", "00ff"}}), 10, 8), 422, "own levels"},
        {"unaccepted remote settings", a.RunBody(Honest(a, 9, 10, {{"settings", {{"EndlessSpeed", 99}}}}), 10, 9),
         422, "remote settings"},
        {"a run too long", a.RunBody(Honest(a, 10, 10, {{"steps", 30 * 60 * 60 + 1}}), 10, 10), 422, "longer"},
        {"a replay the game cannot read", a.RunBody("garbage", 10, 11), 400, "not valid"},
        {"a closed daily challenge", a.RunBody(json{{"score", 1}, {"seed", DailySeed("2026-12-30")}}.dump(), 1, 12,
                                               "2026-12-30"),
         422, "closed"},
        {"the endless seed on the daily", a.RunBody(Honest(a, 13, 10), 10, 13, "2027-01-02"), 422, "course"},
    };
    for (const Case& c : cases) {
        const Reply r = Submit(c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
        EXPECT_NE(r.body.value("error", std::string()).find(c.reason), std::string::npos) << c.what << ": " << r.body.dump();
    }
    // Nothing of it reached the boards.
    const Reply board = service.Board("endless", "", 10, kNow);
    // Only b's run from the start of the test is there, although one of the refused runs claimed a
    // score of 300.
    ASSERT_EQ(board.body["top"].size(), 1u);
    EXPECT_EQ(board.body["entries"], 1);
}

TEST_P(ScoresServiceTest, TheDailyChallengeIsOneCourseAndRefusesCopies) {
    TestPlayer a, b;
    Register(a);
    Register(b);
    const std::string today = UtcDay(kNow), yesterday = UtcDay(kNow - 86400);
    // The seed comes from the day alone, so all players share one course and the seed cannot show
    // whose replay it is. Copies have to be found by comparing the replays themselves.
    const auto daily = [](const std::string& day, std::int64_t score, const std::string& taps) {
        return json{{"score", score}, {"seed", DailySeed(day)}, {"taps", taps}}.dump();
    };
    Reply r = Submit(a.RunBody(daily(today, 70, "a's taps"), 70, 1, today));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["boards"][DailyBoard(today)]["rank"], 1);
    // Properly signed by b and for the right course, but with the same taps as a's run, so it is
    // refused as a copy.
    r = Submit(b.RunBody(daily(today, 70, "a's taps"), 70, 1, today));
    EXPECT_EQ(r.status, 422);
    EXPECT_NE(r.body["error"].get<std::string>().find("already on the daily board"), std::string::npos);
    r = Submit(b.RunBody(daily(today, 30, "b's taps"), 30, 2, today));
    EXPECT_EQ(r.status, 200) << r.body.dump();
    r = Submit(b.RunBody(daily(yesterday, 30, "b's late taps"), 30, 3, yesterday)); // begun before midnight
    EXPECT_EQ(r.status, 200) << r.body.dump();
    const Reply board = service.Board("daily", b.KeyHex(), 10, kNow);
    // Two lines for a and b; yesterday's run was accepted too but belongs to the board of its own
    // day.
    ASSERT_EQ(board.body["top"].size(), 2u);
    EXPECT_EQ(board.body["top"][1]["you"], true);
    EXPECT_EQ(board.body["top"][1]["rank"], 2);
    // Daily runs stay off the endless boards.
    EXPECT_EQ(service.Board("endless", "", 10, kNow).body["entries"], 0);
}

TEST_P(ScoresServiceTest, InhumanTapsAreAcceptedButFlagged) {
    TestPlayer a;
    Register(a);
    const Reply r = Submit(a.RunBody(Honest(a, 1, 500, {{"inhuman", true}}), 500, 1));
    // A suspicion does not refuse the run: it is ranked, and both the reply and the board's line
    // carry the mark.
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["flagged"], true);
    EXPECT_EQ(service.Board("endless", "", 10, kNow).body["top"][0]["flagged"], true);
}

TEST_P(ScoresServiceTest, RegisteringProvesTheKeyWithAFreshChallenge) {
    TestPlayer a, b;
    // Used for three tries in turn. The one with the wrong signature must leave it unspent, or the
    // proper registration after it would fail; only that success uses it up.
    const std::string c = Challenge();
    json wrong = json::parse(a.RegisterBody(c));
    wrong["signature"] = json::parse(b.RegisterBody(c))["signature"];
    EXPECT_EQ(service.Register(wrong.dump(), "", kNow).status, 403);
    // Has the form of a challenge, so it passes the parser and is refused because the service did
    // not give it out.
    EXPECT_EQ(service.Register(a.RegisterBody(std::string(64, 'a')), "", kNow).status, 403); // never handed out
    const Reply first = service.Register(a.RegisterBody(c), "", kNow);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["name"].get<std::string>().rfind("Lunex-", 0), 0u);
    EXPECT_EQ(service.Register(a.RegisterBody(c), "", kNow).status, 403); // used up
    const std::string late = Challenge();
    // One second past the lifetime, counted from kNow, when the challenge was made.
    EXPECT_EQ(service.Register(b.RegisterBody(late), "", kNow + config.challengeSeconds + 1).status, 403);
    // A body that cannot be read is a 400, as opposed to the 403 for a proof that does not hold.
    EXPECT_EQ(service.Register("{}", "", kNow).status, 400);
}

TEST_P(ScoresServiceTest, RenamingIsSignedAndChecked) {
    TestPlayer a, b;
    Register(a);
    // Each try brings its own new challenge, so the refusal is for the name and not for a spent
    // challenge.
    EXPECT_EQ(service.Rename(a.RenameBody(Challenge(), "Sh1t"), "", kNow).status, 422);
    EXPECT_EQ(service.Rename(a.RenameBody(Challenge(), "x"), "", kNow).status, 422);
    // The name and the signature are in order, but this player has not registered, which a rename
    // answers with 404 where a submission gets 403.
    EXPECT_EQ(service.Rename(b.RenameBody(Challenge(), "Bee"), "", kNow).status, 404);
    json forged = json::parse(a.RenameBody(Challenge(), "Mia"));
    // The name is part of what is signed, so changing it afterwards breaks the signature.
    forged["name"] = "Max";
    EXPECT_EQ(service.Rename(forged.dump(), "", kNow).status, 403);
    ASSERT_EQ(service.Rename(a.RenameBody(Challenge(), "Mia"), "", kNow).status, 200);
    ASSERT_EQ(Submit(a.RunBody(Honest(a, 1, 5), 5, 1)).status, 200);
    EXPECT_EQ(service.Board("endless", "", 10, kNow).body["top"][0]["name"], "Mia");
}

TEST_P(ScoresServiceTest, ASignedDeleteRemovesThePlayerAndTheirRuns) {
    TestPlayer a, b;
    Register(a);
    Register(b);
    ASSERT_EQ(Submit(a.RunBody(Honest(a, 1, 80), 80, 1)).status, 200);
    ASSERT_EQ(Submit(b.RunBody(Honest(b, 1, 20), 20, 1)).status, 200);
    // Noted while the run still leads with 80, because after the delete the board no longer gives
    // its id.
    const std::int64_t run = service.Board("endless", "", 10, kNow).body["top"][0]["run"];
    json forged = json::parse(a.DeleteBody(Challenge()));
    // Aims a's signed request at b's account. The signature does not fit b's key, so neither
    // player is removed and a's own delete still works below.
    forged["key"] = b.KeyHex();
    EXPECT_EQ(service.Delete(forged.dump(), "", kNow).status, 403);
    ASSERT_EQ(service.Delete(a.DeleteBody(Challenge()), "", kNow).status, 200);
    const Reply board = service.Board("endless", "", 10, kNow);
    ASSERT_EQ(board.body["top"].size(), 1u);
    // Ranks close up: b was second and is now first.
    EXPECT_EQ(board.body["top"][0]["rank"], 1);
    EXPECT_EQ(service.Replay(run).status, 404);
    EXPECT_EQ(Submit(a.RunBody(Honest(a, 2, 80), 80, 2)).status, 403); // must register again
}

TEST_P(ScoresServiceTest, LimitsAnswer429WithRetryAfter) {
    TestPlayer a;
    Register(a);
    // A busy verifier is answered like a rate limit, with a time to try again. The same body goes
    // through below, so the refusal must not have recorded the run.
    verifier.busy = true;
    Reply r = Submit(a.RunBody(Honest(a, 1, 5), 5, 1));
    EXPECT_EQ(r.status, 429);
    EXPECT_GT(r.retryAfter, 0);
    verifier.busy = false;
    EXPECT_EQ(Submit(a.RunBody(Honest(a, 1, 5), 5, 1)).status, 200); // the busy refusal used nothing up

    ServiceConfig tight = config;
    tight.keyBurst = 2;
    tight.keyPerSecond = 0.01;
    tight.addressBurst = 3;
    tight.addressPerSecond = 0.01;
    // A second service on the same store, so a's registration holds here, but with limits of its
    // own that are still full.
    ScoresService strict(store, verifier, tight);
    int allowed = 0;
    // The run numbers 10 to 14 differ, so only the limit can stop one. Two pass; at 0.01 a second
    // the next would take 100 seconds.
    for (int i = 0; i < 5; ++i) allowed += strict.Submit(a.RunBody(Honest(a, 10 + i, 5), 5, 10 + i), "", kNow).status == 200;
    EXPECT_EQ(allowed, 2);
    Reply limited;
    // Addresses are counted apart from keys, 3 at once in this configuration. The fourth call
    // fills in the reply to send, and another address still has its full share.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(strict.AddressAllowed("198.51.100.1", limited));
    EXPECT_FALSE(strict.AddressAllowed("198.51.100.1", limited));
    EXPECT_EQ(limited.status, 429);
    EXPECT_GT(limited.retryAfter, 0);
    EXPECT_TRUE(strict.AddressAllowed("198.51.100.2", limited));
}

TEST_P(ScoresServiceTest, BoardRequestsAreChecked) {
    EXPECT_EQ(service.Board("monthly", "", 10, kNow).status, 404);
    EXPECT_EQ(service.Board("endless", "nothex", 10, kNow).status, 400);
    EXPECT_EQ(service.Board("week/2026-W53", "", 10, kNow).body["board"], "week:2026-W53");
    TestPlayer unknown;
    // A well-formed key that nobody registered is no error: the board is served without lines
    // around the player. Only a key that is not hex gets 400.
    const Reply r = service.Board("endless", unknown.KeyHex(), 10, kNow);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body["around"].empty());
}

// The parameter is a database URL or "sqlite", and a test name may hold only letters, digits and
// underscores, so it is turned into a word.
INSTANTIATE_TEST_SUITE_P(Backends, ScoresServiceTest, ::testing::ValuesIn(scores_test::Backends()),
                         [](const auto& info) { return info.param == "sqlite" ? std::string("SQLite") : std::string("PostgreSQL"); });

} // namespace
