/*
 * Keeps recorded runs on disk, each in its own file, beside a JSON index that says which ones
 * matter: the latest runs, the best endless run and the best won run of each level. The
 * constructor reads the index into memory. Keep then writes a run's file, updates the lists, saves
 * the index and deletes the run files it no longer names. That order means a saved index does not
 * name a run that was never written.
 */
#include "app/ReplayKeeper.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/storage/AtomicFile.h"
#include "engine/storage/DataFolder.h"

namespace app {

namespace {

constexpr std::size_t kMaxIndexSize = 1u << 20; // bytes

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* why) {
    return engine::WriteFileAtomically(
        path, std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), {}, why);
}

// FromJson asks for these same seven keys, and Load gives up the whole index over one bad entry,
// so a key added or renamed must be handled in both.
nlohmann::json ToJson(const ReplayKeeper::Entry& e) {
    return {{"file", e.file}, {"mode", e.mode},   {"level", e.level},  {"score", e.score},
            {"end", e.end},   {"steps", e.steps}, {"serial", e.serial}};
}

// A kept file's name: letters, digits, '-' and '.', never a path.
bool SafeName(const std::string& n) {
    // The name is read back from disk, so it is checked. Without slashes or a leading dot it
    // cannot be "..", or lead out of the folder. Names made by Keep, such as "run-12.tlr", pass.
    if (n.empty() || n.size() > 64 || n[0] == '.') return false;
    return std::all_of(n.begin(), n.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

// A missing key or a wrong type throws inside the try and becomes an empty result, so Load sees
// one kind of failure.
std::optional<ReplayKeeper::Entry> FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    ReplayKeeper::Entry e;
    try {
        e.file = j.at("file").get<std::string>();
        e.mode = j.at("mode").get<std::string>();
        e.level = j.at("level").get<int>();
        e.score = j.at("score").get<int>();
        e.end = j.at("end").get<std::string>();
        e.steps = j.at("steps").get<uint32_t>();
        e.serial = j.at("serial").get<uint64_t>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!SafeName(e.file) || (e.mode != "pong" && e.mode != "story")) return std::nullopt;
    return e;
}

} // namespace

// Load uses both _folder and _log, so it runs in the body, once they are set. _log may be empty
// and is tested before each call.
ReplayKeeper::ReplayKeeper(std::string dataDir, std::function<void(const std::string&)> log)
    : _folder(std::move(dataDir) + "/" + kFolder),
      _log(std::move(log)) {
    Load();
}

// All or nothing: one bad entry drops every list, the old index is put aside, and keeping starts
// afresh.
void ReplayKeeper::Load() {
    const std::string path = _folder + "/" + kIndexFile;
    engine::RemoveStaleTemporaries(path);
    std::string text, why;
    const engine::ReadStatus st = engine::ReadTextFile(path, kMaxIndexSize, text, &why, engine::Links::Refuse);
    // No index yet is normal on a first start, so nothing is logged or put aside.
    if (st == engine::ReadStatus::Missing) return;
    std::string problem;
    // With exceptions off, bad text gives a discarded value, which is not an object and so fails
    // the test below. After a failed read, the read's own reason is reported instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (st != engine::ReadStatus::Ok) problem = why;
    else if (!j.is_object() || !j.contains("last") || !j["last"].is_array()) problem = "not a list of replays";
    if (problem.empty()) {
        // WriteIndex writes null while there is no endless best, so null is not an error.
        if (j.contains("bestEndless") && !j["bestEndless"].is_null()) {
            _bestEndless = FromJson(j["bestEndless"]);
            if (!_bestEndless) problem = "field bestEndless is not a kept replay";
        }
        if (j.contains("levelBests") && j["levelBests"].is_array()) {
            for (const auto& x : j["levelBests"]) {
                if (auto e = FromJson(x)) _levelBests.push_back(*e);
                else problem = "an entry of levelBests is not a kept replay";
            }
        }
        for (const auto& x : j["last"]) {
            if (auto e = FromJson(x)) _last.push_back(*e);
            else problem = "an entry of last is not a kept replay";
        }
    }
    if (!problem.empty()) {
        _bestEndless.reset();
        _levelBests.clear();
        _last.clear();
        std::string err;
        const std::string aside = engine::KeepAside(path, {}, &err);
        if (_log)
            _log("Replays: " + path + ": " + problem + "; " +
                 (aside.empty() ? "could not keep it aside: " + err : "kept aside as " + aside) + "; starting afresh");
        return;
    }
    // Numbering goes on from the highest serial in any list: with 7, 8 and 9 in _last and a best
    // of 3, the next run is 10. A reused number would overwrite a file still named.
    for (const Entry& e : _last) _serial = std::max(_serial, e.serial);
    for (const Entry& e : _levelBests) _serial = std::max(_serial, e.serial);
    if (_bestEndless) _serial = std::max(_serial, _bestEndless->serial);
}

bool ReplayKeeper::WriteIndex() {
    nlohmann::json j;
    j["bestEndless"] = _bestEndless ? ToJson(*_bestEndless) : nlohmann::json();
    j["levelBests"] = nlohmann::json::array();
    for (const Entry& e : _levelBests) j["levelBests"].push_back(ToJson(e));
    j["last"] = nlohmann::json::array();
    for (const Entry& e : _last) j["last"].push_back(ToJson(e));
    std::string why;
    if (WriteBytes(_folder + "/" + kIndexFile, j.dump(1), &why)) return true;
    if (_log) _log("Replays: cannot write the list: " + why);
    return false;
}

void ReplayKeeper::Keep(const replay::Recorded& run) {
    std::string why;
    if (!engine::EnsureFolder(_folder, &why)) {
        if (_log) _log("Replays: " + why);
        return;
    }
    Entry e;
    // The number is used up even if a write below fails, which only leaves a gap.
    e.serial = ++_serial;
    e.mode = replay::ModeName(run.replay.mode);
    e.level = static_cast<int>(run.replay.levelIndex);
    e.score = run.score;
    e.end = run.end;
    e.steps = run.replay.steps;
    e.file = "run-" + std::to_string(e.serial) + ".tlr";
    // The file first, then the list that names it.
    if (!WriteBytes(_folder + "/" + e.file, replay::Serialize(run.replay), &why)) {
        if (_log) _log("Replays: cannot keep the run: " + why);
        return;
    }
    _last.push_back(e);
    // One run is added at a time, so dropping the oldest, at the front, is enough.
    if (_last.size() > static_cast<std::size_t>(kLastRuns)) _last.erase(_last.begin());
    // A level's best is a won run with the most coins; the endless best the highest score.
    if (e.mode == "pong") {
        // A tie keeps the earlier run.
        if (!_bestEndless || e.score > _bestEndless->score) _bestEndless = e;
    } else if (e.end == "won") {
        auto it =
            std::find_if(_levelBests.begin(), _levelBests.end(), [&e](const Entry& b) { return b.level == e.level; });
        if (it == _levelBests.end()) _levelBests.push_back(e);
        else if (e.score > it->score) *it = e;
        // Over the limit, the best with the lowest serial goes, whatever its score.
        if (_levelBests.size() > static_cast<std::size_t>(kMaxLevelBests))
            _levelBests.erase(std::min_element(_levelBests.begin(), _levelBests.end(),
                                               [](const Entry& a, const Entry& b) { return a.serial < b.serial; }));
    }
    // Deleting waits for a saved index: after a failed write, the one on disk may still name runs
    // just dropped from memory.
    if (WriteIndex()) RemoveUnnamed();
}

// Files no list names: dropped runs, and one a kill left before its list was written.
void ReplayKeeper::RemoveUnnamed() {
    // A run can be in several lists, and its file stays while one of them names it. A best that
    // has left _last is therefore kept.
    std::set<std::string> named;
    for (const Entry& e : _last) named.insert(e.file);
    for (const Entry& e : _levelBests) named.insert(e.file);
    if (_bestEndless) named.insert(_bestEndless->file);
    std::error_code ec;
    // With ec passed, a folder that cannot be opened gives an empty loop, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(_folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Files with other endings are left alone.
        if (entry.path().extension() != ".tlr" || named.count(name)) continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

} // namespace app
