// The level pack: loaded once at launch from the player's override file in the data folder, or
// from the game's built-in pack. A pack that fails its checks is not used: a broken override
// falls back to the built-in pack, and the log names the file, level, segment and cell.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Singleton.h"
#include "engine/Object.h"

class LevelsDBManager : public engine::Component {
public:
    std::string _localDbFilename = "Levels/levelPack.txt"; // resource path; its file name names the override
    int numberOfLevels = 0;
    bool _loadLevelsWOPack = false; // read each level from its own file in the data folder

    // The level's array of segments, or null. The pack's own node: changes stay until the next
    // launch. A per-level file is read anew on every call.
    nlohmann::json* GetLevel(int levelIndex);

    // Loads now (Start does it once); for tools and tests.
    void Load();
    bool loaded() const { return _loaded; }
    const std::string& sourceFile() const { return _source; } // where the pack came from
    // FNV-1a of the pack's bytes (0: no pack): a replay names the pack it was played on.
    uint64_t packHash() const { return _packHash; }

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

private:
    bool LoadFile(const std::string& path, bool isOverride);
    nlohmann::json _levelsArray = nlohmann::json::array();
    nlohmann::json _perLevel; // the last level read from its own file
    std::string _source;
    uint64_t _packHash = 0;
    bool _loaded = false;
};
