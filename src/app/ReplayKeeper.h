// Keeps the player's replays in the data folder, under replays/: the best endless run, the best
// run of each level, and the last ten runs. Bounded: at most kMaxLevelBests level bests (the
// oldest-played dropped first) and ten last runs; a file no list names any more is removed.
//
// The list of what is kept is replays/index.json. A replay's own file is written (and flushed)
// before the list that names it, so a kill between the two leaves at worst a file that nothing
// names, never a list naming a file that is not there. An index that cannot be read is kept
// aside, as the other files of the game are, and the list starts afresh.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "replay/Recorder.h"

namespace app {

class ReplayKeeper {
public:
    static constexpr int kLastRuns = 10;
    static constexpr int kMaxLevelBests = 50;
    static constexpr const char* kFolder = "replays";
    static constexpr const char* kIndexFile = "index.json";

    struct Entry {
        std::string file; // in the replays folder
        std::string mode; // "pong" or "story"
        int level = 0;    // the level (story)
        int score = 0;
        std::string end;
        uint32_t steps = 0;
        uint64_t serial = 0; // the order the runs were kept in
    };

    // `dataDir`: the player's data folder; `log` hears what went wrong.
    ReplayKeeper(std::string dataDir, std::function<void(const std::string&)> log);

    // Keeps a finished run: as a last run, and as a best when it beats the one kept.
    void Keep(const replay::Recorded& run);

    const std::optional<Entry>& bestEndless() const { return _bestEndless; }
    const std::vector<Entry>& levelBests() const { return _levelBests; }
    const std::vector<Entry>& lastRuns() const { return _last; }
    // The folder's path of an entry's file.
    std::string PathOf(const Entry& e) const { return _folder + "/" + e.file; }

private:
    void Load();
    bool WriteIndex();
    void RemoveUnnamed();

    std::string _folder;
    std::function<void(const std::string&)> _log;
    std::optional<Entry> _bestEndless;
    std::vector<Entry> _levelBests;
    std::vector<Entry> _last;
    uint64_t _serial = 0;
};

} // namespace app
