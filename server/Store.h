// Everything the score server keeps, in SQLite or PostgreSQL: players (a public key, a display
// name, hidden or not), the challenges handed out, every accepted run with its replay, and the
// boards. A board keeps each player's best line (`best`) and, beside it, how many best lines
// hold each score (`score_counts`) and each block of 64 scores (`bucket_counts`), updated in the
// transaction that changes a best line. A rank is then one plus the lines above: a sum over the
// blocks above and the scores above in the player's own block, whatever the number of players.
//
// Hidden players keep their runs but leave the boards and the counts until shown again.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Db.h"

namespace scores {

constexpr int kSchemaVersion = 1;

struct Player {
    std::int64_t id = 0;
    std::string key;  // 32 raw bytes
    std::string name;
    bool hidden = false;
};

struct NewRun {
    std::int64_t player = 0;
    std::string mode;       // "endless" or "daily"
    std::int64_t run = 0;   // the player's run counter
    std::string day;        // daily only
    std::int64_t score = 0;
    std::int64_t steps = 0;
    std::int64_t simVersion = 0;
    std::string replayHash; // SHA-256 hex of the replay
    std::string inputsHash; // hash of the inputs alone: two daily runs with the same are copies
    bool flagged = false;   // taps no hand makes
    std::int64_t at = 0;    // seconds since 1970, UTC
    std::string replay;     // the replay's bytes
    std::vector<std::string> boards; // the boards this run may improve
};

struct BoardLine {
    std::int64_t rank = 0;  // 1 + the lines with a higher score
    std::string name;
    std::string key;        // hex
    std::int64_t score = 0;
    std::int64_t run = 0;   // the stored run's id (its replay can be fetched)
    bool flagged = false;
};

class Store {
public:
    // Opens `connections` connections to `url` and brings the schema to kSchemaVersion.
    Store(const std::string& url, int connections);
    std::string_view Kind() const { return _pool.Kind(); }
    int SchemaVersion();

    void AddChallenge(const std::string& challenge, std::int64_t expires);
    bool TakeChallenge(const std::string& challenge, std::int64_t now); // once, and only unexpired

    Player Register(const std::string& key, const std::string& generatedName, std::int64_t now);
    std::optional<Player> FindPlayer(const std::string& key);
    void Rename(std::int64_t player, const std::string& name);
    // By hex key or display name; how many players changed.
    int SetHidden(const std::string& keyOrName, bool hidden);
    void DeletePlayer(std::int64_t player);

    enum class Added { Yes, RunUsed, Copy };
    Added AddRun(const NewRun& run);
    bool RunUsed(std::int64_t player, const std::string& mode, std::int64_t run);

    std::vector<BoardLine> Top(const std::string& board, int count);
    // Up to `each` lines above the player's and as many below, the player's in the middle.
    std::vector<BoardLine> Around(const std::string& board, std::int64_t player, int each);
    std::optional<BoardLine> LineOf(const std::string& board, std::int64_t player);
    std::int64_t Entries(const std::string& board); // visible lines
    std::optional<std::string> Replay(std::int64_t runId);

private:
    void Migrate();
    std::int64_t RankOf(Db& db, const std::string& board, std::int64_t score);
    void Count(Db& db, const std::string& board, std::int64_t score, std::int64_t delta);
    void CountPlayer(Db& db, std::int64_t player, std::int64_t delta); // every visible best line
    std::vector<BoardLine> Lines(Db& db, const std::string& board, std::vector<Row> rows, bool fromTop = false);
    // SQLite writes one transaction at a time: a writer that finds the file taken sleeps and
    // polls (its busy handler), which under load costs far more than the write. This server's own
    // writers take turns here instead, and only other processes on the same file are left to
    // the busy handler. Nothing with PostgreSQL, whose writers only wait for the rows they touch.
    std::unique_lock<std::mutex> TakeTurn();
    std::mutex _writing;
    bool _oneWriter = false;
    DbPool _pool;
};

} // namespace scores
