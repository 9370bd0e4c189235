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
#include "replay/Replay.h"
#include "replay/Verify.h"
#include "server/support/FakeReplay.h"
#include "server/support/Players.h"
#include "server/support/TestDb.h"
#include "services/GameCenterManager.h"
#include "server/support/Served.h"
#include "services/ScoresLink.h"
#include "ui/BoardsOverlay.h"

namespace {

using namespace scores;
using nlohmann::json;

class RealServer : public scores_test::Served {
public:
    // Workers is static because it runs to build the base's argument, before this object's own
    // part exists.
    RealServer() : Served({}, {}, std::make_unique<WorkerPool>(Workers())) {}
    json Get(const std::string& path) const { return Board(path); }

private:
    static WorkerOptions Workers() {
        WorkerOptions o;
        o.binary = TL_SCORES_SERVER;
        // CPU time is capped at 20 seconds and wall time at 60, so a worker held up by a busy
        // machine is not stopped for its waiting. FramesUntil gives up after 30 seconds by
        // default, so a verification slower than that fails the waiting test before the wall limit
        // is reached.
        o.args = {"worker", "--cpu-seconds", "20"};
        o.workers = 1;
        o.wall = std::chrono::seconds(60);
        return o;
    }
};

// A server of this tree whose verifier believes what a game replay's header says of its course
// (and the tests' made-up replays what they claim), so that it keeps runs the game cannot play:
// one of another simulation version, one that is no replay of the game at all.
class TrustingServer : public scores_test::Served {
public:
    TrustingServer() : Served({}, {}, std::make_unique<Trusting>()) {}
    // Registers `p` and submits `replay` as its run 1 with `score`; the reply's status.
    int Submit(const scores_test::TestPlayer& p, const std::string& replay, int64_t score) {
        // The three requests depend on each other: the registration answers the challenge just
        // fetched, and the run needs a registered key. A failed earlier step gives 0, which is no
        // HTTP status, so a caller that expects 200 also learns that the registration went
        // through.
        httplib::Client c = Client();
        auto ch = c.Get("/v1/challenge");
        if (!ch || ch->status != 200) return 0;
        auto reg = c.Post("/v1/register", p.RegisterBody(json::parse(ch->body)["challenge"]), "application/json");
        if (!reg || reg->status != 200) return 0;
        auto run = c.Post("/v1/runs", p.RunBody(replay, score, 1), "application/json");
        return run ? run->status : 0;
    }

private:
    struct Trusting final : scores::Verifier {
        Verdict Verify(const std::string& bytes) override {
            const replay::ParseResult parsed = replay::Parse(bytes);
            // Bytes that do not parse as a game replay are taken to be the tests' JSON format,
            // which FakeVerdict reads by itself.
            if (!parsed.replay) return scores_test::FakeVerdict(bytes);
            // A replay that parses is restated in the tests' JSON with the seed from its header
            // and a fixed score of 40. The test has to submit 40 as well, or claim and verdict
            // would differ. The replay's simulation version is not looked at, which is how a run
            // of another version gets onto the board.
            Verdict v = scores_test::FakeVerdict(json{{"score", 40}, {"seed", parsed.replay->seed}}.dump());
            // The restated JSON holds only score and seed, so two different replays of one seed
            // would look alike; the hash is therefore taken over the bytes that were really
            // submitted.
            v.inputsHash = Sha256Hex(bytes);
            return v;
        }
        SimulationInfo Simulation() const override { return {scores_test::kFakeSimulation, ""}; }
    };
};

class GameScores : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = ::testing::TempDir() + "tl-game-scores-XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer,
        // and `dir` holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Each call within a test gives the same data folder and the same store key of 64 hex digits.
    // A second session can thus open what the first one saved; with another key the encrypted
    // store would not be readable.
    app::Options OptionsFor(const std::string& server) {
        app::Options o;
        o.headless = true;
        o.seed = 21;
        o.dataDir = dir + "/data";
        o.echoLog = false;
        o.prefsKeyHex = std::string(64, 'c');
        // An empty address leaves the remote settings unset, which is how a test plays without a
        // score server.
        if (!server.empty()) {
            o.remoteSettings = dir + "/remote.json";
            // The stream is a temporary: it is closed at the end of this statement, so the whole
            // file is on disk before a session reads it.
            std::ofstream(o.remoteSettings) << json{{"ScoresServer", server}}.dump();
        }
        return o;
    }
};

// Frames until `done` holds; the server's replies need real time to arrive.
template <class F>
bool FramesUntil(app::Session& s, F done, int seconds = 30) {
    // The limit is in real time, not in frames. With the 2 ms sleep at most about 500 frames run
    // in a second, so game time can run well ahead of the clock while a reply is awaited. The
    // condition is tested before the first frame: if it already holds, no frame is run at all.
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
    // One portrait and one landscape size; the name \"global\" gives global-390x844.png and
    // global-1920x1080.png.
    for (auto [w, h] : {std::pair{390, 844}, std::pair{1920, 1080}}) {
        std::string error;
        const std::string file = std::string(dir) + "/" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        EXPECT_TRUE(app::WriteScreenshot(e, file, w, h, error)) << error;
    }
}

// Plays one endless run to its end; its score.
int PlayOneRun(app::Session& s) {
    // The score is taken from the recorded replay, the same thing that is offered to the server,
    // and not from the scene. It stays empty until a run has been recorded, which also ends the
    // loop below.
    std::optional<int> score;
    s.onRunRecorded = [&score](const replay::Recorded& r) { score = r.score; };
    s.scene().gm->StartPongMode();
    // No input is given, so the run has to end by itself. The limit is 3600 frames, one minute at
    // 60 frames a second; if nothing was recorded by then the result is -1, which the callers'
    // check for a score above 0 catches.
    for (int i = 0; i < 60 * 60 && !score; ++i) s.Frame();
    return score.value_or(-1);
}

TEST_F(GameScores, AnEndlessBestIsVerifiedAndRankedAndTheBoardsShowIt) {
    // Declared before the session and so destroyed after it: the server is still there while the
    // session goes away.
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
    // The first run has number 1. The expected seed is worked out with the server's own function
    // from the public key, since the server must reach the same number to accept the course as
    // this player's.
    EXPECT_EQ(s.scene().gm->runSeed(), EndlessSeed(link->PublicKey(), 1));
    // An empty queue alone does not prove success, because a refused run is dropped from it too.
    // The board read next shows that the run was accepted.
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    // The key in the query says who is asking; the reply can then mark that player's line with
    // \"you\".
    const json board = server.Get("/v1/boards/endless?key=" + ToHex(link->PublicKey()));
    ASSERT_EQ(board["top"].size(), 1u) << board.dump();
    EXPECT_EQ(board["top"][0]["score"], score);
    EXPECT_EQ(board["top"][0]["you"], true);

    // The boards screen shows it as the player's own line, ranked first, and offers the day's
    // challenge.
    int dailyAsked = 0;
    // A counter takes the place of the real start, so the tap further down can be observed without
    // a run beginning.
    boards->startDaily = [&dailyAsked] { ++dailyAsked; };
    boards->ShowLeaderboard();
    s.Frame();
    BoardsOverlay* overlay = BoardsOverlay::Find(s.engine());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->notice(), GameCenterManager::kReadingText);
    // The notice becomes empty only when the server's boards are shown. If the server could not be
    // reached it would hold another text, and this wait would run out.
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
    // The height is a fraction from the bottom: 4.6 / 19.2 is about 0.24, which is 4.6 - 9.6 = -5
    // in world units from the middle of the view.
    s.engine().input.pointerPos = {0.5f, 4.6f / 19.2f}; // the daily challenge's line
    s.Frame();
    s.Frame();
    EXPECT_EQ(BoardsOverlay::Find(s.engine()), nullptr);
    EXPECT_EQ(dailyAsked, 1);
    s.Shutdown();
}

// Opens the boards and waits for the server's; the overlay, or null when they did not come.
BoardsOverlay* OpenGlobalBoards(app::Session& s) {
    s.scene().boards->ShowLeaderboard();
    s.Frame();
    BoardsOverlay* overlay = BoardsOverlay::Find(s.engine());
    // Waiting for an empty notice rather than for any lines tells the server's boards from the
    // local ones, which are shown with a notice. The pointer belongs to the scene and is good only
    // while the overlay stays open.
    if (!overlay || !FramesUntil(s, [&] { return overlay->notice().empty(); })) return nullptr;
    return overlay;
}

// Taps the middle of the width at `y`, a fraction of the height from the bottom, and runs the one
// frame that handles it, so callers can check the effect at once. Positions from watchableLines
// are already such fractions; those in world units, such as kRenameY, go through ScreenY first.
void TapAt(app::Session& s, float y) {
    s.engine().input.pointerDown = true;
    s.engine().input.pointerPos = {0.5f, y};
    s.Frame();
}

// Where a line of the overlay is, 0..1 from the bottom (world units from the middle of a 19.2 high view).
float ScreenY(float y) { return (y + 9.6f) / 19.2f; }

TEST_F(GameScores, ABoardLinesRunIsFetchedAndPlaysInASessionOfItsOwn) {
    // Held by pointer so that the server can be stopped in the middle of the test while the
    // session goes on.
    auto server = std::make_unique<RealServer>();
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server->Url())), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Registered(); }));
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));

    BoardsOverlay* overlay = OpenGlobalBoards(s);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->watchableLines().size(), 1u) << "the one line on the global board";
    // Each watchable line pairs the height to tap with the run's id, which must be the one the
    // server's board names.
    EXPECT_EQ(overlay->watchableLines()[0].second, server->Get("/v1/boards/endless")["top"][0]["run"]);
    TapAt(s, overlay->watchableLines()[0].first);
    ASSERT_EQ(BoardsOverlay::Find(s.engine()), overlay) << "the boards stay while the run is fetched";
    EXPECT_EQ(overlay->notice(), GameCenterManager::kFetchingText);
    std::optional<app::Session::WatchRequest> asked;
    // The request is stored in the same expression that tests for it, so it does not have to be
    // taken a second time after the wait.
    ASSERT_TRUE(FramesUntil(s, [&] { return (asked = s.TakeWatchRequest()).has_value(); }));
    ASSERT_TRUE(asked->bytes.has_value());
    EXPECT_EQ(BoardsOverlay::Find(s.engine()), nullptr) << "the boards close for the run";

    // Played as the window plays it: a session of its own, on its bytes.
    {
        app::Options o;
        o.headless = true;
        o.echoLog = false;
        // The replay is handed over as bytes in memory, with no data folder or server set, so the
        // outcome rests on the fetched run alone.
        o.replayBytes = asked->bytes;
        app::Session watch;
        ASSERT_EQ(watch.Setup(o), 0);
        // No reply is awaited here, so a count of frames is limit enough: 7200, twice what
        // PlayOneRun allows for the run itself.
        for (int i = 0; i < 60 * 120 && !watch.ReplayDone(); ++i) watch.Frame();
        ASSERT_NE(watch.player(), nullptr);
        EXPECT_TRUE(watch.player()->ended());
        // The same inputs on the same course must give the same score; the server's verification
        // rests on this too.
        EXPECT_EQ(watch.player()->score(), score);
        watch.Shutdown();
    }

    // The server goes away after the boards were read: the tap says so, and nothing plays.
    overlay = OpenGlobalBoards(s);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->watchableLines().size(), 1u);
    // The line's place is read while the boards are complete. The server is stopped only then, so
    // the tap still meets a line on screen and just the fetching of its run can fail.
    const float line = overlay->watchableLines()[0].first;
    server.reset();
    TapAt(s, line);
    ASSERT_TRUE(FramesUntil(s, [&] { return overlay->notice() == GameCenterManager::kFetchAwayText; }));
    EXPECT_FALSE(s.TakeWatchRequest().has_value());
    // After a failed fetch the boards stay open to show the notice, unlike after a successful one,
    // where they close for the run.
    EXPECT_EQ(BoardsOverlay::Find(s.engine()), overlay);
    s.Frame();
    KeepPictures(s.engine(), "run-not-fetched");
    s.Shutdown();
}

TEST_F(GameScores, ABoardRunTheGameCannotPlayIsRefusedOnScreen) {
    replay::Replay other;
    // One above the version this game plays: the replay can still be read, but not played.
    other.simulationVersion = replay::kSimulationVersion + 1;
    other.steps = 600;
    struct Case {
        const char* name;
        // A function rather than ready bytes, because the seed inside depends on the key of a
        // player who is made anew for each case.
        std::function<std::string(const scores_test::TestPlayer&)> replay;
        const char* told;
    };
    const Case cases[] = {
        {"another simulation version",
         [&](const scores_test::TestPlayer& p) {
             replay::Replay r = other;
             // The seed is that of the player's run 1, the number Submit sends. With a seed of
             // another course the server would refuse the run, and there would be no line to tap.
             r.seed = EndlessSeed(p.Key(), 1);
             return replay::Serialize(r);
         },
         app::Session::kRunOtherVersionText},
        {"not a replay of the game",
         [](const scores_test::TestPlayer& p) {
             return json{{"score", 40}, {"seed", EndlessSeed(p.Key(), 1)}}.dump();
         },
         app::Session::kRunUnreadableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case must not find the first one's store, with its key and its registration
        // at a server that is gone.
        std::filesystem::remove_all(dir + "/data");
        TrustingServer server;
        // This `other` is the submitting player and hides the replay of the same name; the first
        // case's lambda was bound to the replay above.
        scores_test::TestPlayer other;
        ASSERT_EQ(server.Submit(other, c.replay(other), 40), 200);
        app::Session s;
        ASSERT_EQ(s.Setup(OptionsFor(server.Url())), 0);
        for (int i = 0; i < 3; ++i) s.Frame();
        BoardsOverlay* overlay = OpenGlobalBoards(s);
        ASSERT_NE(overlay, nullptr);
        ASSERT_EQ(overlay->watchableLines().size(), 1u);
        TapAt(s, overlay->watchableLines()[0].first);
        // The fetch itself succeeds here. It is the session that turns the bytes down, so the
        // expected texts are the session's, shown on the overlay that is still open.
        ASSERT_TRUE(FramesUntil(s, [&] { return overlay->notice() == c.told; })) << overlay->notice();
        EXPECT_FALSE(s.TakeWatchRequest().has_value());
        s.Frame();
        KeepPictures(s.engine(), std::string("cannot-watch-") + (c.told == app::Session::kRunUnreadableText ? "unreadable" : "version"));
        s.Shutdown();
    }
}

TEST_F(GameScores, TheNameIsChangedFromTheBoardsOrTheRefusalIsShown) {
    auto server = std::make_unique<RealServer>();
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server->Url())), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Registered(); }));
    const std::string generated = link->Name();
    ASSERT_EQ(generated.rfind("Lunex-", 0), 0u) << generated;
    // A run has to be on the board first: the new name is later looked for in that run's line.
    ASSERT_GT(PlayOneRun(s), 0);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));

    BoardsOverlay* overlay = OpenGlobalBoards(s);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->playerName(), generated);
    TapAt(s, ScreenY(BoardsOverlay::kRenameY));
    ASSERT_EQ(BoardsOverlay::Find(s.engine()), overlay);
    ASSERT_TRUE(overlay->editing());
    EXPECT_EQ(overlay->draft(), generated);
    EXPECT_TRUE(s.engine().input.wantsText);
    s.Frame();
    KeepPictures(s.engine(), "name-editor");

    // Each try: the draft erased, the name typed, Enter (or SAVE); then the answer.
    struct Case {
        const char* typed;
        bool bySave; // SAVE tapped rather than Enter
        const char* refusal; // null: taken
    };
    // Each refused name breaks one rule only. \"ab\" is one character short of three; \"Bad!Name\"
    // has a fitting length of 8 but a '!'; \"the admin 7\" has 11 allowed characters and fails for
    // its wording. The accepted name comes last, so the generated one can be expected to stand
    // after each refusal.
    const Case cases[] = {
        {"ab", false, "A NAME HAS 3 TO 16 CHARACTERS"},
        {"Bad!Name", true, "A NAME HAS ONLY LETTERS, DIGITS, SPACES, '-', '_' AND '.'"},
        {"the admin 7", false, "THAT NAME IS NOT ALLOWED"},
        {"Ann.B 7", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A name has at most 16 characters, so 20 presses in one frame empty any draft, be it the
        // generated name or the text left from the last refusal. Presses on an empty draft must do
        // no harm.
        for (size_t i = 0; i < 20; ++i) s.engine().input.keysDown.push_back("backspace");
        s.Frame();
        EXPECT_EQ(overlay->draft(), "");
        s.engine().input.text = c.typed;
        s.Frame();
        EXPECT_EQ(overlay->draft(), c.typed);
        // SAVE lies at the height where the boards have the daily challenge's line; with the
        // editor open the tap must go to the editor.
        if (c.bySave) TapAt(s, 4.6f / 19.2f);
        else {
            s.engine().input.keysDown.push_back("return");
            s.Frame();
        }
        // The sending text is already up after the frame that took the tap or the key, so waiting
        // for it to change is the same as waiting for the answer.
        EXPECT_EQ(overlay->editStatus(), BoardsOverlay::kSendingText);
        ASSERT_TRUE(FramesUntil(s, [&] { return overlay->editStatus() != BoardsOverlay::kSendingText; }));
        if (c.refusal) {
            EXPECT_TRUE(overlay->editing());
            EXPECT_EQ(overlay->editStatus(), c.refusal);
            EXPECT_EQ(link->Name(), generated);
            if (c.bySave) {
                s.Frame();
                KeepPictures(s.engine(), "name-refused");
            }
        } else {
            EXPECT_FALSE(overlay->editing());
            EXPECT_FALSE(s.engine().input.wantsText);
            EXPECT_EQ(overlay->playerName(), c.typed);
            EXPECT_EQ(link->Name(), c.typed);
            EXPECT_EQ(server->Get("/v1/boards/endless")["top"][0]["name"], c.typed) << "the board shows it";
            // The name's acceptance and the fresh reading of the boards are separate replies,
            // hence a second wait. The checks for empty come first because sections and lines may
            // be absent while the boards are being read.
            ASSERT_TRUE(FramesUntil(s, [&] {
                return !overlay->sections().empty() && !overlay->sections()[0].lines.empty() &&
                       overlay->sections()[0].lines[0].player == c.typed;
            })) << "the boards are read again: the player's line under the new name";
            s.Frame();
            KeepPictures(s.engine(), "name-taken");
        }
    }
    // The name is also kept in the store, not just in the link and on the screen.
    EXPECT_EQ(s.engine().prefs().GetString(ScoresLink::kNamePref, ""), "Ann.B 7");

    // Escape leaves the editor without sending; with the server away the editor says so.
    TapAt(s, ScreenY(BoardsOverlay::kRenameY));
    ASSERT_TRUE(overlay->editing());
    // Text and Escape arrive in the same frame, and the typed text must be dropped with the draft.
    s.engine().input.text = "Zed";
    s.engine().input.keysDown.push_back("escape");
    s.Frame();
    // A further frame would show whether the same Escape also reached the boards and closed them.
    s.Frame();
    EXPECT_FALSE(overlay->editing());
    EXPECT_EQ(BoardsOverlay::Find(s.engine()), overlay) << "Escape goes back to the boards, not out of them";
    EXPECT_EQ(overlay->playerName(), "Ann.B 7");
    TapAt(s, ScreenY(BoardsOverlay::kRenameY));
    ASSERT_TRUE(overlay->editing());
    // Stopped with the editor already open, so the failure can only come from sending the name.
    server.reset();
    s.engine().input.text = "Zed";
    s.engine().input.keysDown.push_back("return");
    s.Frame();
    ASSERT_TRUE(FramesUntil(s, [&] { return overlay->editStatus() != BoardsOverlay::kSendingText; }));
    EXPECT_EQ(overlay->editStatus(), "THE SCORE SERVER CANNOT BE REACHED");
    EXPECT_EQ(link->Name(), "Ann.B 7");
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
    // Only the server's address is taken from the parsed options; the headless mode, folder and
    // store key stay those of the fixture.
    o.scoresServer = parsed->scoresServer;
    app::Session s;
    ASSERT_EQ(s.Setup(o), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    // The remote settings name a port where nobody answers, so both this address and the score
    // arriving below show which of the two was used.
    EXPECT_EQ(link->Server(), url);
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    EXPECT_EQ(server.Get("/v1/boards/endless")["top"][0]["score"], score);
    s.Shutdown();
}

TEST_F(GameScores, ARunPlayedWhileTheServerIsAwayWaitsInTheStoreAndIsSentNextTime) {
    // Kept outside the block, since the score is compared with the board only after the session
    // that made it has ended.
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
        // The run is queued although the player could not register yet: the key and the course's
        // seed are worked out without the server.
        EXPECT_EQ(link->Queued(), 1u);
        // The boards say plainly that these are the local ones.
        s.scene().boards->ShowLeaderboard();
        BoardsOverlay* overlay = BoardsOverlay::Find(s.engine());
        ASSERT_NE(overlay, nullptr);
        // The local boards are usable all the while; the notice is what tells the player that the
        // server's did not come.
        ASSERT_TRUE(FramesUntil(s, [&] { return overlay->notice() == GameCenterManager::kServerAwayText; }));
        EXPECT_FALSE(overlay->sections().empty());
        EXPECT_TRUE(overlay->sections()[0].lines.empty());
        s.Frame();
        KeepPictures(s.engine(), "away");
        // The first session is shut down before the second one opens the same data folder.
        s.Shutdown();
    }
    RealServer server;
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor(server.Url())), 0);
    ScoresLink* link = s.scene().boards->scores();
    ASSERT_NE(link, nullptr);
    // Checked before a single frame has run, so the entry can only have come from the store and
    // has not been sent yet.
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
    // Has to come before the run starts: PlayOneRun begins an ordinary endless run, and this call
    // is what gives it the day's course and sends its score to the daily board.
    boards->BeginDaily();
    const int score = PlayOneRun(s);
    ASSERT_GT(score, 0);
    const std::string today = UtcDayOf(std::time(nullptr));
    EXPECT_EQ(s.scene().gm->runSeed(), DailySeed(today));
    ScoresLink* link = boards->scores();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(FramesUntil(s, [&] { return link->Queued() == 0; }));
    EXPECT_EQ(server.Get("/v1/boards/daily")["top"][0]["score"], score);
    // A daily run must not count as an endless best as well.
    EXPECT_TRUE(server.Get("/v1/boards/endless")["top"].empty());
    s.Shutdown();
}

TEST_F(GameScores, WithoutAServerNothingChanges) {
    app::Session s;
    ASSERT_EQ(s.Setup(OptionsFor("")), 0);
    for (int i = 0; i < 3; ++i) s.Frame();
    EXPECT_EQ(s.scene().boards->scores(), nullptr);
    // No value means that no course is prescribed, and the game chooses the seed itself.
    EXPECT_EQ(s.scene().boards->TakeCourseSeed(), std::nullopt);
    PlayOneRun(s);
    // Even after a finished run the store holds neither a key nor a queue, so playing without a
    // server leaves no trace of the link.
    EXPECT_FALSE(s.engine().prefs().HasKey(ScoresLink::kKeyPref));
    EXPECT_FALSE(s.engine().prefs().HasKey(ScoresLink::kQueuePref));
    s.Shutdown();
}

} // namespace
