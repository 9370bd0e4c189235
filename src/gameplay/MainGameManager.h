// The gameplay controller: one lives in the game scene. It holds the references to everything
// on the field, runs the per-frame loop of a run, turns taps into direction changes of the
// character, starts a run and, in the endless mode, spawns the enemies that cross the field in
// ten lanes with a spawn interval that drifts between a lower and an upper bound.
//
// The endless lane grid is spanned by four spawn points: lane i lies at
// y = lower-right.y + i * laneHeight, laneHeight = (upper-right.y - lower-right.y) / lanes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/GameTypes.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Renderers.h"
#include "engine/tween/Tween.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/RunScreens.h"
#include "replay/Replay.h"

class BigRedGuyController;
class CameraFollow;
class CharController;
class CoinController;
class GatesController;
class ProgressBarController;
class StoryBGController;
class StatePersister;
namespace platform {
class Haptics;
}

class MainGameManager : public engine::Component, public EnemyLanes {
public:
    static constexpr const char* kLogPrefix = "MGM: "; // of its log lines
    std::weak_ptr<engine::LifeToken> Life() const override { return engine::Component::Life(); }

    static constexpr const char* kJsonFieldType = "type";
    static constexpr const char* kJsonFieldSpeed = "speed";
    static constexpr const char* kJsonFieldOffset = "offset";
    static constexpr const char* kJsonFieldOfftime = "offtime";
    static constexpr const char* kJsonFieldCW = "cw";

    // ---- scene references and settings ---------------------------------------------------
    engine::Ref<CharController> _charController;
    engine::Ref<RunScreens> _uiController; // the start screen
    engine::Ref<ProgressBarController> _progressBar;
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
    float bangShowTime = 0.76f;                   // seconds of the bang before the run end goes on
    float timeToFallDown = 0.5f;                  // seconds of the death shake and of the fall
    engine::Prefab _coinTemplate;                 // level coin
    engine::Prefab _laserShockTemplate;           // laser barrier
    engine::Prefab _bumperTemplate;               // bumper
    std::vector<engine::Prefab> _circleTemplates; // circles with 1, 2 and 4 holes
    engine::Ref<CameraFollow> _cameraFollow;
    engine::Ref<engine::GameObject> _obstaclesContainer; // parent of every level obstacle
    engine::Ref<BigRedGuyController> _bigRedGuy;
    engine::Ref<engine::Animator> _bgBlocLastAnimator; // the finish block's animator
    int currentScore = 0;
    bool _obstaclesEnabled = true;                    // level obstacles are built only while true
    float _enemyOffset = 0.3f;                        // inset of level enemy paths from the view's sides
    float _lanesIntervalStory = 3.84f;                // world units between two level lanes
    engine::Ref<engine::GameObject> _lanesStartPoint; // level lane 0
    engine::Ref<StoryBGController> _storyBgController;
    int _numberOfLanes = 10;          // endless lanes
    float _minSpeedTime = 1;          // seconds, fastest crossing
    float _maxSpeedTime = 5;          // seconds, slowest crossing
    float _minSpawnTime = 0.4f;       // seconds, lower bound of the spawn interval
    float _maxSpawnTime = 1;          // seconds, upper bound and value at the start
    float _spawnTimeChangePhase = 10; // one-second steps from the upper to the lower bound
    engine::Ref<engine::GameObject> _upLeftSpawnPoint;
    engine::Ref<engine::GameObject> _downLeftSpawnPoint;
    engine::Ref<engine::GameObject> _upRightSpawnPoint;
    engine::Ref<engine::GameObject> _downRightSpawnPoint;
    platform::Haptics* _haptics = nullptr;  // the haptics plugin; none means unsupported
    engine::Prefab _tutorialFingerTemplate; // the tutorial's pointing finger

    static inline const int kAnimFinish = engine::Animator::StringToHash("Finish");
    static inline const int kAnimOffTime = engine::Animator::StringToHash("OffTime");
    static inline const int kAnimOffset = engine::Animator::StringToHash("Offset");
    static inline const int kAnimFireTime = engine::Animator::StringToHash("FireTime");
    static inline const int kAnimAngleStart = engine::Animator::StringToHash("AngleStart");
    static inline const int kAnimClockwize = engine::Animator::StringToHash("Clockwize");
    static inline const int kAnimSpeed = engine::Animator::StringToHash("Speed");

    // ---- operations ----------------------------------------------------------------------
    void StartPongMode();
    void Touched();
    void UpdateCharAtStart();
    // The character standing on the start screen between runs wears the look of the one chosen
    // to play next (a new launch, a choice in the shop); a run gives it its look again anyway.
    void ShowSelectedCharWaiting();
    void UpdateScoreOnGameField();
    void ResetSpawnTime();
    void UpdateSharkStartInterval();
    void PrepareEvilLanesArray();
    void ClearEvilLanesArray();
    int GetNewEnemyLane();
    void StartNewEnemyPongMode();
    void SetEnemyScriptParametersPongMode(engine::GameObject& enemy, int lane);
    void EnemyGone(int lane) override;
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
    void UpdateProgress();

    // ---- level mode ----------------------------------------------------------------------
    void StartStoryMode();
    void CalculateEnemyStartXValues();
    void GenerateMapStory();
    void PlaceNewCoin(int newEnemyLane);
    void StartNewLaserShock(int newEnemyLane, float fireTime, float offsetTime, float offTime);
    void StartNewCircle(int newEnemyLane, int circleType, float speed, bool clockwize);
    void StartNewBumper(int newEnemyLane, float speed);
    void StartNewEnemyStoryMode(int newEnemyLane, int enemyType, float speed);
    void SetEnemyScriptParametersStoryMode(engine::GameObject& enemy, int lane);
    void FinishStoryPhase1();
    void FinishStoryPhase2();
    void ClearStoryMode();
    void ClearVisibleObstacles();

    // The level index `CurrentLevel` plays: past the pack's end the levels from index 19 on come
    // back in a cycle that leaves out the pack's last level. -1 when the pack is too short for
    // that cycle and the level does not exist.
    static int LevelIndexToPlay(int currentLevel, int numberOfLevels);
    static constexpr int kReplayFromLevel = 19;
    // A laser barrier cell's numbers turned into the barrier's timings (seconds).
    struct LaserTimings {
        float fireTime, offsetTime, offTime;
    };
    static LaserTimings LaserTimingsFromCell(float speed, float offset, float offtime);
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
    float storyLaneY(int lane) const;
    int StoryLaneAt(float y) const; // the level lane nearest to world y
    float storyLanesX() const;      // the x every level obstacle is centred on
    float lanesIntervalStory() const { return _lanesIntervalStory; }
    // The two ends of a bumper's sweep: kBumperWallGap in from each wall of the corridor.
    static constexpr float kBumperWallGap = 1.56f;
    void BumperSweepX(float& left, float& right) const;
    engine::GameObject* obstaclesContainer() const { return _obstaclesContainer.Get(); }
    BigRedGuyController* bigRedGuy() const { return _bigRedGuy.Get(); }
    float sidewallDistance() const { return _sidewallDistance; }
    float startXLeft() const { return _startXLeft; }
    float startXRight() const { return _startXRight; }
    int numberOfLanesStory() const { return _numberOfLanesStory; }
    float storyFullPathDist() const { return _storyFullPathDist; }
    int deathsCounter() const { return _deathsCounter; }
    bool waitingForTouch() const { return _waitingForTouch; }
    bool touchesDisabledByFinish() const { return _touchesDisabledByFinish; }
    float progress() const { return _progress; }
    int levelIndex() const { return _levelIndex; }
    const std::vector<engine::tween::TweenPtr>& bumperTweens() const { return _bumperTweens; }
    engine::Animator* tutorialLaserShockAnimator() const { return _tutorialLaserShockAnimator.Get(); }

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
    // The level mode, for the trace: a level built (index, segments, lanes), each obstacle placed
    // (kind, lane, position), the finish touched, the revive offer opened and its result, and
    // each step of the tutorial.
    engine::Event<int, int, int> onLevelBuilt;
    engine::Event<ObstaclesType, int, engine::Vec3> onObstaclePlaced;
    engine::Event<> onFinish;
    engine::Event<> onReviveOffered;
    engine::Event<bool> onReviveResult;
    engine::Event<const std::string&> onTutorialStep;

    // ---- a run as a replay sees it --------------------------------------------------------
    // Each run draws from the engine's run stream, seeded at its start: from `nextRunSeed` when
    // one is set (a replay's), else from the menu's stream. `runSeed` is the seed in use.
    std::optional<uint64_t> nextRunSeed;
    uint64_t runSeed() const { return _runSeed; }
    bool runOn() const { return _runOn; }
    // The manager has shown the start screen once: a run may start.
    bool ready() const { return _ready; }
    // The run started (a level: as its start is pressed, before its splash) and ended ("dead",
    // "won"). Every input that changes the run goes out on the state's onRunInput meanwhile.
    engine::Event<> onRunStarted;
    engine::Event<const char*> onRunEnded;
    // Says an input changed the run (the recorder hears it).
    void NoteRunInput(replay::InputKind kind);
    // A replay at the controls: the field's presses are its `replayTap`s, not the pointer's.
    bool replayDriven = false;
    bool replayTap = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::Routine StartRoutine();
    engine::Routine AfterDieActions();
    engine::Routine StartStoryModeCorutine();
    engine::Routine FinishStoryPhase2Corutine();
    engine::Routine TutorialTimersCorutine();
    // Starts the tutorial's lesson when the first level is played and the lesson is not done yet.
    void StartTutorialIfDue();
    // The lesson is under way: only the taps it asks for count.
    bool TutorialLessonRunning() const;
    bool EndGameChestDue() const;
    void ShowTutorialPrompt();
    void ReleaseTutorialPrompt();
    void PlaceObstacle(engine::GameObject& obstacle, ObstaclesType kind, int lane);
    void BeginRunStream();
    void EndRun(const char* how);
    void BackToStartScreenWithoutLevel();
    bool PressBegan() const { return engine().input.pointerDown && !engine().input.pointerOverUi; }

    float _timeToSpawn = 0;                  // seconds until the next spawn
    float _currentSpawnTime = 0;             // seconds, current spawn interval
    float _timeToChangeCurrentSpawnTime = 1; // seconds until the interval changes
    float _speedIncDelta = 0;                // signed step of the interval, each second
    float _evilLaneGridSize = 0;             // height of one endless lane
    std::vector<bool> _evilLanesBusyStatus;  // one flag per lane, true while an enemy crosses it
    engine::Ref<StatePersister> _sp;
    int _prevSharkType = -1; // template of the last endless enemy
    engine::Vec3 _cameraDefPos;
    engine::Ref<engine::Camera> _mainCamera;
    float _cameraWidth = 0;
    bool _touchesDisabledByFinish = false;
    bool _waitingForTouch = false;
    nlohmann::json* _storyLevelData = nullptr; // the level being played (the pack's own node)
    int _numberOfLanesStory = 0;
    float _sidewallDistance = 0;
    float _startXRight = 0;
    float _startXLeft = 0;
    std::vector<engine::tween::TweenPtr> _bumperTweens;
    float _storyFullPathDist = 0;
    int _deathsCounter = 0;
    engine::Ref<engine::Animator> _tutorialLaserShockAnimator;
    engine::Ref<engine::GameObject> _tutorialFinger;
    float _progress = 0;
    int _levelIndex = -1;
    uint64_t _tutorialRoutine = 0; // the running tutorial, stopped by a death
    bool _tutorialLesson = false;  // the first level's lesson is under way (from the level's start)
    uint64_t _runSeed = 0;         // the run stream's seed
    bool _runOn = false;           // from a run's start to its end
    bool _ready = false;           // the start screen was set up

    int _tokDead = 0, _tokCoin = 0, _tokFinish = 0, _tokCoinUp = 0, _tokCoinDown = 0, _tokAdStart = 0, _tokAdEnd = 0;
};
