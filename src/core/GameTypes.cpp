/*
 * Turns the game's enum values into text and reads an obstacle kind back from text. One name
 * table, indexed by the enum's number, serves both directions, so a name given by
 * ObstaclesTypeName parses back to the same kind. A value outside the enum prints as "?".
 */
#include "core/GameTypes.h"

#include <algorithm>

const char* GameStateName(GameState s) {
    switch (s) {
    case GameState::GameRunning: return "GameRunning";
    case GameState::GameStartScreen: return "GameStartScreen";
    case GameState::GameDead: return "GameDead";
    case GameState::GamePaused: return "GamePaused";
    }
    return "?";
}

const char* GameTypeName(GameType t) { return t == GameType::Pong ? "Pong" : "Story"; }

namespace {
// The order must follow the enum's numbers, because the index is the kind.
constexpr const char* kObstacleNames[kObstaclesTypeCount] = {
    "Empty",           "Coin",        "LaserShock",  "Bumper",      "EnemyTumboloSmall", "EnemyTumboloMedium",
    "EnemyTumboloBig", "Circle1hole", "Circle2hole", "Circle4hole",
};
} // namespace

const char* ObstaclesTypeName(ObstaclesType t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < kObstaclesTypeCount ? kObstacleNames[i] : "?";
}

bool ParseObstaclesType(const std::string& text, ObstaclesType& out) {
    if (text.empty()) {
        out = ObstaclesType::Empty;
        return true;
    }
    for (int i = 0; i < kObstaclesTypeCount; ++i)
        if (text == kObstacleNames[i]) {
            out = static_cast<ObstaclesType>(i);
            return true;
        }
    // A decimal number of a kind (no sign, no blanks).
    if (text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Two digits at most, so stoi cannot overflow. "07" gives 7; "10" equals the count and is
        // refused, leaving out untouched.
        const int v = std::stoi(text);
        if (v < kObstaclesTypeCount) {
            out = static_cast<ObstaclesType>(v);
            return true;
        }
    }
    return false;
}
