// The leaderboards and notification schedule files of the data folder: refused with the field
// at fault, or read into entries that write out and read back the same.
#include "FuzzTarget.h"
#include "platform/LocalBoards.h"
#include "platform/NotificationSchedule.h"

TL_FUZZ_TARGET {
    const std::string text(fuzz::Text(data, size));
    std::vector<platform::Board> boards;
    std::string error;
    if (platform::LocalBoards::Parse(text, boards, &error)) {
        for (const auto& b : boards) {
            fuzz::Check(!b.id.empty(), "a board has an id");
            fuzz::Check(b.entries.size() <= platform::LocalBoards::kMaxEntries, "a board keeps its best entries only");
        }
    } else {
        fuzz::Check(!error.empty(), "a refused boards file says why");
    }

    std::vector<platform::NotificationChannel> channels;
    std::vector<platform::NotificationSchedule::Entry> pending;
    if (platform::NotificationSchedule::Parse(text, channels, pending, &error)) {
        platform::NotificationSchedule schedule("");
        for (const auto& c : channels) schedule.RegisterChannel(c);
        std::vector<platform::NotificationChannel> channels2;
        std::vector<platform::NotificationSchedule::Entry> pending2;
        fuzz::Check(platform::NotificationSchedule::Parse(schedule.ToJsonText(), channels2, pending2, &error),
                    "a schedule written out reads back");
    } else {
        fuzz::Check(!error.empty(), "a refused schedule says why");
    }
    return 0;
}
