// The game's link to a real score server on loopback: a server of this tree (with the test
// verifier) serving on a free port, the game's HTTP client on its own thread, and the replies
// applied where the game applies them, in Pump.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "HttpFront.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "server/support/FakeReplay.h"
#include "server/support/Served.h"
#include "server/support/TestDb.h"
#include "services/ScoresLink.h"

namespace {

using namespace scores;
using nlohmann::json;

using scores_test::Served;

// A replay of the test format: what the game's replay would give when played.
std::string FakeRun(uint64_t seed, int64_t score, const std::string& taps) {
    return json{{"score", score}, {"seed", seed}, {"taps", taps}}.dump();
}

ScoresLink::Sender RealHttp() {
    return [](platform::HttpRequest r, std::function<void(platform::HttpResult)> done) {
        platform::FetchInBackground(std::move(r), std::move(done));
    };
}

// Pumps the link as the game's frames would until `done` holds or ten seconds pass.
template <class F>
bool PumpUntil(ScoresLink& link, F done, double start = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    double now = start;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        link.Pump(now);
        now += 0.05;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ScoresLinkTest : public ::testing::Test {
protected:
    std::string path = ::testing::TempDir() + "scores_link_" + std::to_string(::getpid()) + ".prefs";
    engine::PrefsKey key = engine::PrefsKey::Random();
    engine::PrefsStore prefs;
    std::vector<std::string> logged;
    ScoresLink::LogFn log = [this](const std::string& l) { logged.push_back(l); };
    void SetUp() override {
        std::remove(path.c_str());
        prefs.Open(path, key);
    }
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(ScoresLinkTest, AddressesItTalksTo) {
    struct Case {
        std::string url;
        bool active;
    } cases[] = {
        {"", false},
        {"http://example.com", false}, // plain http leaves the machine: refused
        {"ftp://127.0.0.1", false},
        {"http://127.0.0.1:8787", true},
        {"http://localhost:8787/", true},
        {"https://scores.example.com", true},
        {"HTTPS://Scores.Example.com", true},
        {"http://127.0.0.1.example.com", false}, // only looks like this machine
        {"http://127.0.0.1@example.com", false},
        {"scores.example.com/v1", false}, // no scheme: a browser would ask the page's own server
        {"/scores", false},
    };
    for (const auto& c : cases) {
        logged.clear();
        int sent = 0;
        ScoresLink link(prefs, c.url, [&](platform::HttpRequest, std::function<void(platform::HttpResult)>) { ++sent; },
                        log);
        EXPECT_EQ(link.Active(), c.active) << c.url;
        link.Pump(0);
        EXPECT_EQ(sent, c.active ? 1 : 0) << c.url; // an idle link asks nothing
        if (!c.active && !c.url.empty()) {
            ASSERT_FALSE(logged.empty()) << c.url;
            EXPECT_NE(logged.back().find(c.url), std::string::npos) << logged.back();
        }
    }
}

TEST_F(ScoresLinkTest, TheKeyIsMadeOnceAndKeptOnlyInTheEncryptedStore) {
    std::string first;
    {
        ScoresLink link(prefs, "http://127.0.0.1:1", RealHttp(), log);
        first = link.PublicKey();
        ASSERT_EQ(first.size(), 32u);
        ASSERT_TRUE(prefs.Save());
    }
    engine::PrefsStore again;
    ASSERT_EQ(again.Open(path, key), engine::PrefsStore::OpenResult::Loaded);
    ScoresLink link(again, "http://127.0.0.1:1", RealHttp(), log);
    EXPECT_EQ(link.PublicKey(), first);
    // The secret never reaches the file or the log in clear.
    const std::string secret = again.GetString(ScoresLink::kKeyPref, "");
    ASSERT_EQ(secret.size(), 64u);
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file.find(secret), std::string::npos);
    for (const auto& l : logged) EXPECT_EQ(l.find(secret), std::string::npos) << l;
}

TEST_F(ScoresLinkTest, SeedsAreTheServers) {
    ScoresLink link(prefs, "http://127.0.0.1:1", RealHttp(), log);
    for (uint64_t expected = 1; expected <= 3; ++expected) {
        uint64_t run = 0;
        const uint64_t seed = link.TakeEndlessSeed(run);
        EXPECT_EQ(run, expected);
        EXPECT_EQ(seed, EndlessSeed(link.PublicKey(), run));
    }
    for (const char* day : {"2027-01-02", "2024-02-29"}) EXPECT_EQ(ScoresDailySeed(day), DailySeed(day)) << day;
    EXPECT_EQ(UtcDayOf(1798761600), "2027-01-01");
    EXPECT_EQ(UtcDayOf(1798761600 - 1), "2026-12-31");
}

TEST_F(ScoresLinkTest, OnlyABetterRunIsQueued) {
    ScoresLink link(prefs, "http://127.0.0.1:1", RealHttp(), log);
    EXPECT_TRUE(link.Offer(1, "", 30, "a"));
    EXPECT_FALSE(link.Offer(2, "", 30, "b")); // no better
    EXPECT_FALSE(link.Offer(3, "", 0, "c"));
    EXPECT_TRUE(link.Offer(4, "", 31, "d"));
    EXPECT_TRUE(link.Offer(0, "2027-01-02", 5, "e")); // the daily board is apart
    EXPECT_FALSE(link.Offer(0, "2027-01-02", 4, "f"));
    EXPECT_TRUE(link.Offer(0, "2027-01-03", 4, "g")); // a new day starts again
    EXPECT_EQ(link.Queued(), 4u);
}

TEST_F(ScoresLinkTest, ARunMadeBeforeRegisteringIsSentAfterAndRanked) {
    Served server;
    ScoresLink link(prefs, server.Url(), RealHttp(), log);
    uint64_t run = 0;
    const uint64_t seed = link.TakeEndlessSeed(run);
    ASSERT_TRUE(link.Offer(run, "", 42, FakeRun(seed, 42, "t1")));
    const std::string today = UtcDayOf(std::time(nullptr));
    ASSERT_TRUE(link.Offer(0, today, 17, FakeRun(DailySeed(today), 17, "t2")));
    std::vector<std::optional<int64_t>> ranks;
    link.onAccepted = [&](int64_t, std::optional<int64_t> rank) { ranks.push_back(rank); };
    ASSERT_TRUE(PumpUntil(link, [&] { return link.Queued() == 0; })) << (logged.empty() ? "" : logged.back());
    EXPECT_TRUE(link.Registered());
    EXPECT_EQ(link.Name().rfind("Lunex-", 0), 0u) << link.Name();
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_EQ(ranks[0], 1);
    const json board = server.Board("/v1/boards/endless");
    ASSERT_EQ(board["top"].size(), 1u) << board.dump();
    EXPECT_EQ(board["top"][0]["score"], 42);
    EXPECT_EQ(server.Board("/v1/boards/daily")["top"][0]["score"], 17);

    std::optional<std::vector<ScoresBoard>> read;
    bool answered = false;
    link.ReadBoards(today, [&](std::optional<std::vector<ScoresBoard>> b) {
        read = std::move(b);
        answered = true;
    });
    ASSERT_TRUE(PumpUntil(link, [&] { return answered; }));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].rank, 1);
    ASSERT_EQ((*read)[0].top.size(), 1u);
    EXPECT_TRUE((*read)[0].top[0].you);
    EXPECT_EQ((*read)[1].top[0].score, 17);
}

TEST_F(ScoresLinkTest, ARunWaitsWhileTheServerIsAwayAndGoesWhenItIsBack) {
    {
        // Nothing listens on port 1: the run stays queued, the link waits longer each time.
        ScoresLink link(prefs, "http://127.0.0.1:1", RealHttp(), log);
        uint64_t run = 0;
        const uint64_t seed = link.TakeEndlessSeed(run);
        ASSERT_TRUE(link.Offer(run, "", 9, FakeRun(seed, 9, "t")));
        ASSERT_TRUE(PumpUntil(link, [&] { return logged.size() >= 2; }, 0));
        EXPECT_EQ(link.Queued(), 1u);
        EXPECT_NE(logged[0].find("in 2 s"), std::string::npos) << logged[0];
        EXPECT_NE(logged[1].find("in 4 s"), std::string::npos) << logged[1];
        bool answered = false, reached = true;
        link.ReadBoards("2027-01-02", [&](auto b) {
            answered = true;
            reached = b.has_value();
        });
        ASSERT_TRUE(PumpUntil(link, [&] { return answered; }));
        EXPECT_FALSE(reached);
        ASSERT_TRUE(prefs.Save());
    }
    // The next start finds the run in the store; the key it was made with is the same, so its
    // course still belongs to the player.
    engine::PrefsStore again;
    ASSERT_EQ(again.Open(path, key), engine::PrefsStore::OpenResult::Loaded);
    Served server;
    ScoresLink link(again, server.Url(), RealHttp(), log);
    ASSERT_EQ(link.Queued(), 1u);
    ASSERT_TRUE(PumpUntil(link, [&] { return link.Queued() == 0; }));
    EXPECT_EQ(server.Board("/v1/boards/endless")["top"][0]["score"], 9);
}

TEST_F(ScoresLinkTest, ARefusedRunIsDroppedNotSentAgain) {
    Served server;
    ScoresLink link(prefs, server.Url(), RealHttp(), log);
    uint64_t run = 0;
    link.TakeEndlessSeed(run);
    ASSERT_TRUE(link.Offer(run, "", 50, FakeRun(12345, 50, "x"))); // another course's seed
    ASSERT_TRUE(PumpUntil(link, [&] { return link.Queued() == 0; }));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("refused"), std::string::npos) << logged.back();
    EXPECT_TRUE(server.Board("/v1/boards/endless")["top"].empty());
}

} // namespace
