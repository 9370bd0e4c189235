/*
 * Holds what both databases share: reading values out of rows, lending connections to threads, and
 * running write transactions again after passing conflicts. A lease takes a connection out of the
 * pool and its destructor puts it back, waking one waiting thread.
 */
#include "Db.h"

#include <chrono>
#include <thread>

namespace scores {

std::int64_t AsInt(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*s);
        } catch (const std::exception&) {
            throw DbError("the database gave '" + *s + "' where a number was expected", false);
        }
    }
    return 0;
}

std::string AsText(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return {};
}

bool IsPostgresUrl(std::string_view url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

DbPool::DbPool(const std::string& url, int size) {
    // At least one connection is opened: front() below needs it, and Acquire would wait for ever
    // on an empty pool.
    for (int i = 0; i < (size < 1 ? 1 : size); ++i) _idle.push_back(OpenDb(url));
    _kind = std::string(_idle.front()->Kind());
}

DbPool::Lease DbPool::Acquire() {
    std::unique_lock lock(_mutex);
    _free.wait(lock, [&] { return !_idle.empty(); });
    auto db = std::move(_idle.back());
    _idle.pop_back();
    return Lease(*this, std::move(db));
}

DbPool::Lease::~Lease() {
    // A lease that was moved from holds no connection and has nothing to give back.
    if (!_db) return;
    std::lock_guard lock(_pool->_mutex);
    _pool->_idle.push_back(std::move(_db));
    _pool->_free.notify_one();
}

// `work` can run up to nine times, so it must not leave effects outside the database that a second
// run would double.
void InTransaction(Db& db, const std::function<void(Db&)>& work) {
    for (int attempt = 0;; ++attempt) {
        try {
            db.Query(db.BeginWrite());
            work(db);
            db.Query("COMMIT");
            return;
        } catch (const DbError& e) {
            // A failed rollback is swallowed so that the first error is the one judged and
            // rethrown.
            try {
                db.Query("ROLLBACK");
            } catch (const DbError&) {
            }
            if (!e.retryable || attempt >= 8) throw;
            // The wait doubles from 2 ms after the first failure to 256 ms after the eighth, 510
            // ms in all; the ninth failure is thrown.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 << attempt));
        } catch (...) {
            try {
                db.Query("ROLLBACK");
            } catch (const DbError&) {
            }
            throw;
        }
    }
}

} // namespace scores
