// The leaderboard service of the desktop build: the boards live in a JSON file of the data
// folder, and the local player is the one signed-in user.
//
// A board keeps, for each player, the best (highest) value reported to it, best first; a
// report that does not beat the player's best changes nothing. The file is rewritten
// crash-safely after every change (engine/storage/AtomicFile.h), so a crash leaves the old or
// the new boards. A file that cannot be read as boards is moved aside (never overwritten) and
// the boards start empty, saying so in the log.
//
// The local player signs in unless a setting signs them out, which lets the signed-out game
// be played and tested on a desktop. Everything runs on the main thread; the service answers
// at once.
//
//   {"version": 1, "boards": [{"id": "...", "entries": [{"player": "Player", "value": 42}]}]}
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/FileWriter.h"

namespace engine {
class RemoteSettings;
}

namespace platform {

struct BoardEntry {
    std::string player; // the player's name as shown
    int64_t value = 0;  // their best value on this board
};

struct Board {
    std::string id;                  // the board's id, as the game reports to it
    std::vector<BoardEntry> entries; // best first
};

struct LocalBoardsConfig {
    std::string path;                  // the boards file; empty keeps the boards in memory only
    bool signedOut = false;            // the local player declines to sign in
    std::string playerName = "Player"; // the local player's name
};

class LocalBoards {
public:
    using LogFn = std::function<void(const std::string&)>;

    using Config = LocalBoardsConfig;

    static constexpr const char* kFileName = "boards.json";                  // in the data folder
    static constexpr const char* kSignedOutSetting = "LocalBoardsSignedOut"; // true or 1: signed out
    static constexpr const char* kPlayerNameSetting = "LocalBoardsPlayerName";
    static constexpr int kFileVersion = 1;
    static constexpr std::size_t kMaxEntries = 10;        // entries kept per board
    static constexpr std::size_t kMaxNameBytes = 32;      // longer player names are cut
    static constexpr std::size_t kMaxFileSize = 1u << 20; // bytes; a larger file is not ours

    // The configuration that the settings ask for, with the file in `dataFolder` (in memory
    // only when `dataFolder` is empty).
    static Config ConfigFrom(const engine::RemoteSettings& settings, const std::string& dataFolder);

    explicit LocalBoards(Config config = {}, LogFn log = {});

    // Reads the boards file. A missing file gives empty boards; a broken one is moved aside and
    // gives empty boards. Returns false when the file was broken or could not be read.
    bool Load();
    // Reads the text of a boards file; on a fault returns false with `error` naming the place
    // or the field.
    static bool Parse(std::string_view text, std::vector<Board>& out, std::string* error);

    // Saves go through `writer` from now on (null: written on the spot), so a run's end never
    // waits for the disk; a write that fails there is logged when the writer reports it.
    void SetWriter(engine::FileWriter* writer) { _writer = writer; }

    // The service's own chatter about each call; the game switches it off.
    void SetDebugLog(bool on) { _debugLog = on; }

    // Signs the local player in (or not, when the setting signs them out) and answers at once.
    void Authenticate(const std::function<void(bool success, const std::string& message)>& done);
    bool IsSignedIn() const { return _signedIn; }
    // The signed-in player's name; nothing when signed out.
    std::optional<std::string> UserName() const;

    // Keeps `score` on the board `boardId` when it beats the player's best there. `done` gets
    // whether the report was accepted and stored; a report while signed out or to an empty id
    // is refused.
    void ReportScore(const std::string& boardId, int64_t score, const std::function<void(bool)>& done);

    const std::vector<Board>& boards() const { return _boards; }
    const Board* Find(const std::string& boardId) const;
    const Config& config() const { return _config; }

private:
    bool Save();
    void Say(const std::string& text) const {
        if (_log) _log(text);
    }

    Config _config;
    LogFn _log;
    engine::FileWriter* _writer = nullptr;
    std::vector<Board> _boards; // in the order they were first reported to
    bool _signedIn = false;
    bool _debugLog = true;
    bool _canSave = true; // off while a broken file could not be moved out of the way
};

} // namespace platform
