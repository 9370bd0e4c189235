/*
 * Keeps leaderboards in memory and mirrors them to one JSON file. Load fills the boards through
 * Parse, which checks the text field by field and hands back either complete boards or none.
 * ReportScore changes the boards and calls Save when something changed, so memory is updated
 * before the disk. Authenticate has to run first, because ReportScore refuses while the signed-in
 * flag is off, as it is at the start. Load and Save share a second flag: once a broken file could
 * not be moved away, Save refuses to write over it.
 */
#include "platform/LocalBoards.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/storage/AtomicFile.h"
#include "engine/storage/Json.h"
#include "engine/storage/RemoteSettings.h"

namespace platform {

namespace {

constexpr const char* kPrefix = "[LocalBoards] ";

// Cuts a name to at most `maxBytes` without splitting a UTF-8 sequence.
std::string CutName(std::string name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) return name;
    // name[n] is the first byte to be cut off, and it exists because the name is longer than the
    // limit. While it is a continuation byte (10xxxxxx) the cut moves left to the start of its
    // character. With a limit of 32 and a two-byte character at bytes 31 and 32, n falls to 31 and
    // the whole character goes.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    name.resize(n);
    return name;
}

// Reads the boards document; on a fault `error` names the field.
bool ParseBoards(const nlohmann::json& doc, std::vector<Board>& out, std::string& error) {
    // On a fault `out` may already hold the boards read before it; Parse clears them.
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const auto version = doc.find("version");
    // The type is tested before the value is read, since get would throw on text. A version
    // written as 1.0 is a float to the JSON library and is refused.
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != LocalBoards::kFileVersion) {
        error = "version: expected " + std::to_string(LocalBoards::kFileVersion);
        return false;
    }
    const auto boards = doc.find("boards");
    if (boards == doc.end() || !boards->is_array()) {
        error = "boards: expected an array";
        return false;
    }
    for (std::size_t i = 0; i < boards->size(); ++i) {
        const nlohmann::json& b = (*boards)[i];
        const std::string at = "boards[" + std::to_string(i) + "]";
        // The order of these tests matters: indexing a const JSON object by a key it lacks is
        // undefined, so contains has to come before each b["id"].
        if (!b.is_object() || !b.contains("id") || !b["id"].is_string() || b["id"].get<std::string>().empty()) {
            error = at + ".id: expected a non-empty string";
            return false;
        }
        if (!b.contains("entries") || !b["entries"].is_array()) {
            error = at + ".entries: expected an array";
            return false;
        }
        Board board;
        board.id = b["id"].get<std::string>();
        for (std::size_t k = 0; k < b["entries"].size(); ++k) {
            const nlohmann::json& en = b["entries"][k];
            const std::string eat = at + ".entries[" + std::to_string(k) + "]";
            if (!en.is_object() || !en.contains("player") || !en["player"].is_string()) {
                error = eat + ".player: expected a string";
                return false;
            }
            if (!en.contains("value") || !en["value"].is_number_integer()) {
                error = eat + ".value: expected a whole number";
                return false;
            }
            // The library stores a non-negative number as unsigned, and reading a large one as
            // int64_t would wrap: 9223372036854775808 would come out as the lowest negative value.
            // Negative numbers are stored as signed and skip this test.
            if (en["value"].is_number_unsigned() && en["value"].get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
                error = eat + ".value: out of range";
                return false;
            }
            board.entries.push_back({en["player"].get<std::string>(), en["value"].get<int64_t>()});
        }
        // The order in the file is not relied on. Sorting comes before the cut so that the lowest
        // values are the ones dropped, and equal values keep their order from the file.
        std::stable_sort(board.entries.begin(), board.entries.end(),
                         [](const BoardEntry& a, const BoardEntry& c) { return a.value > c.value; });
        if (board.entries.size() > LocalBoards::kMaxEntries) board.entries.resize(LocalBoards::kMaxEntries);
        // Find and ReportScore stop at the first board with a matching id, so a second one of the
        // same id could never be reached.
        if (std::any_of(out.begin(), out.end(), [&](const Board& o) { return o.id == board.id; })) {
            error = at + ".id: the board appears twice";
            return false;
        }
        out.push_back(std::move(board));
    }
    return true;
}

} // namespace

bool LocalBoards::Parse(std::string_view text, std::vector<Board>& out, std::string* error) {
    out.clear();
    nlohmann::json doc;
    std::string why;
    // ParseBoards runs only when the text was valid JSON. Both put their reason in `why`, so
    // `error` may be null without losing a check.
    if (!engine::ParseJson(text, doc, &why) || !ParseBoards(doc, out, why)) {
        out.clear();
        if (error) *error = why;
        return false;
    }
    return true;
}

LocalBoards::Config LocalBoards::ConfigFrom(const engine::RemoteSettings& settings, const std::string& dataFolder) {
    Config c;
    // Without a data folder the path stays empty, which Load and Save take as memory only.
    if (!dataFolder.empty()) c.path = dataFolder + "/" + kFileName;
    const std::string out = settings.GetString(kSignedOutSetting, "false");
    // The match is exact: "TRUE" or "yes" leaves the player signed in.
    c.signedOut = out == "true" || out == "1";
    const std::string name = settings.GetString(kPlayerNameSetting, c.playerName);
    if (!name.empty()) c.playerName = name;
    return c;
}

LocalBoards::LocalBoards(Config config, LogFn log)
    : _config(std::move(config)),
      _log(std::move(log)) {
    // ReportScore finds the player's entry by this name, so it is cut once here and stays the same
    // for lookups, the file and UserName.
    _config.playerName = CutName(_config.playerName, kMaxNameBytes);
    if (_config.playerName.empty()) _config.playerName = "Player";
}

bool LocalBoards::Load() {
    _boards.clear();
    _canSave = true;
    if (_config.path.empty()) return true;
    engine::RemoveStaleTemporaries(_config.path);
    std::vector<unsigned char> bytes;
    std::string error;
    const engine::ReadStatus status =
        engine::ReadWholeFile(_config.path, kMaxFileSize, bytes, &error, engine::Links::Refuse);
    // No file yet is a normal start: saving stays allowed, and the first stored report creates it.
    if (status == engine::ReadStatus::Missing) return true;
    if (status == engine::ReadStatus::Ok) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Parsed into a local so that the member boards stay empty unless the whole file was
        // accepted.
        std::vector<Board> parsed;
        if (Parse(text, parsed, &error)) {
            _boards = std::move(parsed);
            return true;
        }
    }
    // Unusable: keep the file for a look later and start from empty boards.
    std::string asideError;
    // An empty result means the move failed. Reports then still change the boards in memory, but
    // Save returns false and `done` hears false for each changed score.
    const std::string aside = engine::KeepAside(_config.path, {}, &asideError);
    _canSave = !aside.empty(); // a file left in place is never written over
    Say(std::string(kPrefix) + _config.path + ": " + error + "; starting with empty boards" +
        (aside.empty() ? " (could not move the file aside: " + asideError + ")" : " (kept as " + aside + ")"));
    return false;
}

void LocalBoards::Authenticate(const std::function<void(bool, const std::string&)>& done) {
    _signedIn = !_config.signedOut;
    const std::string message = _signedIn ? "signed in as " + _config.playerName : "the player is signed out";
    if (_debugLog) Say(std::string(kPrefix) + "authenticate: " + message);
    if (done) done(_signedIn, message);
}

std::optional<std::string> LocalBoards::UserName() const {
    if (!_signedIn) return std::nullopt;
    return _config.playerName;
}

const Board* LocalBoards::Find(const std::string& boardId) const {
    // The pointer goes into the vector: a report that adds a board, or another Load, can leave it
    // dangling, so use it at once.
    for (const auto& b : _boards)
        if (b.id == boardId) return &b;
    return nullptr;
}

void LocalBoards::ReportScore(const std::string& boardId, int64_t score, const std::function<void(bool)>& done) {
    // Refused before the lookup, so a refused report never creates an empty board.
    if (!_signedIn || boardId.empty()) {
        if (done) done(false);
        return;
    }
    auto it = std::find_if(_boards.begin(), _boards.end(), [&](const Board& b) { return b.id == boardId; });
    if (it == _boards.end()) {
        _boards.push_back({boardId, {}});
        // push_back may have moved the vector's storage, so the iterator is taken anew.
        it = std::prev(_boards.end());
    }
    auto& entries = it->entries;
    // Entries are matched by name alone; a player who changes the name starts a new entry beside
    // the old one.
    auto mine = std::find_if(entries.begin(), entries.end(),
                             [&](const BoardEntry& e) { return e.player == _config.playerName; });
    bool changed = false;
    if (mine == entries.end()) {
        entries.push_back({_config.playerName, score});
        changed = true;
    } else if (score > mine->value) {
        mine->value = score;
        changed = true;
    }
    // A new entry was added at the end and the sort is stable, so on a tie it ranks below those
    // already there. With ten entries of which the lowest is 50, a new player's 40 lands in
    // eleventh place and is cut. `mine` may no longer point to the player's entry after this.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BoardEntry& a, const BoardEntry& b) { return a.value > b.value; });
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
    if (_debugLog) Say(std::string(kPrefix) + "report " + std::to_string(score) + " to " + boardId);
    // A score that does not beat the player's best counts as accepted and leaves the disk alone.
    const bool ok = !changed || Save();
    if (done) done(ok);
}

bool LocalBoards::Save() {
    if (_config.path.empty()) return true;
    if (!_canSave) return false;
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, and into an array otherwise. The pairs below rely on this too.
    nlohmann::json doc = {{"version", kFileVersion}, {"boards", nlohmann::json::array()}};
    for (const auto& b : _boards) {
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& e : b.entries) entries.push_back({{"player", e.player}, {"value", e.value}});
        doc["boards"].push_back({{"id", b.id}, {"entries", std::move(entries)}});
    }
    // Names and ids come from settings: text that is not UTF-8 is replaced, never thrown on.
    const std::string text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string error;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // With a writer, true means only that the bytes were handed over. They are copied because
    // `text` ends with this call, and the callback holds a copy of the log function instead of
    // `this`, so it does not need this object to be alive.
    if (_writer) {
        // The report outlives nothing of ours but the log.
        _writer->Write(_config.path, std::vector<unsigned char>(data, data + text.size()), {},
                       [log = _log](const engine::FileWriter::Outcome& o) {
                           if (!o.ok && log) log(std::string(kPrefix) + "could not save the boards: " + o.error);
                       });
        return true;
    }
    if (!engine::WriteFileAtomically(_config.path, {data, text.size()}, {}, &error)) {
        Say(std::string(kPrefix) + "could not save the boards: " + error);
        return false;
    }
    return true;
}

} // namespace platform
