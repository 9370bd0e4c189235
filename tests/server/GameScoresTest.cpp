// The whole way: the game played headless with a score server set, the server of this tree on
// a free loopback port with an SQLite file in the test's folder and its real workers, which play
// every submitted run again with the game's simulation. The run the game reports is taken only
// if it was played on the player's own course and its replay gives its score.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Crypto.h"
#include "HttpFront.h"
#include "ScoresService.h"
#include "Store.h"
#include "WorkerPool.h"
#include "app/Desktop.h"
#include "app/Options.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/storage/PrefsStore.h"
#include "gameplay/MainGameManager.h"
#include "server/support/TestDb.h"
#include "services/GameCenterManager.h"
#include "services/ScoresLink.h"
#include "ui/BoardsOverlay.h"

namespace {

using namespace scores;
using nlohmann::json;

class RealServer {
public:
    RealServer()
        : _pool(Workers()), _service(_store, _pool, ServiceConfig{}), _front(_service, Http()) {
        std::string error;
        if (!_front.Bind(error)) throw std::runtime_error(error);
        _thread = std::thread([this] { _front.Run(); });
    }
    ~RealServer() {
        _front.Stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_front.Port()); }
    json Get(const std::string& path) const {
        httplib::Client c("127.0.0.1", _front.Port());
        c.set_read_timeout(10, 0);
        auto r = c.Get(path);
        return r && r->status == 200 ? json::parse(r->body) : json();
    }

private:
    static WorkerOptions Workers() {
        WorkerOptions o;
        o.binary = TL_SCORES_SERVER;
        o.args = {"worker", "--cpu-seconds", "20"};
        o.workers = 1;
        o.wall = std::chrono::seconds(60);
        return o;
    }
    static HttpOptions Http() {
        HttpOptions h;
        h.port = 0;
        return h;
    }
    scores_test::TestDb _db{"sqlite"};
    Store _store{_db.url, 2};
    WorkerPool _pool;
    ScoresService _service;
    HttpFront _front;
    std::thread _thread;
};

class GameScores : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = ::testing::TempDir() + "tl-game-scores-XXXXXX";
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    app::Options OptionsFor(const std::string& server) {
        app::Options o;
        o.headless = true;
        o.seed = 21;
        o.dataDir = dir + "/data";
        o.echoLog = false;
        o.prefsKeyHex = std::string(64, 'c');
        if (!server.empty()) {
            o.remoteSettings = dir + "/remote.json";
            std::ofstream(o.remoteSettings) << json{{"ScoresServer", server}}.dump();
        }
        return o;
    }
};

// Frames until `done` holds; the server's replies need real time to arrive.
template <class F>
bool FramesUntil(app::Session& s, F done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        s.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// TL_KEEP_BOARDS_SCREENSHOT_DIR=DIR keeps pictures of the boards, to look at them.
void KeepPictures(engine::Engine& e, const std::string& name) {
    const char* dir = std::getenv("TL_KEEP_BOARDS_SCREENSHOT_DIR");
    if (!dir) return;
    for (auto [w, h] : {std::pair{390, 844}, std::pair{1920, 1080}}) {
        std::string error;
        const std::string file = std::string(dir) + "/" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        EXPECT_TRUE(app::WriteScreenshot(e, file, w, h, error)) << error;
    }
}

// Plays one endless run to its end; its score.
int PlayOneRun(app::Session& s) {
    std::optional<int> score;
    s.onRunRecorded = [&score](const replay::Recorded& r) { score = r.score; };
    s.scene().gm->StartPongMode();
    for (int i = 0; i < 60 * 60 && !score; ++i) s.Frame();
    return score.value_or(-1);
}

TEST_F(GameScores, AnEndlessBestIsVerifiedAndRankedAndTheBoardsShowIt) {
    RealServer server;
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server.Url())), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    GameCenterManager* boards = s.scene().boards;
    ScoresLink* link = boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Registered(); }));

    // The run is played on the player's first course.
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    EXPECT_EQ(s.scene().gm->runSeed(), EndlessSeed(link->PublicKey(), 1));
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    const json board = server.Get("/v1/boards/endless?key=" + ToHex(link->PublicKey()));
    ASSERT_EQ(board["top"].size(), 1u) << board.dump();
    EXPECT_EQ(board["top"][0]["score"], score);
    EXPECT_EQ(board["top"][0]["you"], true);

    // The boards screen shows it as the player's own line, ranked first, and offers the day's
    // challenge.
    int dailyAsked = 0;
    boards->startDaily = [&dailyAsked] { ++dailyAsked; };
    boards->ShowLeaderboard();
    s.Frame();
    BoardsOverlay* overlay = BoardsOverlay::Find(s.engine());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->notice(), GameCenterManager::kReadingText);
    ASSERT_TRUE(FramesUntil(s, [&] { return overlay->notice().empty(); }));
    ASSERT_EQ(overlay->sections().size(), 2u);
    const auto& global = overlay->sections()[0];
    EXPECT_EQ(global.playerRank, 1);
    ASSERT_EQ(global.lines.size(), 1u);
    EXPECT_TRUE(global.lines[0].own);
    EXPECT_EQ(global.lines[0].value, score);
    EXPECT_TRUE(overlay->sections()[1].lines.empty()); // no daily run yet
    s.Frame();
    KeepPictures(s.engine(), "global");
    s.engine().input.pointerDown = true;
    s.engine().input.pointerPos = {0.5f, 4.6f / 19.2f}; // the daily challenge's line
    s.Frame();
    s.Frame();
    EXPECT_EQ(BoardsOverlay::Find(s.engine()), nullptr);
    EXPECT_EQ(dailyAsked, 1);
    s.Shutdown();
}

// The page names its server in its address (?scores=URL), which it hands the game as
// --scores-server: that one is used, not the one the remote settings name.
TEST_F(GameScores, AServerNamedAtTheStartIsUsedInsteadOfTheRemoteSetting) {
    RealServer server;
    const std::string url = server.Url();
    const char* argv[] = {"tumbolunex", "--scores-server", url.c_str()};
    std::string error;
    const auto parsed = app::ParseOptions(3, argv, error);
    ASSERT_TRUE(parsed) << error;
    app::Options o = OptionsFor("http://127.0.0.1:1"); // nothing listens there
    o.scoresServer = parsed->scoresServer;
    app::Session s;
    ASSERT_EQ(s.Setup(o), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Server(), url);
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    EXPECT_EQ(server.Get("/v1/boards/endless")["top"][0]["score"], score);
    s.Shutdown();
}

TEST_F(GameScores, ARunPlayedWhileTheServerIsAwayWaitsInTheStoreAndIsSentNextTime) {
    int score = 0;
    {
        // Nothing listens on port 1.
        app::Session s;
        ASSERT_EQ(s.Setup(OptionsFor("http://127.0.0.1:1")), 0);
        for (int i = 0; i < 3; ++i) s.Frame();
        score = PlayOneRun(s);
        ASSERT_GT(score, 0);
        ScoresLink* link = s.scene().boards->scores();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Queued(), 1u);
        // The boards say plainly that these are the local ones.
        s.scene().boards->ShowLeaderboard();
        BoardsOverlay* overlay = BoardsOverlay::Find(s.engine());
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(FramesUntil(s, [&] { return overlay->notice() == GameCenterManager::kServerAwayText; }));
        EXPECT_FALSE(overlay->sections().empty());
        EXPECT_TRUE(overlay->sections()[0].lines.empty());
        s.Frame();
        KeepPictures(s.engine(), "away");
        s.Shutdown();
    }
    RealServer server;
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server.Url())), 0);
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->Queued(), 1u) << "the queue is kept in the store";
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    EXPECT_EQ(server.Get("/v1/boards/endless")["top"][0]["score"], score);
    s.Shutdown();
}

TEST_F(GameScores, TheDailyChallengeIsTheDaysCourseAndGoesToTheDailyBoard) {
    RealServer server;
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server.Url())), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    GameCenterManager* boards = s.scene().boards;
    boards->BeginDaily();
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    const std::string today = UtcDayOf(std::time(nullptr));
    EXPECT_EQ(s.scene().gm->runSeed(), DailySeed(today));
    ScoresLink* link = boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    EXPECT_EQ(server.Get("/v1/boards/daily")["top"][0]["score"], score);
    EXPECT_TRUE(server.Get("/v1/boards/endless")["top"].empty());
    s.Shutdown();
}

TEST_F(GameScores, WithoutAServerNothingChanges) {
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor("")), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    EXPECT_EQ(s.scene().boards->scores(), nullptr);
    EXPECT_EQ(s.scene().boards->TakeCourseSeed(), std::nullopt);
    PlayOneRun(s);
    EXPECT_FALSE(s.engine().prefs().HasKey(ScoresLink::kKeyPref));
    EXPECT_FALSE(s.engine().prefs().HasKey(ScoresLink::kQueuePref));
    s.Shutdown();
}

} // namespace
