// The gameplay controller: one lives in the game scene. It holds the references to everything
// on the field, runs the per-frame loop of a run, turns taps into direction changes of the
// character, starts a run and, in the endless mode, spawns the enemies that cross the field in
// ten lanes with a spawn interval that drifts between a lower and an upper bound.
//
// The endless lane grid is spanned by four spawn points: lane i lies at
// y = lower-right.y + i * laneHeight, laneHeight = (upper-right.y - lower-right.y) / lanes.
#pragma once

#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Renderers.h"

class CharController;
class CoinController;
class GatesController;
class StatePersister;
class StartUIController;
namespace platform {
class Haptics;
}

class MainGameManager : public engine::Component {
public:
    static constexpr const char* kJsonFieldType = "type";
    static constexpr const char* kJsonFieldSpeed = "speed";
    static constexpr const char* kJsonFieldOffset = "offset";
    static constexpr const char* kJsonFieldOfftime = "offtime";
    static constexpr const char* kJsonFieldCW = "cw";

    // ---- scene references and settings ---------------------------------------------------
    engine::Ref<CharController> _charController;
    engine::Ref<StartUIController> _uiController;
    engine::Ref<engine::GameObject> _revivePopup;
    engine::Ref<engine::GameObject> _pongContainer;
    engine::Ref<engine::GameObject> _storyContainer;
    engine::Ref<engine::TextLabel> _scoreText;
    engine::Ref<CoinController> _coinUpController;
    engine::Ref<CoinController> _coinDownController;
    engine::Ref<GatesController> _gatesUp;
    engine::Ref<GatesController> _gatesDown;
    std::vector<engine::Prefab> _enemyTemplates; // endless: all; level: 0 small, 1 medium, 2 big
    engine::Prefab bangTemplate;
    float bangShowTime = 0.76f;                 // seconds of the bang before the run end goes on
    float timeToFallDown = 0.5f;                // seconds of the death shake and of the fall
    int currentScore = 0;
    int _numberOfLanes = 10;                    // endless lanes
    float _minSpeedTime = 1;                    // seconds, fastest crossing
    float _maxSpeedTime = 5;                    // seconds, slowest crossing
    float _minSpawnTime = 0.4f;                 // seconds, lower bound of the spawn interval
    float _maxSpawnTime = 1;                    // seconds, upper bound and value at the start
    float _spawnTimeChangePhase = 10;           // one-second steps from the upper to the lower bound
    engine::Ref<engine::GameObject> _upLeftSpawnPoint;
    engine::Ref<engine::GameObject> _downLeftSpawnPoint;
    engine::Ref<engine::GameObject> _upRightSpawnPoint;
    engine::Ref<engine::GameObject> _downRightSpawnPoint;
    platform::Haptics* _haptics = nullptr;      // the haptics plugin; none means unsupported

    // ---- operations ----------------------------------------------------------------------
    void StartPongMode();
    void Touched();
    void UpdateCharAtStart();
    void UpdateScoreOnGameField();
    void ResetSpawnTime();
    void UpdateSharkStartInterval();
    void PrepareEvilLanesArray();
    void ClearEvilLanesArray();
    int GetNewEnemyLane();
    void StartNewEnemyPongMode();
    void SetEnemyScriptParametersPongMode(engine::GameObject& enemy, int lane);
    void EnemyGone(int lane);
    void DebugDrawLanes();
    void OnLinkSelection(const std::string& linkId, const std::string& linkText, int linkIndex);
    void StopMusicOnAds();
    void StartMusicOnAds();
    void ShowGates();
    void HideGates();
    void HideCoins();
    void Die();
    void ShowBang(engine::Vec3 pos);
    void FallAllEvils();
    void ContinueEndGame();
    void CoinCatchedNotif(CoinController* cc, const std::string& playerTag);
    void OnGotStoryCoin();

    // Opens a web page (the platform's opener); empty means links open nothing.
    std::function<void(const std::string&)> openUrl;

    // Read-only views for the trace, tools and tests.
    float laneY(int lane) const;
    float currentSpawnTime() const { return _currentSpawnTime; }
    float timeToSpawn() const { return _timeToSpawn; }
    float speedIncDelta() const { return _speedIncDelta; }
    float evilLaneGridSize() const { return _evilLaneGridSize; }
    const std::vector<bool>& evilLanesBusyStatus() const { return _evilLanesBusyStatus; }
    int prevSharkType() const { return _prevSharkType; }
    float cameraWidth() const { return _cameraWidth; }

    // Raised for every endless enemy spawned (the trace listens).
    struct SpawnInfo {
        int lane;
        int templateIndex;
        int side; // 0 left, 1 right
        float moveTime;
        float fromX, toX, y;
    };
    engine::Event<const SpawnInfo&> onSpawn;
    engine::Event<int> onLaneFree;
    engine::Event<engine::Vec3> onDeath;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::Routine StartRoutine();
    engine::Routine AfterDieActions();
    bool PressBegan() const { return engine().input.pointerDown; }

    float _timeToSpawn = 0;                 // seconds until the next spawn
    float _currentSpawnTime = 0;            // seconds, current spawn interval
    float _timeToChangeCurrentSpawnTime = 1;// seconds until the interval changes
    float _speedIncDelta = 0;               // signed step of the interval, each second
    float _evilLaneGridSize = 0;            // height of one endless lane
    std::vector<bool> _evilLanesBusyStatus; // one flag per lane, true while an enemy crosses it
    engine::Ref<StatePersister> _sp;
    int _prevSharkType = -1;                // template of the last endless enemy
    engine::Vec3 _cameraDefPos;
    engine::Ref<engine::Camera> _mainCamera;
    float _cameraWidth = 0;
    bool _touchesDisabledByFinish = false;
    bool _waitingForTouch = false;

    int _tokDead = 0, _tokCoin = 0, _tokFinish = 0, _tokCoinUp = 0, _tokCoinDown = 0, _tokAdStart = 0, _tokAdEnd = 0;
};
