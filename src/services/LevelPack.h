// The level pack's file format, checked at the border. A pack is a JSON array of levels; a level
// is an array of segments from the bottom up; a segment is an array of cells, of which the first
// ten are read (one per lane); a cell is an object with "type" (a kind of obstacle), the numbers
// "speed", "offset" and "offtime", and the flag "cw". A missing number reads as 0, a missing flag
// as false, a missing or empty type as Empty.
//
// The game's loader and the level verifier use the same checks, so both name a fault alike:
// "FILE: level L, segment S, cell C: what is wrong" (all counted from 0).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/GameTypes.h"

namespace levels {

// Parses and checks a whole pack. On failure returns nothing and sets `error`.
std::optional<nlohmann::json> ParsePack(const std::string& text, const std::string& file, std::string& error);
// The same for one level (the per-level files).
std::optional<nlohmann::json> ParseLevel(const std::string& text, const std::string& file, int levelIndex,
                                         std::string& error);
// Checks an already parsed pack or level; empty when it is sound.
std::string CheckPack(const nlohmann::json& pack, const std::string& file);
std::string CheckLevel(const nlohmann::json& level, const std::string& file, int levelIndex);

// What a (checked) cell says.
struct Cell {
    ObstaclesType type = ObstaclesType::Empty;
    float speed = 0;
    float offset = 0;
    float offtime = 0;
    bool cw = false;
};
Cell ReadCell(const nlohmann::json& cell);

} // namespace levels
