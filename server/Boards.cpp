/*
 * Turns a moment or a client's path into the name a board is stored under. A bare "week" or
 * "daily" is resolved with the caller's `now`, a dated path is checked and kept, and both end in
 * the same spelling.
 */
#include "Boards.h"

#include "Requests.h"

namespace scores {

namespace {
std::tm Utc(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

bool ValidWeek(std::string_view w) {
    if (w.size() != 8 || w[4] != '-' || w[5] != 'W') return false;
    // The size test above has to come first: these fixed indexes need all eight characters.
    for (int i : {0, 1, 2, 3, 6, 7})
        if (w[i] < '0' || w[i] > '9') return false;
    const int n = (w[6] - '0') * 10 + (w[7] - '0');
    return n >= 1 && n <= 53;
}
} // namespace

std::string UtcDay(std::time_t t) {
    const std::tm tm = Utc(t);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::string IsoWeek(std::time_t t) {
    const std::tm tm = Utc(t);
    char buf[16];
    // %G is the year the ISO week belongs to, not the calendar year: 1 January 2027 is a Friday
    // and gives 2026-W53.
    std::strftime(buf, sizeof buf, "%G-W%V", &tm);
    return buf;
}

std::string EndlessBoard() { return "endless"; }
std::string WeekBoard(std::time_t t) { return "week:" + IsoWeek(t); }
std::string DailyBoard(std::string_view day) { return "daily:" + std::string(day); }

std::string BoardFromPath(std::string_view path, std::time_t now) {
    if (path == "endless") return EndlessBoard();
    if (path == "week") return WeekBoard(now);
    if (path == "daily") return DailyBoard(UtcDay(now));
    if (path.rfind("week/", 0) == 0 && ValidWeek(path.substr(5))) return "week:" + std::string(path.substr(5));
    if (path.rfind("daily/", 0) == 0 && ValidDay(path.substr(6))) return DailyBoard(path.substr(6));
    return {};
}

} // namespace scores
