#include "core/GameTypes.h"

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
