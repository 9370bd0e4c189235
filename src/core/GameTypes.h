// Types shared by every subsystem of the game.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Math.h"

enum class GameState { GameRunning = 0, GameStartScreen = 1, GameDead = 2, GamePaused = 3 };
enum class GameType { Pong = 0, Story = 1 }; // Pong: endless mode; Story: level mode
enum class CharAction { RunDown = -1, Idle = 0, RunUp = 1 };
enum class CharAbility { None = 0, RandomChar = 1 };
enum class HowToGet { ForCoins = 0, ForVideo = 1, FromChest = 2, Subscription = 3 };
enum class PriceTier { HighPrice = 0, LowPrice = 1 };
// What one cell of a level places on its lane.
enum class ObstaclesType {
    Empty = 0,
    Coin = 1,
    LaserShock = 2,
    Bumper = 3,
    EnemyTumboloSmall = 4,
    EnemyTumboloMedium = 5,
    EnemyTumboloBig = 6,
    Circle1hole = 7,
    Circle2hole = 8,
    Circle4hole = 9,
};
inline constexpr int kObstaclesTypeCount = 10;

const char* GameStateName(GameState s);
const char* GameTypeName(GameType t);
const char* ObstaclesTypeName(ObstaclesType t);
// A cell's "type": a name of the enum (exact case) or the decimal number of one; empty reads as
// Empty. False for anything else.
bool ParseObstaclesType(const std::string& text, ObstaclesType& out);

// One row of the character table.
struct CharInfo {
    std::string name; // unique; also the key of its open flag
    CharAbility ability = CharAbility::None;
    std::string charSound; // clip name of its voice
    bool openedFromStart = false;
    HowToGet howToGet = HowToGet::ForCoins;
    PriceTier priceTier = PriceTier::HighPrice;
    std::string shopSprite;               // art name of the shop picture
    std::string bigSprite;                // art name of the large picture
    engine::Color trailColor{1, 0, 0, 1}; // a new row starts opaque red
};

// A field that tells its observers when it changes (the trace watches the game state).
template <class T>
class Observed {
public:
    explicit Observed(T v)
        : _v(v) {}
    Observed& operator=(T v) {
        if (v != _v) {
            _v = v;
            onChanged.Raise(v);
        }
        return *this;
    }
    operator T() const { return _v; }
    T get() const { return _v; }
    engine::Event<T> onChanged;

private:
    T _v;
};
