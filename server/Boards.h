// The boards' names and the calendar they follow (UTC throughout): the endless best of all time
// ("endless"), of the ISO week ("week:2027-W01") and the daily challenge's ("daily:2027-01-02").
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace scores {

std::string UtcDay(std::time_t t);  // "YYYY-MM-DD"
std::string IsoWeek(std::time_t t); // "YYYY-Www"
std::string EndlessBoard();
std::string WeekBoard(std::time_t t);
std::string DailyBoard(std::string_view day);
// The board a client names in a path ("endless", "week", "week/2027-W01", "daily",
// "daily/2027-01-02") as stored; empty for anything else.
std::string BoardFromPath(std::string_view path, std::time_t now);

} // namespace scores
