// Leaderboards, analytics and deep links as a player or the services would see them: what
// reaches the boards and their file, what the boards screen shows, the analytics lines, and
// the attribution event sent for a link.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/storage/RemoteSettings.h"
#include "platform/FileAnalytics.h"
#include "platform/LocalBoards.h"
#include "services/AnalyticsActivator.h"
#include "services/GameCenterManager.h"
#include "services/GetDeeplink.h"
#include "support/GameFixture.h"
#include "ui/BoardsOverlay.h"

namespace {

constexpr const char* kScoreId = "CgkIscoreboard0001"; // 18 characters, like the service's ids
constexpr const char* kLevelId = "CgkIlevelboard0002";

// Gives bare file names without the folder, so a caller can test a prefix of the name. The order
// is whatever the directory iterator yields and must not be relied on.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir)) out.push_back(f.path().filename().string());
    return out;
}

// Splits the file at newlines. A file that cannot be opened gives an empty list instead of an
// error, and a last line without a newline still counts.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Sets both board ids in the remote settings before any manager exists. A test then either drives
// a manager from MakeManager or builds LocalBoards objects directly over the same file to play
// another launch or another player.
class BoardsTest : public tltest::EngineFixture {
protected:
    BoardsTest() {
        e.remote().Set(GameCenterManager::kMaxScoreBoardSetting, kScoreId);
        e.remote().Set(GameCenterManager::kMaxLevelBoardSetting, kLevelId);
    }

    // The manager's boards and the LocalBoards objects built by hand share this path, which is
    // what lets a test see one launch's results from the next.
    std::string BoardsPath() const { return dir / platform::LocalBoards::kFileName; }

    // Builds a manager that is ready to report. The object stays inactive while the component gets
    // its boards and the test subscribes, and is switched on last, so whatever activation starts
    // already finds both in place. The player is named Ada in either sign-in state.
    GameCenterManager& MakeManager(bool signedOut = false) {
        platform::LocalBoards::Config config{BoardsPath(), signedOut, "Ada"};
        boards = std::make_shared<platform::LocalBoards>(config, [this](const std::string& l) { log.push_back(l); });
        boards->Load();
        engine::GameObject* go = e.CreateObject("GameCenterManager");
        go->SetActive(false);
        auto* gcm = go->AddComponent<GameCenterManager>();
        gcm->UseBoards(boards);
        gcm->OnReported.Subscribe([this](const std::string& name, int64_t v) { sent.emplace_back(name, v); });
        go->SetActive(true);
        return *gcm;
    }

    // Gives nothing both when the board does not exist and when it exists without an entry for the
    // player, so one comparison with an optional covers a value and its absence.
    std::optional<int64_t> Best(const platform::LocalBoards& b, const std::string& id,
                                const std::string& player = "Ada") {
        if (const platform::Board* board = b.Find(id))
            for (const auto& en : board->entries)
                if (en.player == player) return en.value;
        return std::nullopt;
    }

    // Replaced at each MakeManager call; the fixture keeps a share of its own beside the one
    // handed to the manager.
    std::shared_ptr<platform::LocalBoards> boards;
    // One pair for each OnReported call. The fixture lives through a whole case loop, so a looping
    // test has to clear this itself.
    std::vector<std::pair<std::string, int64_t>> sent;
};

// Runs each row as a launch of its own: report through the manager, then read the file back with a
// second object. SCORE_LEADERBOARD_SCORE and COINS_LEADERBOARD both lead to the score board,
// SCORE_LEADERBOARD to the level board. In "worse then better" the values 12, 5 and 20 leave 20 on
// the score board while all three count as sent: keeping the best is the board's work, not a
// filter in front of it.
TEST_F(BoardsTest, ReportsReachTheBoardOfTheirNameAndABoardKeepsTheBest) {
    struct Case {
        const char* what;
        bool signedOut;
        bool levelIdSet;
        std::vector<std::pair<std::string, int64_t>> reports;
        std::optional<int64_t> scoreBoard; // the player's best kept on each board
        std::optional<int64_t> levelBoard;
        // Reports passed on by the manager, including those too low to change the board. A name
        // without a row, an empty id and a signed-out player each give 0.
        size_t sent;
    };
    const std::vector<Case> cases = {
        {"best score", false, true, {{"SCORE_LEADERBOARD_SCORE", 12}}, 12, std::nullopt, 1},
        {"new best at the run end", false, true, {{"COINS_LEADERBOARD", 30}}, 30, std::nullopt, 1},
        {"reached level", false, true, {{"SCORE_LEADERBOARD", 4}}, std::nullopt, 4, 1},
        {"worse then better",
         false,
         true,
         {{"SCORE_LEADERBOARD_SCORE", 12}, {"COINS_LEADERBOARD", 5}, {"SCORE_LEADERBOARD_SCORE", 20}},
         20,
         std::nullopt,
         3},
        {"worse value kept out", false, true, {{"SCORE_LEADERBOARD", 7}, {"SCORE_LEADERBOARD", 3}}, std::nullopt, 7, 2},
        {"name without a row", false, true, {{"LEVELS_LEADERBOARD", 9}}, std::nullopt, std::nullopt, 0},
        {"row whose id setting is empty", false, false, {{"SCORE_LEADERBOARD", 4}}, std::nullopt, std::nullopt, 0},
        {"signed out",
         true,
         true,
         {{"SCORE_LEADERBOARD_SCORE", 12}, {"COINS_LEADERBOARD", 12}, {"SCORE_LEADERBOARD", 4}},
         std::nullopt,
         std::nullopt,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // MakeManager loads this file, so a best left by the previous case would otherwise beat or
        // mask the values of this one.
        std::filesystem::remove(BoardsPath());
        sent.clear();
        log.clear();
        // Written in both directions, because the remote settings outlast a case: after the row
        // that empties the id, the next one needs it back. It comes before MakeManager so the
        // manager starts with the case's value.
        e.remote().Set(GameCenterManager::kMaxLevelBoardSetting, c.levelIdSet ? kLevelId : "");
        GameCenterManager& gcm = MakeManager(c.signedOut);
        EXPECT_EQ(gcm.IsAuthenticated(), !c.signedOut);
        EXPECT_EQ(gcm._serviceAvailable, !c.signedOut);
        EXPECT_TRUE(
            Logged(c.signedOut ? "[GameCenterManager] available: False" : "[GameCenterManager] available: True"));
        for (const auto& [name, v] : c.reports) gcm.ReportScore(name, v);
        EXPECT_EQ(sent.size(), c.sent);
        // The log line has to appear exactly when something was sent, so a dropped report must not
        // claim to have been made.
        EXPECT_EQ(Logged("GCM: Reporting to LB with ID: "), c.sent > 0);
        // What a later launch finds on disk.
        platform::LocalBoards later({BoardsPath(), false, "Ada"});
        later.Load();
        // The two boards are compared separately, so a value landing on the wrong one fails twice:
        // once for being there and once for being missing.
        EXPECT_EQ(Best(later, kScoreId), c.scoreBoard);
        EXPECT_EQ(Best(later, kLevelId), c.levelBoard);
        // The manager is removed and a frame is run before the next case makes its own, so two
        // managers are not at work side by side.
        e.Destroy(&gcm.gameObject());
        Frames(1);
    }
}

// A report made while signed out is dropped for good, not queued in memory or in the file. If the
// 50 had been stored anywhere in the shared file, the second object would show a score board after
// loading and signing in.
TEST_F(BoardsTest, ReportsMadeWhileSignedOutAreNotSentAfterALaterSignIn) {
    GameCenterManager& gcm = MakeManager(true);
    gcm.ReportScore("SCORE_LEADERBOARD_SCORE", 50);
    // The player signs in later (a second service object with the same file).
    platform::LocalBoards::Config in{BoardsPath(), false, "Ada"};
    auto signedIn = std::make_shared<platform::LocalBoards>(in);
    signedIn->Load();
    // Loading comes before signing in, as in MakeManager. The callback may be empty; the outcome
    // is read from IsSignedIn on the next line.
    signedIn->Authenticate({});
    EXPECT_TRUE(signedIn->IsSignedIn());
    EXPECT_EQ(signedIn->Find(kScoreId), nullptr);
    EXPECT_TRUE(sent.empty());
    // The configuration names Ada even here, so a signed-out manager must hold the name back
    // instead of passing the configured one on.
    EXPECT_FALSE(gcm.Username().has_value());
}

// Three objects in turn stand for three launches over one file: Ada leaves 40 and level 3, Bo adds
// 55, and Ada's next launch must find both scores and her level.
TEST_F(BoardsTest, BoardsFileKeepsEveryPlayersBestAcrossLaunches) {
    {
        platform::LocalBoards a({BoardsPath(), false, "Ada"});
        a.Authenticate({});
        bool ok = false;
        // The flag is checked on the very next line, so the callback has to run before ReportScore
        // returns.
        a.ReportScore(kScoreId, 40, [&](bool r) { ok = r; });
        EXPECT_TRUE(ok);
        a.ReportScore(kLevelId, 3, {});
    }
    {
        platform::LocalBoards b({BoardsPath(), false, "Bo"});
        // Bo loads before he reports, so that Ada's entries are already in memory when his score
        // is added and the boards are saved.
        ASSERT_TRUE(b.Load());
        b.Authenticate({});
        b.ReportScore(kScoreId, 55, {});
    }
    platform::LocalBoards c({BoardsPath(), false, "Ada"});
    ASSERT_TRUE(c.Load());
    ASSERT_NE(c.Find(kScoreId), nullptr);
    // A reference into the boards of c, valid here because nothing changes c any more.
    const auto& entries = c.Find(kScoreId)->entries;
    // An assertion and not an expectation, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].player, "Bo"); // best first
    EXPECT_EQ(entries[0].value, 55);
    EXPECT_EQ(entries[1].value, 40);
    EXPECT_EQ(Best(c, kLevelId), 3);
}

// Covers text that does not parse, a version other than 1, a value of the wrong type, a missing id
// and a wrong outermost type. Each must make Load fail as a whole, leaving no half-read boards
// behind, and must not stop later reports from being saved.
TEST_F(BoardsTest, BrokenBoardsFileIsKeptAsideAndTheBoardsStartEmpty) {
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"not JSON", "{\"version\": 1, \"boards\": ["},
        {"another version", R"({"version": 2, "boards": []})"},
        {"a value that is text",
         R"({"version": 1, "boards": [{"id": "x", "entries": [{"player": "Ada", "value": "9"}]}]})"},
        {"a board without id", R"({"version": 1, "boards": [{"entries": []}]})"},
        {"an array", "[]"},
    };
    for (const auto& [what, text] : broken) {
        SCOPED_TRACE(what);
        // The whole folder is emptied, not just the boards file: a file put aside by an earlier
        // case would otherwise satisfy the keptAside check of this one.
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Load reads it.
        std::ofstream(BoardsPath()) << text;
        log.clear();
        platform::LocalBoards b({BoardsPath(), false, "Ada"}, [this](const std::string& l) { log.push_back(l); });
        EXPECT_FALSE(b.Load());
        EXPECT_TRUE(b.boards().empty());
        EXPECT_TRUE(Logged(BoardsPath())) << "the log names the file";
        // The old file is still there under another name, and new reports go to a fresh file.
        b.Authenticate({});
        b.ReportScore(kScoreId, 8, {});
        bool keptAside = false;
        // Matches only the start of the name; what follows "bad-" is left open.
        for (const auto& f : FilesIn(dir.path)) keptAside = keptAside || f.rfind("boards.json.bad-", 0) == 0;
        EXPECT_TRUE(keptAside);
        // A third object proves that the report created a sound file under the original name: Load
        // succeeds and the 8 is in it.
        platform::LocalBoards again({BoardsPath(), false, "Ada"});
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(Best(again, kScoreId), 8);
    }
}

// Goes through a signed-out manager first, where no overlay may appear, then a signed-in one whose
// overlay has to show the values just reported.
TEST_F(BoardsTest, ShowLeaderboardOpensTheBoardsOnlyWhenSignedIn) {
    {
        GameCenterManager& out = MakeManager(true);
        out.ShowLeaderboard();
        EXPECT_EQ(BoardsOverlay::Find(e), nullptr);
        // The signed-out manager is taken away before the second one is made, so the overlay found
        // later can only come from the signed-in one.
        e.Destroy(&out.gameObject());
        Frames(1);
    }
    GameCenterManager& gcm = MakeManager(false);
    gcm.ReportScore("SCORE_LEADERBOARD_SCORE", 21);
    gcm.ReportScore("SCORE_LEADERBOARD", 6);
    gcm.ShowLeaderboard();
    BoardsOverlay* overlay = BoardsOverlay::Find(e);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->playerName(), "Ada");
    // Two boards: both score names share one.
    ASSERT_EQ(overlay->sections().size(), 2u);
    // The order of the sections is part of the check: score board first, level board second.
    EXPECT_EQ(overlay->sections()[0].boardId, kScoreId);
    ASSERT_EQ(overlay->sections()[0].entries.size(), 1u);
    EXPECT_EQ(overlay->sections()[0].entries[0].value, 21);
    EXPECT_EQ(overlay->sections()[1].entries[0].value, 6);
    gcm.ShowLeaderboard(); // a second press does not stack another
    EXPECT_EQ(e.FindObjectsOfType<BoardsOverlay>().size(), 1u);
}

// The press that opens the overlay and the press that closes it look the same in the input state;
// what separates them is the frame. Both ways of closing go through the same steps.
TEST_F(BoardsTest, BoardsOverlayClosesOnALaterTapOrTheBackKey) {
    for (const char* how : {"tap", "escape"}) {
        SCOPED_TRACE(how);
        // Only fills in the input state. It takes effect in the next Step and lasts until
        // ClearFrame, so each press below is followed by exactly one Step and one clear.
        auto press = [&] {
            if (std::string(how) == "tap") e.input.pointerDown = true;
            else e.input.keysDown.push_back("escape");
        };
        // Opened inside a frame by the same press: that press does not close it.
        BoardsOverlay* overlay = nullptr;
        press();
        auto opener = e.CreateObject("Opener");
        // Opens the overlay from inside a frame, while the press is still set. The pointer is not
        // reset when the overlay closes, so the opener does not open another one in the closing
        // frame; from then on the test asks Find and does not follow the pointer.
        struct OpenOnUpdate : engine::Component {
            BoardsOverlay** out;
            explicit OpenOnUpdate(BoardsOverlay** o)
                : out(o) {}
            void Update() override {
                if (!*out) *out = BoardsOverlay::Open(engine(), "Ada", {});
            }
        };
        opener->AddComponent<OpenOnUpdate>(&overlay);
        e.Step(1.0f / 60);
        // Ends the opening press, so the three frames that follow run without input and show that
        // the overlay stays up by itself.
        e.input.ClearFrame();
        ASSERT_NE(overlay, nullptr);
        Frames(3);
        ASSERT_NE(BoardsOverlay::Find(e), nullptr);
        press();
        e.Step(1.0f / 60);
        // Drops the closing press, which would otherwise reach the next frame and the next round
        // of the loop.
        e.input.ClearFrame();
        EXPECT_EQ(BoardsOverlay::Find(e), nullptr);
        e.Destroy(opener);
        Frames(1);
    }
}

class AnalyticsTest : public tltest::EngineFixture {};

// The "FirstStart" preference decides: with no value stored the launch is the first, with false
// stored it is a later one. Only the later launch may mark its first activation as an update.
TEST_F(AnalyticsTest, FirstActivationCountsAsUpdateOnlyAfterTheFirstLaunch) {
    const std::string key = "6f1c2b3a-9d8e-4f70-a1b2-c3d4e5f60718";
    e.remote().Set(AnalyticsActivator::kApiKeySetting, key);
    for (bool ranBefore : {false, true}) {
        SCOPED_TRACE(ranBefore ? "later launch" : "first launch");
        // Removes what the previous round stored, so the first-launch round really starts without
        // the preference.
        e.prefs().DeleteAll();
        if (ranBefore) e.prefs().SetBool("FirstStart", false);
        EXPECT_EQ(AnalyticsActivator::IsFirstLaunch(), !ranBefore);
        platform::FileAnalytics sdk("");
        AnalyticsActivator::Activate(e, sdk);
        EXPECT_TRUE(sdk.activated());
        EXPECT_EQ(sdk.firstActivationAsUpdate(), ranBefore);
        EXPECT_TRUE(Logged("Activating the analytics SDK"));
    }
    // The log is not cleared between the rounds, so this one check covers both activations.
    EXPECT_FALSE(Logged(key)) << "the API key never reaches the log";
}

// Two sinks in turn write to one path, three events and then one, and the file must hold four
// separately parsable lines. The clocks are fixed so that the "t" values can be compared exactly.
TEST_F(AnalyticsTest, EventsAreAppendedAsOneJsonLineEach) {
    const std::string path = dir / platform::FileAnalytics::kFileName;
    std::vector<std::pair<std::string, nlohmann::json>> seen;
    {
        platform::FileAnalytics sdk(path, {}, [] { return std::time_t{1700000000}; });
        sdk.OnTracked.Subscribe([&](const std::string& n, const nlohmann::json& p) { seen.emplace_back(n, p); });
        // The parameter holds a newline followed by something that looks like a record. Unless the
        // newline is escaped it would become a line of its own and the count below would be 4, not
        // 3.
        sdk.Track("abc123", {{"deeplinkurl", "tumbolunex://open?a=1\n{\"fake\":1}"}});
        // Null parameters are turned into an empty object, both in the file and for the
        // subscribers, so readers need not handle null.
        sdk.Track("level_up", nullptr);
        // The byte 0xff is not valid UTF-8, and nlohmann::json throws on such text when dumping
        // with its default settings. The event must be written all the same.
        sdk.Track("odd", {{"text", std::string("bad \xff byte")}});
        // Flushed at once: a reader sees the lines before the writer goes away.
        EXPECT_EQ(Lines(path).size(), 3u);
    }
    platform::FileAnalytics later(path, {}, [] { return std::time_t{1700000005}; });
    later.Track("second_launch", nlohmann::json::object());

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 4u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["t"], 1700000000);
    EXPECT_EQ(first["name"], "abc123");
    EXPECT_EQ(first["params"]["deeplinkurl"], "tumbolunex://open?a=1\n{\"fake\":1}");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["params"], nlohmann::json::object());
    // Asks only for text and leaves open what takes the place of the invalid byte.
    EXPECT_TRUE(nlohmann::json::parse(lines[2])["params"]["text"].is_string());
    EXPECT_EQ(nlohmann::json::parse(lines[3])["t"], 1700000005);
    ASSERT_EQ(seen.size(), 3u); // once per event of the observed sink
    EXPECT_EQ(seen[0].first, "abc123");
    EXPECT_EQ(seen[1].second, nlohmann::json::object());
}

// The events file is the game's own: a link planted in its place is never followed (the file it
// points to, outside the folder, stays as it was), nor is anything but a plain file written to.
TEST_F(AnalyticsTest, TheEventsFileIsNeverALinkNorAnythingButAPlainFile) {
    const std::string path = dir / platform::FileAnalytics::kFileName;
    const std::string outside = dir / "outside.txt";
    std::ofstream(outside) << "keep\n";
    // Each row puts something other than a plain file at the path. A FIFO without a reader blocks
    // an ordinary open for writing, so that row also shows that Track returns at all.
    const struct {
        const char* what;
        // Runs only after the path has been cleared. An ASSERT inside it leaves just the lambda,
        // not the test.
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"a link to a file outside", [&] { ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0); }, "symbolic link"},
        {"a dangling link", [&] { ASSERT_EQ(::symlink((dir / "nowhere").c_str(), path.c_str()), 0); }, "symbolic link"},
        {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "cannot be opened"},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself and not its target, so outside.txt survives from case to case; it
        // also removes the folder of the last case.
        std::filesystem::remove_all(path);
        c.plant();
        std::vector<std::string> said;
        platform::FileAnalytics sdk(path, [&said](const std::string& l) { said.push_back(l); });
        sdk.Track("level_up", nullptr);
        // One refused event gives exactly one message, and the next line needs that element to
        // exist.
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        EXPECT_EQ(Lines(outside), std::vector<std::string>{"keep"});
        // Opening a dangling link with permission to create would make its target, so the target's
        // absence shows that the link was not followed.
        EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    }
    // A plain file, new or there already, is appended to and is the owner's alone.
    std::filesystem::remove_all(path);
    {
        platform::FileAnalytics sdk(path);
        sdk.Track("one", nullptr);
    }
    // The second sink meets a file that already exists and must add to it: "one" and "two" make
    // two lines.
    platform::FileAnalytics again(path);
    again.Track("two", nullptr);
    EXPECT_EQ(Lines(path).size(), 2u);
    // The mask keeps the nine permission bits and drops special ones such as setuid; what remains
    // must be exactly 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Records what the attribution SDK is asked to track.
struct RecordingAnalytics : platform::Analytics {
    std::vector<std::pair<std::string, nlohmann::json>> events;
    void Track(const std::string& name, const nlohmann::json& params) override { events.emplace_back(name, params); }
};

class DeeplinkTest : public tltest::EngineFixture {
protected:
    // The recording sink is put in before the first frame runs, so the event sent about a second
    // later goes to it.
    GetDeeplink& MakeLinks() {
        auto* d = e.CreateObject("GetDeeplink")->AddComponent<GetDeeplink>();
        d->analytics = &sink;
        return *d;
    }
    RecordingAnalytics sink;
};

TEST_F(DeeplinkTest, LaunchLinkIsSentOnceAboutASecondAfterStart) {
    struct Case {
        const char* what;
        std::string launchLink;
        std::string token;
        std::string expectedURL;
        size_t events;
    };
    const std::vector<Case> cases = {
        {"opened by a link", "tumbolunex://invite?from=ada", "ab12cd", "tumbolunex://invite?from=ada", 1},
        {"opened without a link", "", "ab12cd", "[none]", 0},
        {"no event token set", "tumbolunex://x", "", "tumbolunex://x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.events.clear();
        e.remote().Set(GetDeeplink::kEventTokenSetting, c.token);
        // The launch link is set through a static call and not on the component, so each case sets
        // it, the one without a link included, before the component is made.
        AppLinks::SetLaunchLink(c.launchLink);
        GetDeeplink& d = MakeLinks();
        Frames(30); // half a second
        EXPECT_TRUE(sink.events.empty());
        Frames(40);
        EXPECT_EQ(d.deeplinkURL, c.expectedURL);
        ASSERT_EQ(sink.events.size(), c.events);
        // The cases without an event have no element to look at.
        if (c.events) {
            EXPECT_EQ(sink.events[0].first, c.token);
            EXPECT_EQ(sink.events[0].second, (nlohmann::json{{"deeplinkurl", c.launchLink}}));
        }
        e.Destroy(&d.gameObject());
        Frames(1);
    }
}

// Delivery is immediate: no frame runs between the two calls and the checks. The component keeps
// the latest link, while each link gets its own event.
TEST_F(DeeplinkTest, EveryLinkDeliveredWhileRunningSendsOneMoreEvent) {
    e.remote().Set(GetDeeplink::kEventTokenSetting, "ab12cd");
    GetDeeplink& d = MakeLinks();
    // Passes the moment at which a launch link would be sent, so the events counted below come
    // from the deliveries alone.
    Frames(70);
    EXPECT_EQ(d.deeplinkURL, "[none]");
    AppLinks::Deliver("tumbolunex://a");
    AppLinks::Deliver("tumbolunex://b");
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].second["deeplinkurl"], "tumbolunex://b");
    EXPECT_EQ(d.deeplinkURL, "tumbolunex://b");
    // Once the component is gone a link reaches nobody (and nothing dangles).
    e.Destroy(&d.gameObject());
    Frames(1);
    AppLinks::Deliver("tumbolunex://c");
    EXPECT_EQ(sink.events.size(), 2u);
}

} // namespace
