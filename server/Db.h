// A thin layer over the two databases the server runs on, SQLite (embedded, the default) and
// PostgreSQL (libpq, for several servers on one database): statements with numbered parameters
// ($1, $2, …, which both read), rows of text, whole numbers and nulls, and errors that say
// whether trying the transaction again may succeed (a deadlock, a busy database).
//
// Parameters always travel apart from the statement's text: nothing a client sends is ever
// spliced into SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scores {

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Row = std::vector<Value>;

std::int64_t AsInt(const Value& v);       // a number, or a number written as text (PostgreSQL's rows)
std::string AsText(const Value& v);

struct DbError : std::runtime_error {
    DbError(const std::string& what, bool retry) : std::runtime_error(what), retryable(retry) {}
    bool retryable; // a deadlock, a serialisation failure or a busy file: the transaction may be run again
};

class Db {
public:
    virtual ~Db() = default;
    virtual std::vector<Row> Query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
    // The opening of a write transaction.
    virtual std::string_view BeginWrite() const = 0;
    // Opens the transaction migrations run in, under a lock that holds every other server's
    // migrations back until it commits.
    virtual void BeginMigration() = 0;
    // What makes a SELECT lock the rows it reads until the transaction ends (PostgreSQL's FOR
    // UPDATE; nothing in SQLite, whose write transactions already run one at a time).
    virtual std::string_view ForUpdate() const = 0;
    // The column type of a generated row id, for the migrations.
    virtual std::string_view IdColumn() const = 0;
    virtual std::string_view Kind() const = 0; // "sqlite" or "postgresql"
};

// `url` is "postgresql://…" (or "postgres://…") for PostgreSQL, else an SQLite file's path
// (optionally "sqlite:PATH"). Throws DbError when it cannot be opened.
std::unique_ptr<Db> OpenDb(const std::string& url);
bool IsPostgresUrl(std::string_view url);

// A fixed set of connections, each used by one thread at a time.
class DbPool {
public:
    DbPool(const std::string& url, int size);
    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<Db> db) : _pool(&pool), _db(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Db& operator*() { return *_db; }
        Db* operator->() { return _db.get(); }

    private:
        DbPool* _pool;
        std::unique_ptr<Db> _db;
    };
    Lease Acquire();
    std::string_view Kind() const { return _kind; }

private:
    std::mutex _mutex;
    std::condition_variable _free;
    std::vector<std::unique_ptr<Db>> _idle;
    std::string _kind;
};

// Runs `work` inside a write transaction, again (a few times) when the database says a retry may
// succeed; commits when it returns, rolls back when it throws.
void InTransaction(Db& db, const std::function<void(Db&)>& work);

} // namespace scores
