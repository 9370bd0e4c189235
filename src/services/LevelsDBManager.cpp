/*
 * Reads the level pack, keeps it as checked JSON and hands out single levels by index. Load tries
 * the player's copy in the data folder first and the built-in resource after it; LoadFile replaces
 * the held pack only once the new text has passed its checks. GetLevel loads on first use, so it
 * also works before Start has run.
 */
#include "services/LevelsDBManager.h"

#include <filesystem>

#include "core/MyDebug.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/storage/AtomicFile.h"
#include "replay/Replay.h"
#include "services/LevelPack.h"

namespace {

constexpr std::size_t kMaxPackSize = 16u << 20; // bytes; a larger file is not a level pack

// The player's files in the data folder are never followed through a link; the built-in pack
// among the game's resources is.
bool ReadText(const std::string& path, std::string& out, std::string* why, engine::Links links) {
    return engine::ReadTextFile(path, kMaxPackSize, out, why, links) == engine::ReadStatus::Ok;
}

// Drops the folders, so "packs/a.txt" is looked for as "a.txt" directly in the data folder.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace

void LevelsDBManager::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    if (auto* tb = Toolbox::Instance()) tb->levelsDbManager = this;
}

void LevelsDBManager::Start() {
    if (!_loaded) Load();
}

bool LevelsDBManager::LoadFile(const std::string& path, bool isOverride) {
    std::string text, why;
    if (!ReadText(path, text, &why, isOverride ? engine::Links::Refuse : engine::Links::Follow)) {
        engine().log.Error("Levels: cannot read " + path + (why.empty() ? "" : ": " + why));
        return false;
    }
    if (text.empty()) {
        // An empty override loads no pack at all.
        engine().log.Warning("Levels: " + path + " is empty; no levels loaded");
        _levelsArray = nlohmann::json::array();
        numberOfLevels = 0;
        _source = path;
        _packHash = 0;
        // Counts as success, so Load stops here and an empty override is not replaced by the
        // built-in pack.
        return true;
    }
    std::string error;
    auto pack = levels::ParsePack(text, path, error);
    if (!pack) {
        engine().log.Error("Levels: " + error +
                           (isOverride ? "; using the built-in pack instead" : "; no levels loaded"));
        return false;
    }
    _levelsArray = std::move(*pack);
    numberOfLevels = static_cast<int>(_levelsArray.size());
    _source = path;
    // Hashes the file's text, not the parsed levels, so even a change of spacing gives another
    // hash.
    _packHash = replay::Fnv1a64(text);
    return true;
}

void LevelsDBManager::Load() {
    // Set before any reading, so a failed load is not tried again at each GetLevel.
    _loaded = true;
    engine::Engine& e = engine();
    const std::string local = e.persistentDataPath + "/" + FileName(_localDbFilename);
    MyDebug::Log("PATH: " + local);
    std::error_code ec;
    // Without a data folder the path would start at the root, so the check is skipped. With the
    // error code, exists reports a failure as false instead of throwing.
    if (!e.persistentDataPath.empty() && std::filesystem::exists(local, ec)) {
        if (LoadFile(local, true)) return;
    }
    std::string resource = _localDbFilename;
    // The name may be set with or without its ending: "a.txt" and "a" both lead to "a.txt".
    if (resource.size() > 4 && resource.compare(resource.size() - 4, 4, ".txt") == 0)
        resource.resize(resource.size() - 4);
    const std::string builtIn = e.resourcePath + "/" + resource + ".txt";
    // A failed LoadFile leaves the old levels in place, so they are emptied here.
    if (!LoadFile(builtIn, false)) {
        _levelsArray = nlohmann::json::array();
        numberOfLevels = 0;
    }
}

// The pointer refers to storage held here: a per-level result is overwritten by the next
// successful per-level call, a pack level lasts until the pack is replaced.
nlohmann::json* LevelsDBManager::GetLevel(int levelIndex) {
    if (!_loaded) Load();
    if (_loadLevelsWOPack) {
        // File names count from 1: index 0 reads "level1.txt".
        const std::string path = engine().persistentDataPath + "/level" + std::to_string(levelIndex + 1) + ".txt";
        std::string text;
        // A missing or empty file gives null without a log line; one that fails the checks is
        // logged.
        if (!ReadText(path, text, nullptr, engine::Links::Refuse) || text.empty()) return nullptr;
        std::string error;
        auto level = levels::ParseLevel(text, path, levelIndex, error);
        if (!level) {
            engine().log.Error("Levels: " + error);
            return nullptr;
        }
        _perLevel = std::move(*level);
        return &_perLevel;
    }
    if (levelIndex < 0 || levelIndex >= numberOfLevels) return nullptr;
    return &_levelsArray[static_cast<size_t>(levelIndex)];
}
