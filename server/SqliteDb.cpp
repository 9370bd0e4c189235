// SQLite: one file, in write-ahead-log mode so that readers never wait for the writer, and
// with a busy time-out so that two connections writing at once queue rather than fail.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "Db.h"

namespace scores {

namespace {

// Holds one connection for its whole life and maps SQLite's column types onto Row and Value. Query
// prepares its statement anew and finalizes it before leaving, so no statement outlives a call.
class SqliteDb final : public Db {
public:
    explicit SqliteDb(const std::string& path) {
        // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use
        // one object at the same time.
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
            // A failed open can still leave a handle, and the destructor does not run when the
            // constructor throws. Closing null does nothing.
            sqlite3_close(_db);
            throw DbError("SQLite database " + path + ": " + why, false);
        }
        sqlite3_busy_timeout(_db, 10000);
        // Switching a new file to write-ahead logging takes a lock that the busy handler does
        // not wait for: two servers starting on one new file take turns here instead.
        for (int attempt = 0;; ++attempt) {
            try {
                Query("PRAGMA journal_mode=WAL", {});
                break;
            } catch (const DbError& e) {
                // 500 waits of 20 ms give up after about ten seconds; an error that is not
                // retryable ends the loop at once.
                if (!e.retryable || attempt >= 500) {
                    sqlite3_close(_db);
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        Query("PRAGMA synchronous=NORMAL", {});
        // Foreign keys are normally off on a new SQLite connection; the ON DELETE CASCADE clauses
        // would then do nothing.
        Query("PRAGMA foreign_keys=ON", {});
    }
    ~SqliteDb() override { sqlite3_close(_db); }

    std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params) override {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) Fail();
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{st};
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite treats $1 as a name and numbers names by first appearance, so the index is
            // looked up rather than taken from i. A name used twice in the statement is bound
            // once.
            std::string name = "$";
            name += std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(st, name.c_str());
            if (index == 0) continue; // a parameter this statement does not use
            const Value& v = params[i];
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&v))
                rc = sqlite3_bind_int64(st, index, *n);
            else if (const auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(st, index);
            if (rc != SQLITE_OK) Fail();
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail();
            Row row;
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row.emplace_back(nullptr); break;
                case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c))); break;
                // Text, floats and blobs come back as strings. The text is fetched before its byte
                // count because the fetch may convert the value.
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                }
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Takes the write lock at the start, so a transaction that reads first does not have to
    // upgrade its lock midway. Row locks are then needless, hence the empty ForUpdate.
    std::string_view BeginWrite() const override { return "BEGIN IMMEDIATE"; }
    void BeginMigration() override { Query("BEGIN EXCLUSIVE", {}); }
    std::string_view IdColumn() const override { return "INTEGER PRIMARY KEY"; }
    std::string_view ForUpdate() const override { return ""; }
    std::string_view Kind() const override { return "sqlite"; }

private:
    [[noreturn]] void Fail() {
        // The low byte of an extended code is the primary one: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
        // is 5, SQLITE_BUSY.
        const int code = sqlite3_extended_errcode(_db) & 0xff;
        throw DbError(std::string("SQLite: ") + sqlite3_errmsg(_db), code == SQLITE_BUSY || code == SQLITE_LOCKED);
    }
    sqlite3* _db = nullptr;
};

} // namespace

std::unique_ptr<Db> OpenSqlite(const std::string& path) { return std::make_unique<SqliteDb>(path); }

} // namespace scores
