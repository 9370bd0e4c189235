// Builds the game scene in code: the long-lived managers, the camera, the endless field with
// its gates, coins and lane grid, the character, and the templates of enemies and effects.
// Object names follow the fields that refer to them ("GatesUp" for `_gatesUp`).
#pragma once

#include "content/FieldTemplates.h" // the shared templates, for the scene's users
#include "engine/Engine.h"

class MainGameManager;
class StatePersister;
class SoundManager;
class CharController;
class GameCenterManager;
class LevelsDBManager;
class StartUIController;
namespace platform {
class Haptics;
class Analytics;
} // namespace platform

namespace content {

// Numbers of the field, in world units (the view is 19.2 tall and 10.8 wide).
struct FieldLayout {
    static constexpr float kLaneBottomY = -6.0f; // lane 0 and the lower spawn points
    static constexpr float kLaneTopY = 6.0f;     // the upper spawn points
    static constexpr float kSpawnX = 6.6f;       // spawn points sit just outside the view
    static constexpr float kGateUpY = 7.6f;
    static constexpr float kGateDownY = -7.9f;
    static constexpr float kCoinUpY = 6.8f;
    static constexpr float kCoinDownY = -7.0f;
    static constexpr float kCharStartY = -6.9f;
    static constexpr float kScoreY = 8.5f;
};

struct GameScene {
    MainGameManager* gm = nullptr;
    StatePersister* sp = nullptr;
    SoundManager* sound = nullptr;
    CharController* character = nullptr;
    GameCenterManager* boards = nullptr;
    LevelsDBManager* levels = nullptr;
    StartUIController* ui = nullptr;
};

// `analytics` receives the attribution and revenue events (null: none).
GameScene BuildGameScene(engine::Engine& engine, platform::Haptics* haptics, platform::Analytics* analytics = nullptr);

} // namespace content
