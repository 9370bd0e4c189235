/*
 * Stores players, challenges and runs through pooled connections, and answers board queries from
 * best lines and their counts. The constructor migrates the schema before any other call can reach
 * the tables. A writing method takes its turn first and a connection second, so a writer waiting
 * for its turn holds no connection. AddRun, SetHidden and DeletePlayer change best lines or
 * visibility together with the counts in one transaction, because RankOf and Entries trust the
 * counts without looking at the lines.
 */
#include "Store.h"

#include <algorithm>
#include <map>

#include "Crypto.h"

namespace scores {

namespace {

// A score's block is score >> 6: score 130 is in block 2, which spans 128 to 191. The stored
// bucket_counts rows depend on this value, so changing it needs a migration that rebuilds them.
constexpr int kBucketBits = 6; // 64 scores a block

// Each migration is a list of statements; `{ID}` is the dialect's generated row id.
const std::vector<std::vector<std::string>> kMigrations = {
    {
        "CREATE TABLE players (id {ID}, pubkey TEXT NOT NULL UNIQUE, name TEXT NOT NULL, "
        "hidden BIGINT NOT NULL DEFAULT 0, created BIGINT NOT NULL)",
        "CREATE TABLE challenges (challenge TEXT PRIMARY KEY, expires BIGINT NOT NULL)",
        "CREATE TABLE runs (id {ID}, player BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
        "mode TEXT NOT NULL, run BIGINT NOT NULL, day TEXT NOT NULL, score BIGINT NOT NULL, steps BIGINT NOT NULL, "
        "sim_version BIGINT NOT NULL, replay_hash TEXT NOT NULL, inputs_hash TEXT NOT NULL, "
        "flagged BIGINT NOT NULL, at BIGINT NOT NULL, replay TEXT NOT NULL, UNIQUE (player, mode, run))",
        "CREATE UNIQUE INDEX runs_daily_inputs ON runs (day, inputs_hash) WHERE mode = 'daily'",
        "CREATE TABLE best (board TEXT NOT NULL, player BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
        "score BIGINT NOT NULL, run BIGINT NOT NULL, at BIGINT NOT NULL, flagged BIGINT NOT NULL, "
        "PRIMARY KEY (board, player))",
        "CREATE INDEX best_order ON best (board, score DESC, at, player)",
        "CREATE INDEX best_player ON best (player)",
        "CREATE TABLE score_counts (board TEXT NOT NULL, score BIGINT NOT NULL, n BIGINT NOT NULL, "
        "PRIMARY KEY (board, score))",
        "CREATE TABLE bucket_counts (board TEXT NOT NULL, bucket BIGINT NOT NULL, n BIGINT NOT NULL, "
        "PRIMARY KEY (board, bucket))",
    },
};

// Each search starts again from the beginning, so the loop ends only because the id text does not
// itself contain "{ID}". The 4 is the length of that marker.
std::string WithId(const std::string& sql, std::string_view id) {
    std::string out = sql;
    for (auto at = out.find("{ID}"); at != std::string::npos; at = out.find("{ID}"))
        out.replace(at, 4, id);
    return out;
}

// Goes by the wording of the message: the first text is SQLite's, the second PostgreSQL's. AddRun
// relies on it to tell a lost race from a real failure.
bool UniqueViolation(const DbError& e) {
    const std::string w = e.what();
    return w.find("UNIQUE constraint failed") != std::string::npos ||
           w.find("duplicate key value violates unique constraint") != std::string::npos;
}

// The column order is a contract: Lines reads columns 0 and 3 to 6 by position, and Around reads 0
// and 1. A new column belongs at the end.
const char* kLineColumns = "SELECT b.score, b.at, b.player, p.name, p.pubkey, b.run, b.flagged FROM best b "
                           "JOIN players p ON p.id = b.player ";

} // namespace

Store::Store(const std::string& url, int connections) : _pool(url, connections) {
    _oneWriter = _pool.Kind() == "sqlite";
    Migrate();
}

// With SQLite the returned lock holds _writing until the caller lets it go, so it must be kept in
// a named variable. Otherwise it is an empty lock that holds nothing. The mutex is not recursive:
// a method holding its turn must not call another that takes one.
std::unique_lock<std::mutex> Store::TakeTurn() {
    return _oneWriter ? std::unique_lock<std::mutex>(_writing) : std::unique_lock<std::mutex>();
}

// Runs as one transaction under the migration lock, so a second server starting at the same time
// reads the version after the first has finished, and a failure leaves the schema as it was.
void Store::Migrate() {
    auto db = _pool.Acquire();
    db->BeginMigration();
    try {
        db->Query("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        auto rows = db->Query("SELECT MAX(version) FROM schema_version");
        const std::int64_t have = rows.empty() ? 0 : AsInt(rows[0][0]);
        // An older server must not write to tables whose layout it does not know. Trying again
        // would not help, so the error is marked as not retryable.
        if (have > static_cast<std::int64_t>(kMigrations.size()))
            throw DbError("the database's schema (version " + std::to_string(have) +
                              ") is newer than this server's (" + std::to_string(kMigrations.size()) + ")",
                          false);
        // The version is the number of lists applied: with have = 0 the loop starts at
        // kMigrations[0] and records version 1. New lists therefore go at the end, and a list
        // already applied somewhere must not be edited, since it will not run there again.
        for (std::size_t v = static_cast<std::size_t>(have); v < kMigrations.size(); ++v) {
            for (const std::string& sql : kMigrations[v]) db->Query(WithId(sql, db->IdColumn()));
            db->Query("INSERT INTO schema_version (version) VALUES ($1)", {static_cast<std::int64_t>(v + 1)});
        }
        db->Query("COMMIT");
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that stopped the
        // migration.
        try {
            db->Query("ROLLBACK");
        } catch (const DbError&) {
        }
        throw;
    }
}

int Store::SchemaVersion() {
    auto db = _pool.Acquire();
    return static_cast<int>(AsInt(db->Query("SELECT MAX(version) FROM schema_version")[0][0]));
}

void Store::AddChallenge(const std::string& challenge, std::int64_t expires) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    // Expired ones go as new ones come, so the table holds only what is outstanding.
    db->Query("DELETE FROM challenges WHERE expires < $1", {expires - 3600});
    db->Query("INSERT INTO challenges (challenge, expires) VALUES ($1, $2)", {challenge, expires});
}

// Deleting and reading in one statement lets a single caller win when two present the same
// challenge. An expired one is removed too but gives false; one whose expiry equals now still
// counts.
bool Store::TakeChallenge(const std::string& challenge, std::int64_t now) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    auto rows = db->Query("DELETE FROM challenges WHERE challenge = $1 RETURNING expires", {challenge});
    return !rows.empty() && AsInt(rows[0][0]) >= now;
}

// Can be repeated: a known key keeps its stored name and creation time, and generatedName is then
// ignored. The SELECT afterwards serves both cases, since the insert gives no row to read when it
// does nothing.
Player Store::Register(const std::string& key, const std::string& generatedName, std::int64_t now) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    db->Query("INSERT INTO players (pubkey, name, created) VALUES ($1, $2, $3) ON CONFLICT (pubkey) DO NOTHING",
              {ToHex(key), generatedName, now});
    auto rows = db->Query("SELECT id, name, hidden FROM players WHERE pubkey = $1", {ToHex(key)});
    return Player{AsInt(rows.at(0)[0]), key, AsText(rows[0][1]), AsInt(rows[0][2]) != 0};
}

// Hidden players are found too, with the flag set; the caller decides what that means.
std::optional<Player> Store::FindPlayer(const std::string& key) {
    auto db = _pool.Acquire();
    auto rows = db->Query("SELECT id, name, hidden FROM players WHERE pubkey = $1", {ToHex(key)});
    if (rows.empty()) return std::nullopt;
    return Player{AsInt(rows[0][0]), key, AsText(rows[0][1]), AsInt(rows[0][2]) != 0};
}

// Names are not unique in the schema, so two players may share one. An unknown id changes nothing
// and raises no error.
void Store::Rename(std::int64_t player, const std::string& name) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    db->Query("UPDATE players SET name = $1 WHERE id = $2", {name, player});
}

// Adds delta to the score's count and to its block's count, creating rows as needed. For score 130
// and delta 1, score 130 and block 2 each gain one. Both must move together, inside the
// transaction that changes the best line, or ranks drift. A count that falls to 0 keeps its row,
// which adds nothing to a sum.
void Store::Count(Db& db, const std::string& board, std::int64_t score, std::int64_t delta) {
    db.Query("INSERT INTO score_counts (board, score, n) VALUES ($1, $2, $3) "
             "ON CONFLICT (board, score) DO UPDATE SET n = score_counts.n + excluded.n",
             {board, score, delta});
    db.Query("INSERT INTO bucket_counts (board, bucket, n) VALUES ($1, $2, $3) "
             "ON CONFLICT (board, bucket) DO UPDATE SET n = bucket_counts.n + excluded.n",
             {board, score >> kBucketBits, delta});
}

// Adds or removes a player's best lines in the counts; it reads them from best, so it must run
// while they are still there. Going by board keeps to the order AddRun uses for its count changes.
void Store::CountPlayer(Db& db, std::int64_t player, std::int64_t delta) {
    auto rows = db.Query("SELECT board, score FROM best WHERE player = $1 ORDER BY board", {player});
    for (const Row& r : rows) Count(db, AsText(r[0]), AsInt(r[1]), delta);
}

int Store::SetHidden(const std::string& keyOrName, bool hidden) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    int changed = 0;
    InTransaction(*db, [&](Db& d) {
        // Reset inside the body, so the result stays right if the transaction is run again.
        changed = 0;
        // The hidden = $3 test picks only players not yet in the wanted state. Hiding someone
        // twice would otherwise subtract their lines from the counts twice. Rows are taken in id
        // order so that two such calls lock them in the same order.
        auto rows = d.Query("SELECT id FROM players WHERE (pubkey = $1 OR name = $2) AND hidden = $3 ORDER BY id" +
                                std::string(d.ForUpdate()),
                            {keyOrName, keyOrName, std::int64_t{hidden ? 0 : 1}});
        for (const Row& r : rows) {
            const std::int64_t id = AsInt(r[0]);
            d.Query("UPDATE players SET hidden = $1 WHERE id = $2", {std::int64_t{hidden ? 1 : 0}, id});
            CountPlayer(d, id, hidden ? -1 : 1);
            ++changed;
        }
    });
    return changed;
}

void Store::DeletePlayer(std::int64_t player) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    InTransaction(*db, [&](Db& d) {
        auto rows = d.Query("SELECT hidden FROM players WHERE id = $1" + std::string(d.ForUpdate()), {player});
        if (rows.empty()) return;
        // A hidden player's lines have already left the counts, so they are subtracted only for a
        // visible one. This has to come before best is emptied, because CountPlayer reads it.
        if (AsInt(rows[0][0]) == 0) CountPlayer(d, player, -1);
        d.Query("DELETE FROM best WHERE player = $1", {player});
        d.Query("DELETE FROM runs WHERE player = $1", {player});
        d.Query("DELETE FROM players WHERE id = $1", {player});
    });
}

// A plain read that reserves nothing: another request may store the same number right after.
// AddRun therefore checks again inside its transaction.
bool Store::RunUsed(std::int64_t player, const std::string& mode, std::int64_t run) {
    auto db = _pool.Acquire();
    return !db->Query("SELECT 1 FROM runs WHERE player = $1 AND mode = $2 AND run = $3", {player, mode, run}).empty();
}

// Stores the run and then raises the player's best line on each named board it beats. A refused
// run returns before anything is written. The lookups catch the usual repeats, and the unique
// indexes catch those that slip in from another server between lookup and insert.
Store::Added Store::AddRun(const NewRun& run) {
    const auto turn = TakeTurn();
    auto db = _pool.Acquire();
    Added result = Added::Yes;
    try {
        InTransaction(*db, [&](Db& d) {
            result = Added::Yes;
            // The player's row is locked first: two runs of one player arriving at two servers
            // at once then change the best lines and the counts one after the other.
            auto hiddenRows =
                d.Query("SELECT hidden FROM players WHERE id = $1" + std::string(d.ForUpdate()), {run.player});
            const bool hidden = !hiddenRows.empty() && AsInt(hiddenRows[0][0]) != 0;
            if (!d.Query("SELECT 1 FROM runs WHERE player = $1 AND mode = $2 AND run = $3",
                         {run.player, run.mode, run.run})
                     .empty()) {
                result = Added::RunUsed;
                return;
            }
            // Compares with the day's runs of every player, so sending someone else's inputs under
            // another key also counts as a copy. Endless runs are not compared.
            if (run.mode == "daily" &&
                !d.Query("SELECT 1 FROM runs WHERE mode = 'daily' AND day = $1 AND inputs_hash = $2",
                         {run.day, run.inputsHash})
                     .empty()) {
                result = Added::Copy;
                return;
            }
            auto ids = d.Query("INSERT INTO runs (player, mode, run, day, score, steps, sim_version, replay_hash, "
                               "inputs_hash, flagged, at, replay) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
                               "$11, $12) RETURNING id",
                               {run.player, run.mode, run.run, run.day, run.score, run.steps, run.simVersion,
                                run.replayHash, run.inputsHash, std::int64_t{run.flagged ? 1 : 0}, run.at,
                                ToBase64(run.replay)});
            // Best lines point to this row id, by which Replay fetches, and not to the player's
            // own run counter.
            const std::int64_t runId = AsInt(ids.at(0)[0]);
            // The count changes are applied in one order (board, then score) by every server,
            // so two transactions never wait on each other's rows in a circle.
            std::map<std::pair<std::string, std::int64_t>, std::int64_t> deltas;
            std::vector<std::string> boards = run.boards;
            std::sort(boards.begin(), boards.end());
            for (const std::string& board : boards) {
                auto old = d.Query("SELECT score FROM best WHERE board = $1 AND player = $2", {board, run.player});
                // An equal score changes nothing, so the earlier line keeps its time and with it
                // its place among ties.
                if (!old.empty() && AsInt(old[0][0]) >= run.score) continue;
                d.Query("INSERT INTO best (board, player, score, run, at, flagged) VALUES ($1, $2, $3, $4, $5, $6) "
                        "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, run = excluded.run, "
                        "at = excluded.at, flagged = excluded.flagged",
                        {board, run.player, run.score, runId, run.at, std::int64_t{run.flagged ? 1 : 0}});
                // A hidden player's best line still improves, but the counts stay untouched;
                // SetHidden adds the line as it then stands when the player is shown again.
                if (hidden) continue;
                // The old score loses a holder and the new one gains it: going from 130 to 150
                // gives -1 and +1, which cancel out in block 2. A first line on a board has only
                // the +1.
                if (!old.empty()) deltas[{board, AsInt(old[0][0])}] -= 1;
                deltas[{board, run.score}] += 1;
            }
            for (const auto& [where, delta] : deltas)
                if (delta != 0) Count(d, where.first, where.second, delta);
        });
    } catch (const DbError& e) {
        // Another server took the same run number or the same daily inputs a moment earlier.
        if (!UniqueViolation(e)) throw;
        // Tells which unique rule was hit: a daily run whose number is still free must have met
        // the same inputs, while anything else is a used number.
        return run.mode == "daily" && !RunUsed(run.player, run.mode, run.run) ? Added::Copy : Added::RunUsed;
    }
    return result;
}

// Sums whole blocks above, then the single scores above within the player's own block. For score
// 130 that is blocks from 3 up and scores 131 to 191, as (2 + 1) << 6 is 192. With 3 lines in the
// former and 2 in the latter the rank is 6. Players with equal scores get the same rank.
std::int64_t Store::RankOf(Db& db, const std::string& board, std::int64_t score) {
    const std::int64_t bucket = score >> kBucketBits;
    auto rows = db.Query("SELECT (SELECT COALESCE(SUM(n), 0) FROM bucket_counts WHERE board = $1 AND bucket > $2) + "
                         "(SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = $1 AND score > $3 AND score < $4)",
                         {board, bucket, score, (bucket + 1) << kBucketBits});
    return 1 + AsInt(rows.at(0)[0]);
}

// Turns rows selected with kLineColumns into lines, keeping their order. Ranks are remembered per
// score, so ties share one and RankOf runs at most once for a score. fromTop is valid only for
// rows that start at the board's first line, in order: scores 90, 80, 80, 70 get ranks 1, 2, 2, 4.
std::vector<BoardLine> Store::Lines(Db& db, const std::string& board, std::vector<Row> rows, bool fromTop) {
    std::vector<BoardLine> out;
    std::map<std::int64_t, std::int64_t> ranks;
    for (const Row& r : rows) {
        BoardLine line;
        line.score = AsInt(r[0]);
        line.name = AsText(r[3]);
        line.key = AsText(r[4]);
        line.run = AsInt(r[5]);
        line.flagged = AsInt(r[6]) != 0;
        auto it = ranks.find(line.score);
        // From the top the lines above a line are the ones listed before it (hidden players are
        // in neither): a new score's rank is its place. Elsewhere the counts say.
        if (it == ranks.end())
            it = ranks.emplace(line.score, fromTop ? static_cast<std::int64_t>(out.size()) + 1 : RankOf(db, board, line.score))
                     .first;
        line.rank = it->second;
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<BoardLine> Store::Top(const std::string& board, int count) {
    auto db = _pool.Acquire();
    // The sort matches the best_order index, and it must stay the same as the order Around uses,
    // or a player's place would differ between the two views.
    auto rows = db->Query(std::string(kLineColumns) +
                              "WHERE b.board = $1 AND p.hidden = 0 ORDER BY b.score DESC, b.at, b.player LIMIT $2",
                          {board, std::int64_t{count}});
    return Lines(*db, board, std::move(rows), true);
}

// Gives nothing both for a player without a line on this board and for a hidden one. The rank
// comes from the counts, since a single row says nothing of what is above it.
std::optional<BoardLine> Store::LineOf(const std::string& board, std::int64_t player) {
    auto db = _pool.Acquire();
    auto rows = db->Query(std::string(kLineColumns) + "WHERE b.board = $1 AND b.player = $2 AND p.hidden = 0",
                          {board, player});
    if (rows.empty()) return std::nullopt;
    return Lines(*db, board, std::move(rows)).front();
}

std::vector<BoardLine> Store::Around(const std::string& board, std::int64_t player, int each) {
    auto db = _pool.Acquire();
    auto mine = db->Query(std::string(kLineColumns) + "WHERE b.board = $1 AND b.player = $2 AND p.hidden = 0",
                          {board, player});
    if (mine.empty()) return {};
    const Value score = mine[0][0], at = mine[0][1];
    const std::string lines = std::string(kLineColumns) + "WHERE b.board = $1 AND p.hidden = 0 AND ";
    // The board's order is score down, then the earlier run, then the older player. Each side
    // is read as two ranges of the board's index, the player's ties first and then the other
    // scores, so that neither is a scan of the board.
    const auto side = [&](const char* ties, const char* others) {
        // Ties are asked for first as they are nearest to the player; other scores fill what is
        // left. With each = 5 and 2 ties found, the second query has a limit of 3. The two queries
        // number their parameters separately: the limit is $5 in the first and $3 in the second.
        auto rows = db->Query(lines + ties, {board, score, at, player, std::int64_t{each}});
        if (static_cast<int>(rows.size()) < each) {
            auto more = db->Query(lines + others, {board, score, std::int64_t{each - static_cast<int>(rows.size())}});
            rows.insert(rows.end(), more.begin(), more.end());
        }
        return rows;
    };
    // The lines above are read from the player upwards, so that the limit keeps the nearest ones.
    // That is the reverse of board order, which the reversed copy into rows puts right.
    auto above = side("b.score = $2 AND (b.at < $3 OR (b.at = $3 AND b.player < $4)) "
                      "ORDER BY b.at DESC, b.player DESC LIMIT $5",
                      "b.score > $2 ORDER BY b.score ASC, b.at DESC, b.player DESC LIMIT $3");
    auto below = side("b.score = $2 AND (b.at > $3 OR (b.at = $3 AND b.player > $4)) ORDER BY b.at, b.player LIMIT $5",
                      "b.score < $2 ORDER BY b.score DESC, b.at, b.player LIMIT $3");
    std::vector<Row> rows(above.rbegin(), above.rend());
    rows.push_back(mine[0]);
    rows.insert(rows.end(), below.begin(), below.end());
    return Lines(*db, board, std::move(rows));
}

// Adds up blocks rather than counting best lines, so there are far fewer rows to read on a large
// board, and hidden players are already left out.
std::int64_t Store::Entries(const std::string& board) {
    auto db = _pool.Acquire();
    return AsInt(db->Query("SELECT COALESCE(SUM(n), 0) FROM bucket_counts WHERE board = $1", {board}).at(0)[0]);
}

// An unknown run and a hidden player's run give the same empty answer. The replay is kept as
// base64 because its column is text; this undoes the encoding done in AddRun.
std::optional<std::string> Store::Replay(std::int64_t runId) {
    auto db = _pool.Acquire();
    auto rows = db->Query("SELECT r.replay FROM runs r JOIN players p ON p.id = r.player WHERE r.id = $1 AND p.hidden = 0",
                          {runId});
    if (rows.empty()) return std::nullopt;
    return FromBase64(AsText(rows[0][0]));
}

} // namespace scores
