// The leaderboard wrapper: signs the local player in to the leaderboard service when it is
// created and reports the best endless score and the reached level under the game's names.
//
// Each row of `_leaderboards` maps a name the game reports under to a board id. The ids are
// account settings of the service, so a row names the remote setting that holds its id and
// the id is read at report time (settings fetched after start still count). A report to the
// local boards made while signed out, under a name without a row, or to an empty id is
// dropped; the score server's runs (below) are queued instead. Every report actually sent to
// the local boards is announced on `OnReported`.
//
// With the remote setting `ScoresServer` set (https, or http to this machine) the player's runs
// also go to the score server (services/ScoresLink.h): endless runs are played on the player's
// own course, each new best is queued in the store with its replay and sent when it can be, and
// the boards show the global and daily boards, or the local ones with a word that the server
// cannot be reached. Without it nothing is sent and nothing about the runs changes.
//
// The service is the desktop's local boards (platform/LocalBoards.h); give the component one
// with UseBoards before its object is activated, otherwise it keeps its boards in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "core/StoreServices.h"
#include "engine/Event.h"
#include "ui/BoardsOverlay.h"

namespace platform {
class LocalBoards;
}
class ScoresLink;
struct ScoresBoard;

// One row of the game's leaderboards.
struct Leaderboard {
    std::string name;             // the name by which the game reports
    std::string iosID;            // the board's id on iOS (kept; this build reports to androidID)
    std::string androidID;        // the board's id; the default when androidIDSetting is unset
    std::string androidIDSetting; // remote setting holding the id; empty: androidID as it stands
    std::string title;            // what the boards screen calls the board
};

class GameCenterManager : public QB::QBSingleton<GameCenterManager>, public ScoreReporter {
public:
    static const char* FullTypeName() { return "GameCenterManager"; }
    bool WantsUpdate() const override { return false; }

    // Settings holding the ids of the two boards (18 characters on the service); no id is
    // built in, so a board without its setting receives nothing.
    static constexpr const char* kMaxLevelBoardSetting = "LeaderboardMaxLevelAndroidID";
    static constexpr const char* kMaxScoreBoardSetting = "LeaderboardMaxScoreAndroidID";
    static constexpr const char* kLocalMaxScoreBoard = "TLLOCALBESTSCORE01"; // 18 characters, as the service's ids
    static constexpr const char* kLocalMaxLevelBoard = "TLLOCALMAXLEVEL001";

    // The game's rows: both score names go to the endless score board, the level to the level board.
    static std::vector<Leaderboard> GameLeaderboards();

    std::vector<Leaderboard> _leaderboards = GameLeaderboards(); // scene setting
    bool _serviceAvailable = false;                              // result of the last sign-in attempt

    // The service to use; call before the object is activated (Awake signs in to it).
    void UseBoards(std::shared_ptr<platform::LocalBoards> boards) { _service = std::move(boards); }
    platform::LocalBoards& boards(); // the service in use

    void Awake() override;

    bool IsAuthenticated() const;
    std::optional<std::string> Username() const;
    void InitPlatform();
    void Authenticate(const std::function<void(bool success, const std::string& message)>& done);
    void ReportScore(const std::string& leaderboardName, int64_t score) override;
    // Reports under the first row's name, when there is a row.
    void ReportScore(int64_t score);
    // Opens the boards overlay when signed in; otherwise nothing.
    void ShowLeaderboard();
    // The boards offer the player's own best run when `hasBestRun` says there is one; a tap on
    // the offer calls `watchBestRun` (the game sets both; without them nothing is offered).
    std::function<bool()> hasBestRun;
    std::function<void()> watchBestRun;

    // The board id a name reports to right now; empty when it reports nowhere.
    std::string BoardIdFor(const std::string& leaderboardName) const;

    engine::Event<const std::string&, int64_t> OnReported; // name reported under, score

    // ---- the score server ---------------------------------------------------------------
    static constexpr const char* kScoresServerSetting = "ScoresServer";
    static constexpr const char* kServerAwayText = "SCORE SERVER UNREACHABLE: LOCAL BOARDS";
    static constexpr const char* kReadingText = "READING THE GLOBAL BOARDS...";
    static constexpr const char* kFetchingText = "FETCHING THE RUN...";
    static constexpr const char* kFetchAwayText = "SCORE SERVER UNREACHABLE: RUN NOT FETCHED";
    static constexpr const char* kRunGoneText = "THIS RUN CANNOT BE FETCHED";
    static constexpr const char* kRenameAwayText = "the score server cannot be reached";
    // A board line's run, fetched from the server, is handed to `watchBoardRun` (the game sets
    // it): it answers "" when the run will play, otherwise what to tell the player (a replay that
    // does not read, or one of another simulation version). Unset: board lines are not offered.
    std::function<std::string(const std::string& replayBytes)> watchBoardRun;
    // The server named where the game was started (the command line, the page's ?scores=):
    // used instead of the remote setting when set, under the same address rules.
    std::string scoresServer;
    // The link to the server when one is set and usable (made on first use); null otherwise.
    ScoresLink* scores();
    // The seed the endless run starting now is played on: the day's course after BeginDaily,
    // the player's own with a server, nothing (the game's own draw) without one.
    std::optional<uint64_t> TakeCourseSeed();
    // The next endless run is the daily challenge of the current UTC date.
    void BeginDaily();
    // A run came to its end (its seed, score and replay's bytes): a new best of its board is
    // queued for the server. Endless runs only; the caller leaves level runs out.
    void RunRecorded(uint64_t seed, int64_t score, const std::string& replayBytes);
    // A server board as the boards screen shows it: the top three lines, then the player's own
    // line with the one above and below it, each line once.
    static BoardsOverlay::Section SectionOf(const ScoresBoard& board);
    // The boards offer the daily challenge when set (the start screen sets it); a tap calls it.
    std::function<void()> startDaily;
    // The UTC clock the daily challenge is dated by; replaceable for tests.
    std::function<long long()> utcNow;

    std::weak_ptr<engine::LifeToken> Life() const override { return engine::Component::Life(); }

    void OnDestroy() override;
    GameCenterManager();
    ~GameCenterManager() override;

private:
    std::shared_ptr<platform::LocalBoards> _service;
    std::unique_ptr<ScoresLink> _scores;
    std::string _scoresFor; // the setting's value the link was made for
    int _frameToken = 0;
    bool _frameSubscribed = false;
    // The run going on: its seed and what it is on the server.
    struct Course {
        uint64_t seed = 0;
        uint64_t run = 0;
        std::string day; // set: the daily challenge of that day
    };
    std::optional<Course> _course;
    std::optional<std::string> _dailyNext;
    bool _fetching = false; // a board line's run is on its way
    void WatchLine(int64_t run);
    void ReadGlobalBoards(); // into the open overlay
};
