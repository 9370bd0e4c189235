// The game's side of the score server: the player's key, the courses it gives, and the runs
// waiting to be sent.
//
// The player is an Ed25519 key pair made on first start; its secret half lives only in the
// encrypted preferences store (never in a log, never in the state dump). Registering proves the
// key by signing a challenge the server hands out. An endless run's seed comes from the public
// key and a run counter kept in the store, exactly as the server derives it, so the server can
// tell the run was played on this player's own course; the daily challenge's comes from the UTC
// date. A run worth reporting (a new best) is put in the store's queue in the same save as the
// rest of its run, and sent from there: a report made offline, before registering or while the
// server is away waits in the queue and is tried again later, with a growing pause.
//
// Nothing here blocks: requests go out on the HTTP client's thread, their replies wait in a slot
// that Pump, called on the main thread, reads and applies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Http.h"

namespace engine {
class PrefsStore;
}

// The daily challenge's UTC date, "YYYY-MM-DD", of a time in seconds since the epoch.
std::string UtcDayOf(long long unixSeconds);

// The seeds the server checks runs against (the same derivations as the server's).
uint64_t ScoresEndlessSeed(const std::string& publicKey, uint64_t runCounter);
uint64_t ScoresDailySeed(const std::string& utcDay);

// One line of a board as the server gives it.
struct ScoresLine {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    bool you = false;     // the player's own line
    bool flagged = false; // inputs no hand makes
    int64_t run = 0;      // the server's id of the run, whose replay can be fetched (0: none given)
};

// One board as read from the server: the top lines and the lines around the player.
struct ScoresBoard {
    std::string title;
    std::vector<ScoresLine> top;
    std::vector<ScoresLine> around; // empty when the player is not on it
    std::optional<int64_t> rank;    // the player's rank, when on the board
};

class ScoresLink {
public:
    using Sender = std::function<void(platform::HttpRequest, std::function<void(platform::HttpResult)>)>;
    using LogFn = std::function<void(const std::string&)>;

    // Store keys. The secret key is the 32-byte seed of the pair, as hex.
    static constexpr const char* kKeyPref = "ScoresKey";
    static constexpr const char* kRunCounterPref = "ScoresRunCounter";
    static constexpr const char* kQueuePref = "ScoresQueue";
    static constexpr const char* kRegisteredPref = "ScoresRegisteredAt"; // the server's address
    static constexpr const char* kNamePref = "ScoresName";
    static constexpr const char* kBestPref = "ScoresBestQueued";
    static constexpr std::size_t kMaxQueued = 16; // the oldest runs give way beyond this
    static constexpr double kFirstWait = 2;       // seconds before the first retry; doubles to kLongestWait
    static constexpr double kLongestWait = 300;

    // The server's address is usable: https, or http to this machine. `why` says otherwise.
    static bool UsableServer(const std::string& url, std::string* why = nullptr);

    // `server` is the remote setting's value (checked here: an unusable one makes an idle link
    // and says so in the log). The key pair is read from `prefs`, or made and written there.
    ScoresLink(engine::PrefsStore& prefs, std::string server, Sender send, LogFn log);
    ~ScoresLink();
    ScoresLink(const ScoresLink&) = delete;
    ScoresLink& operator=(const ScoresLink&) = delete;

    bool Active() const { return !_server.empty() && !_publicKey.empty(); }
    const std::string& Server() const { return _server; }
    const std::string& PublicKey() const { return _publicKey; } // 32 raw bytes
    bool Registered() const;
    std::string Name() const; // the name the server gave, once registered
    std::size_t Queued() const;

    // The seed of the next endless run, from the run counter, which advances in the store (saved
    // with the run's own save). `run` gets the counter's value the seed belongs to.
    uint64_t TakeEndlessSeed(uint64_t& run);

    // Queues a finished run when it beats what was already queued for its board: an endless
    // run by its counter `run`, a daily one (`day` set) by its date. Written to the store; the
    // caller's save (the run's end) keeps it. True when queued.
    bool Offer(uint64_t run, const std::string& day, int64_t score, const std::string& replayBytes);

    // Main thread, every frame or so: applies a reply that came, and starts the next request
    // when one is due (registering first, then the queue, oldest first).
    void Pump(double now);

    // Reads the endless and daily boards (of `day`) around the player; `done` is called from
    // Pump with both, or with nothing when the server cannot be reached.
    void ReadBoards(const std::string& day, std::function<void(std::optional<std::vector<ScoresBoard>>)> done);

    // Fetches the replay of a board line's run (ScoresLine::run); `done` is called from Pump with
    // its bytes, or with nothing and why not ("unreachable": the server could not be reached or
    // is busy; otherwise the server's answer or what was wrong with it).
    struct Fetched {
        std::optional<std::string> replay;
        bool unreachable = false;
        std::string why;
    };
    void FetchRun(int64_t run, std::function<void(Fetched)> done);

    // Asks the server to call the player `name` (a registered player only); `done` is called
    // from Pump. Taken: the name is kept in the store (and onStoreChanged called). Refused: the
    // server's reason (its length, character and word checks), or that it cannot be reached.
    struct Renamed {
        bool ok = false;
        bool unreachable = false;
        std::string name; // the name now, when taken
        std::string why;  // when refused
    };
    void Rename(const std::string& name, std::function<void(Renamed)> done);

    // Called whenever the link changed the store on its own (a registration, a run sent), so
    // that the game saves it.
    std::function<void()> onStoreChanged;
    // Each run the server took, with its rank on the all-time or daily board.
    std::function<void(int64_t score, std::optional<int64_t> rank)> onAccepted;

private:
    struct Slot;
    enum class Step { Idle, Challenge, Register, Submit };
    void LoadOrMakeKey();
    std::string Sign(const std::string& message) const;
    void Start(Step step, platform::HttpRequest request);
    void Apply(const platform::HttpResult& r, double now);
    void Failed(double now, const std::string& why);
    std::string Url(const std::string& path) const;

    engine::PrefsStore& _prefs;
    std::string _server;
    Sender _send;
    LogFn _log;
    std::string _publicKey;
    std::string _secret; // 64-byte signing key, wiped on destruction
    Step _step = Step::Idle;
    std::shared_ptr<Slot> _slot;
    double _notBefore = 0;
    double _wait = kFirstWait;
    // The board reads in flight, each with its own slot.
    struct BoardRead;
    std::vector<std::shared_ptr<BoardRead>> _reads;
    // Replays being fetched and name changes under way, each with its own slot.
    struct RunFetch;
    std::vector<std::shared_ptr<RunFetch>> _fetches;
    struct NameChange;
    std::vector<std::shared_ptr<NameChange>> _renames;
    void Ask(platform::HttpRequest request, std::shared_ptr<Slot> slot);
    void PumpSide();
};
