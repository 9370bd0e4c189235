// A fresh, empty database for one test, on either backend: an SQLite file in the test's temporary
// folder, or a schema of its own in the PostgreSQL that TL_SCORES_TEST_PG names (a throwaway
// cluster started by scripts/test-scores-pg.sh). Dropped again when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db.h"

namespace scores_test {

// The backends the suites run against: SQLite always, PostgreSQL when one is given.
inline std::vector<std::string> Backends() {
    std::vector<std::string> b = {"sqlite"};
    const char* pg = std::getenv("TL_SCORES_TEST_PG");
    if (pg && *pg) b.push_back("postgresql");
    return b;
}

class TestDb {
public:
    explicit TestDb(const std::string& backend) {
        static std::atomic<int> counter{0};
        const std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++);
        if (backend == "postgresql") {
            _admin = std::getenv("TL_SCORES_TEST_PG");
            _schema = "t_" + tag;
            scores::OpenDb(_admin)->Query("CREATE SCHEMA " + _schema);
            url = _admin + (_admin.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + _schema;
        } else {
            _file = ::testing::TempDir() + "scores_" + tag + ".sqlite";
            url = _file;
        }
    }
    ~TestDb() {
        if (!_schema.empty()) {
            try {
                scores::OpenDb(_admin)->Query("DROP SCHEMA " + _schema + " CASCADE");
            } catch (const scores::DbError&) {
            }
        }
        if (!_file.empty())
            for (const char* suffix : {"", "-wal", "-shm"}) std::remove((_file + suffix).c_str());
    }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;
    std::string url;

private:
    std::string _admin, _schema, _file;
};

} // namespace scores_test
