/*
 * Serves two score stores: the local boards, which take a report at once or drop it, and a score
 * server reached through a ScoresLink. A run's way to the server starts in TakeCourseSeed, which
 * remembers the course it hands out, and ends in RunRecorded, which takes that course back and
 * compares seeds. scores() decides on each call whether there is a usable link, and builds one
 * when the address changes. ShowLeaderboard opens the overlay with local sections and then asks
 * for the global ones; server answers may come after the overlay has closed, so their callbacks
 * look it up again.
 */
#include "services/GameCenterManager.h"

#include "core/Toolbox.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/LocalBoards.h"
#include "services/ScoresLink.h"
#include "ui/BoardsOverlay.h"

#include <ctime>

#include "core/StatePersister.h"
#include "engine/Engine.h"

// Row order matters: the ReportScore without a name uses the front row, and ShowLeaderboard keeps
// the title of the first row for each id. Three rows therefore give two sections while both score
// rows resolve to the same id.
std::vector<Leaderboard> GameCenterManager::GameLeaderboards() {
    // The ids are settings; these defaults name the two boards of the local stand-in, so a
    // player without any settings still keeps scores.
    return {
        {"SCORE_LEADERBOARD_SCORE", "", kLocalMaxScoreBoard, kMaxScoreBoardSetting, "BEST SCORE"},
        {"COINS_LEADERBOARD", "", kLocalMaxScoreBoard, kMaxScoreBoardSetting, "BEST SCORE"},
        {"SCORE_LEADERBOARD", "", kLocalMaxLevelBoard, kMaxLevelBoardSetting, "MAX LEVEL"},
    };
}

platform::LocalBoards& GameCenterManager::boards() {
    // A service given through UseBoards is kept; this default is built only when none was given.
    if (!_service) {
        engine::Engine* e = &engine();
        _service = std::make_shared<platform::LocalBoards>(platform::LocalBoards::ConfigFrom(e->remote(), ""),
                                                           [e](const std::string& line) { e->log.Info(line); });
    }
    return *_service;
}

void GameCenterManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->gameCenterManager = this;
    InitPlatform();
    scores(); // registers early, and sends what waited from the last time
}

// Both are defined here because the header only declares ScoresLink, and the unique_ptr to it
// needs the full type to destroy it.
GameCenterManager::GameCenterManager() = default;
GameCenterManager::~GameCenterManager() = default;

void GameCenterManager::OnDestroy() {
    // The frame handler captures this object, so it must be gone before the object is. The flag
    // tells whether the token was ever filled in.
    if (_frameSubscribed) engine().onFrameBegin.Unsubscribe(_frameToken);
    _frameSubscribed = false;
}

namespace {
void SaveStore() {
    // The store's own save, so that a Change open around it (a run's end) keeps it in its one save.
    if (auto* tb = Toolbox::Instance())
        if (auto* sp = tb->statePersister.Get()) sp->Save();
}
} // namespace

// The address is read again on every call, so a setting that changes after the start takes effect
// at the next call. A pointer returned earlier is valid only until a call finds another address,
// because the old link is then destroyed.
ScoresLink* GameCenterManager::scores() {
    const std::string server =
        scoresServer.empty() ? engine().remote().GetString(kScoresServerSetting, "") : scoresServer;
    // An emptied address with a link already made falls through, so the link is rebuilt for the
    // empty address and the old one is not used further.
    if (server.empty() && !_scores) return nullptr;
    if (!_scores || server != _scoresFor) {
        engine::Engine* e = &engine();
        _scoresFor = server;
        _scores = std::make_unique<ScoresLink>(
            e->prefs(), server,
            [](platform::HttpRequest r, std::function<void(platform::HttpResult)> done) {
                platform::FetchInBackground(std::move(r), std::move(done));
            },
            [e](const std::string& line) { e->log.Info(line); });
        _scores->onStoreChanged = SaveStore;
        if (_scores->Active()) SaveStore(); // a key made now is kept at once
        if (!_frameSubscribed) {
            // One subscription is enough for all links: the handler reads _scores each frame and
            // so follows a replacement.
            _frameToken = engine().onFrameBegin.Subscribe([this] {
                if (_scores) _scores->Pump(engine().time.unscaledTime);
            });
            _frameSubscribed = true;
        }
    }
    // An inactive link stays stored, so it is not rebuilt on each call, but callers see null and
    // act as if no server were set.
    return _scores->Active() ? _scores.get() : nullptr;
}

std::optional<uint64_t> GameCenterManager::TakeCourseSeed() {
    // Forgets a course whose run was never recorded, so that a later run cannot be offered under
    // its number.
    _course.reset();
    // The exchange uses up the daily request: the run after this one is an ordinary one again. The
    // day's seed is returned even without a server; the run number then stays 0.
    if (auto day = std::exchange(_dailyNext, std::nullopt)) {
        ScoresLink* link = scores();
        Course c;
        c.day = *day;
        c.seed = ScoresDailySeed(*day);
        // Only the run number, filled in through the argument, is wanted here; the returned seed
        // is dropped in favour of the day's.
        if (link) link->TakeEndlessSeed(c.run); // a daily run needs a number of its own too
        _course = c;
        return c.seed;
    }
    ScoresLink* link = scores();
    if (!link) return std::nullopt; // without a server the game draws its own seeds, as ever
    Course c;
    c.seed = link->TakeEndlessSeed(c.run);
    _course = c;
    return c.seed;
}

void GameCenterManager::BeginDaily() {
    const long long now = utcNow ? utcNow() : static_cast<long long>(std::time(nullptr));
    // The date is fixed now, not when the run starts: a daily chosen just before midnight UTC and
    // started just after it still belongs to the earlier day.
    _dailyNext = UtcDayOf(now);
}

void GameCenterManager::RunRecorded(uint64_t seed, int64_t score, const std::string& replayBytes) {
    // Taking the course out means a run is offered at most once; a second call for it finds no
    // course and returns.
    const std::optional<Course> course = std::exchange(_course, std::nullopt);
    ScoresLink* link = scores();
    if (!link || !course || course->seed != seed) return; // not a course the server knows as this player's
    if (link->Offer(course->run, course->day, score, replayBytes)) SaveStore();
}

bool GameCenterManager::IsAuthenticated() const { return _service && _service->IsSignedIn(); }

std::optional<std::string> GameCenterManager::Username() const {
    if (!_service) return std::nullopt;
    return _service->UserName();
}

void GameCenterManager::InitPlatform() {
    engine().log.Info("GCM: Init platform");
    // The local boards are the only social platform of this build; making them active is
    // choosing them here.
    boards().SetDebugLog(false);
    Authenticate([this](bool success, const std::string& message) {
        engine().log.Info(std::string("[GameCenterManager] available: ") + (success ? "True" : "False"));
        engine().log.Info("[GameCenterManager] answer: " + message);
        // Written only when the sign-in answers; IsAuthenticated does not read it but asks the
        // service itself.
        _serviceAvailable = success;
    });
}

void GameCenterManager::Authenticate(const std::function<void(bool, const std::string&)>& done) {
    boards().Authenticate(done);
}

// The first row with the name wins. For example, "COINS_LEADERBOARD" without its setting gives
// kLocalMaxScoreBoard, and a name without a row gives an empty id.
std::string GameCenterManager::BoardIdFor(const std::string& leaderboardName) const {
    for (const auto& row : _leaderboards) {
        if (row.name != leaderboardName) continue;
        if (row.androidIDSetting.empty()) return row.androidID;
        return engine().remote().GetString(row.androidIDSetting, row.androidID);
    }
    return {};
}

void GameCenterManager::ReportScore(const std::string& leaderboardName, int64_t score) {
    if (!IsAuthenticated()) return; // lost: nothing is queued for a later sign-in
    const std::string id = BoardIdFor(leaderboardName);
    if (id.empty()) return;
    engine().log.Info("GCM: Reporting to LB with ID: " + id);
    // The result is ignored, so OnReported says that a score was sent, not that the board accepted
    // it.
    boards().ReportScore(id, score, [](bool) {});
    OnReported.Raise(leaderboardName, score);
}

void GameCenterManager::ReportScore(int64_t score) {
    if (!_leaderboards.empty()) ReportScore(_leaderboards.front().name, score);
}

// With top ranks 1 to 5 and around ranks 5 to 9, the player being 7, the lines are 1, 2, 3, 6, 7,
// 8. With the player at 3 and around ranks 1 to 5, they are 1, 2, 3, 4, since 2 and 3 are already
// there.
BoardsOverlay::Section GameCenterManager::SectionOf(const ScoresBoard& b) {
    BoardsOverlay::Section s;
    s.title = b.title;
    s.playerRank = b.rank;
    auto add = [&s](const ScoresLine& l) {
        // Rank and name must both match, so two players sharing a rank both keep their lines.
        for (const auto& have : s.lines)
            if (have.rank == l.rank && have.player == l.name) return;
        s.lines.push_back({l.rank, l.name, l.score, l.you, l.run});
    };
    for (size_t i = 0; i < b.top.size() && i < 3; ++i) add(b.top[i]);
    for (size_t i = 0; i < b.around.size(); ++i) {
        // The index tests keep the neighbour lookups inside the list when the player is first or
        // last. If no line is marked as the player's, nothing is added from here.
        const bool near = (i + 1 < b.around.size() && b.around[i + 1].you) || b.around[i].you ||
                          (i > 0 && b.around[i - 1].you);
        if (near) add(b.around[i]);
    }
    return s;
}

void GameCenterManager::ShowLeaderboard() {
    if (!IsAuthenticated()) return;
    std::vector<BoardsOverlay::Section> sections;
    for (const auto& row : _leaderboards) {
        const std::string id = BoardIdFor(row.name);
        if (id.empty()) continue;
        bool seen = false;
        // Compares ids, not names, because several names may report to one board.
        for (const auto& s : sections) seen = seen || s.boardId == id;
        if (seen) continue;
        const platform::Board* b = boards().Find(id);
        // A board the service does not know still gets its section, with no lines.
        sections.push_back(
            {id, row.title.empty() ? row.name : row.title, b ? b->entries : std::vector<platform::BoardEntry>{}});
    }
    std::function<void()> watch;
    if (hasBestRun && watchBestRun && hasBestRun()) watch = watchBestRun;
    ScoresLink* link = scores();
    // The name on the server comes first, then the local user name, then an empty text.
    const std::string name = link && !link->Name().empty() ? link->Name() : Username().value_or("");
    BoardsOverlay* overlay = BoardsOverlay::Open(engine(), name, std::move(sections), std::move(watch));
    if (!overlay) return;
    if (!link) return; // without a server the boards are as they always were
    if (startDaily) overlay->OfferDaily(startDaily);
    if (watchBoardRun) overlay->OfferWatchLines([this](int64_t run) { WatchLine(run); });
    if (link->Registered()) {
        overlay->OfferRename([this, link](const std::string& wanted) {
            link->Rename(wanted, [this](ScoresLink::Renamed r) {
                BoardsOverlay* open = BoardsOverlay::Find(engine());
                if (!open) return;
                open->Renamed(r.ok, r.ok ? r.name : r.unreachable ? kRenameAwayText : r.why);
                if (r.ok) ReadGlobalBoards(); // the player's lines under the new name
            });
        });
    }
    // The local boards stand meanwhile; the global ones replace them when they come.
    overlay->Show(overlay->sections(), kReadingText);
    // Comes after the reading notice is shown; the other way round, a prompt answer could be
    // covered by that notice.
    ReadGlobalBoards();
}

void GameCenterManager::ReadGlobalBoards() {
    ScoresLink* link = scores();
    if (!link) return;
    const long long now = utcNow ? utcNow() : static_cast<long long>(std::time(nullptr));
    // The callback captures the engine and not this component; SectionOf is static, so it needs no
    // object.
    engine::Engine* e = &engine();
    link->ReadBoards(UtcDayOf(now), [e](std::optional<std::vector<ScoresBoard>> boards) {
        BoardsOverlay* open = BoardsOverlay::Find(*e);
        if (!open) return; // closed meanwhile
        if (!boards) {
            // Passes the overlay its own sections back, so only the notice changes.
            open->Show(open->sections(), kServerAwayText);
            return;
        }
        std::vector<BoardsOverlay::Section> global;
        for (const auto& b : *boards) global.push_back(SectionOf(b));
        open->Show(std::move(global), "");
    });
}

void GameCenterManager::WatchLine(int64_t run) {
    ScoresLink* link = scores();
    BoardsOverlay* open = BoardsOverlay::Find(engine());
    // One fetch at a time: further taps are ignored until the current one has answered.
    if (!link || !open || _fetching) return;
    _fetching = true;
    open->SetNotice(kFetchingText);
    engine::Engine* e = &engine();
    link->FetchRun(run, [this, e](ScoresLink::Fetched f) {
        // Cleared before the early returns below; otherwise closing the overlay during a fetch
        // would block every later one.
        _fetching = false;
        BoardsOverlay* shown = BoardsOverlay::Find(*e);
        if (!shown) return; // closed meanwhile: the player no longer waits for it
        if (!f.replay) {
            shown->SetNotice(f.unreachable ? kFetchAwayText : kRunGoneText);
            return;
        }
        // An empty answer means the run will play, so the overlay closes to make way; any other
        // text becomes the notice and the overlay stays.
        const std::string why = watchBoardRun ? watchBoardRun(*f.replay) : std::string(kRunGoneText);
        if (why.empty()) shown->Close();
        else shown->SetNotice(why);
    });
}
