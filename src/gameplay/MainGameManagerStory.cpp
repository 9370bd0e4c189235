// The level mode of the game manager: starting a level behind the curtain, building it from the
// level pack, the obstacles' placement, the finish, clearing, progress and the tutorial of the
// first level.
#include "gameplay/MainGameManager.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/tween/TweenManager.h"
#include "gameplay/BGBlockController.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/BumperController.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/CharController.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/ProgressBarController.h"
#include "gameplay/StoryBGController.h"
#include "gameplay/StoryEnemyController.h"
#include "services/LevelPack.h"
#include "services/LevelsDBManager.h"
#include "services/SoundManager.h"
#include "ui/GlobalSplash.h"

namespace {

constexpr float kSplashTime = 0.5f; // seconds the curtain takes to close or open
constexpr int kTutorialLane = 4;    // segment 0, cell 4

// Without a GlobalSplash instance this and OpenSplash do nothing. The callers wait out their fixed
// time either way, so a level still starts and ends without a curtain.
void CloseSplash(float t) {
    if (auto* s = GlobalSplash::Instance()) s->CloseSplash(t);
}
void OpenSplash(float t) {
    if (auto* s = GlobalSplash::Instance()) s->OpenSplash(t);
}

} // namespace

// ---- pure rules -------------------------------------------------------------------------------

int MainGameManager::LevelIndexToPlay(int currentLevel, int numberOfLevels) {
    // A level inside the pack plays as itself, its last one included: with 30 levels, 29 returns
    // 29. Only higher numbers reach the cycle below.
    if (currentLevel <= numberOfLevels - 1) return currentLevel;
    // Past the end: 19 + ((L - 19) mod (n - 20)). A pack of 20 levels or fewer has no cycle.
    const int cycle = numberOfLevels - (kReplayFromLevel + 1);
    // Also keeps the modulo below from dividing by zero, and covers an empty pack, where a count
    // of 0 gives -20.
    if (cycle <= 0) return -1;
    const int past = currentLevel - kReplayFromLevel;
    // With 30 levels the cycle is 10 long: level 30 gives 19 + 11 % 10 = 20, level 38 gives 28,
    // and level 39 wraps to 19. Index 29 never comes back.
    return kReplayFromLevel + past % cycle;
}

MainGameManager::LaserTimings MainGameManager::LaserTimingsFromCell(float speed, float offset, float offtime) {
    return {speed != 0 ? 1 / speed : 2.0f, offset != 0 ? 1 / offset : 100.0f, offtime != 0 ? 1 / offtime : 2.0f};
}

// With the default interval of 3.84, lane 4 lies 15.36 above the start point. The lane is not
// range-checked, and the level start relies on that: it passes the lane count itself to get the
// height just past the last lane.
float MainGameManager::storyLaneY(int lane) const {
    const float base = _lanesStartPoint ? _lanesStartPoint->position().y : 0.0f;
    return base + static_cast<float>(lane) * _lanesIntervalStory;
}

// The inverse of storyLaneY, rounded to the nearest lane: 5 units above lane 0 is 1.30 intervals
// and gives lane 1, 6 units is 1.56 and gives lane 2. The result is not clamped, so a height below
// the start gives a negative lane and one past the finish a lane that does not exist.
int MainGameManager::StoryLaneAt(float y) const {
    if (_lanesIntervalStory == 0) return 0;
    return static_cast<int>(std::lround((y - storyLaneY(0)) / _lanesIntervalStory));
}

float MainGameManager::storyLanesX() const { return _lanesStartPoint ? _lanesStartPoint->position().x : 0.0f; }

// Needs _sidewallDistance, so CalculateEnemyStartXValues has to run first. With the lanes centred
// on 0 and walls 5 units away, the sweep runs from -3.44 to 3.44.
void MainGameManager::BumperSweepX(float& left, float& right) const {
    left = storyLanesX() + kBumperWallGap - _sidewallDistance;
    right = storyLanesX() + _sidewallDistance - kBumperWallGap;
}

// ---- level start ------------------------------------------------------------------------------

void MainGameManager::StartStoryMode() {
    REQUIRE(sp, _sp);
    sp->gameType = GameType::Story;
    if (auto* g = _storyContainer.Get()) g->SetActive(false);
    if (auto* g = _pongContainer.Get()) g->SetActive(false);
    // Has to come before the art is fitted and the level is built: both use _sidewallDistance, and
    // the enemies use the two start positions.
    CalculateEnemyStartXValues();
    // The corridor's art is asked for at the level's width while the splash closes.
    if (auto* bg = _storyBgController.Get()) bg->FitArtAhead(_sidewallDistance);
    _bumperTweens.clear();
    // The stream is seeded before the run is announced and before anything is built.
    // GenerateMapStory draws circle angles, sides and bumper phases from it, so the same seed with
    // the same cells lays out the same level.
    BeginRunStream();
    onRunStarted.Raise();
    StartCoroutine(StartStoryModeCorutine());
}

void MainGameManager::CalculateEnemyStartXValues() {
    // A level started before the manager's first frame would find no width measured yet.
    if (_cameraWidth <= 0)
        if (auto* cam = _mainCamera.Get()) _cameraWidth = 2 * cam->orthographicSize * cam->aspect;
    // With a view 10 units wide, centred on 0, and the default inset of 0.3, the enemies turn at
    // -4.7 and 4.7 and the walls stand 4.9 from the centre.
    const float x = _lanesStartPoint ? _lanesStartPoint->position().x : 0.0f;
    _startXLeft = x - _cameraWidth / 2 + _enemyOffset;
    _startXRight = x + _cameraWidth / 2 - _enemyOffset;
    _sidewallDistance = _cameraWidth / 2 - 0.1f;
}

// Takes back what StartStoryModeCorutine did before it found no level: the run is ended, the
// container hidden, the curtain opened and the start screen shown. The game state needs no reset,
// as it turns to GameRunning only later in that routine.
void MainGameManager::BackToStartScreenWithoutLevel() {
    EndRun("quit");
    if (auto* g = _storyContainer.Get()) g->SetActive(false);
    OpenSplash(kSplashTime);
    if (_uiController) _uiController->ShowUI();
}

// Works in a fixed order: close the curtain, swap the start screen for the level's container, pick
// and build the level, open the curtain, then release the chaser, the character and the camera one
// after another. The state becomes GameRunning only near the end, so code that asks for a running
// game ignores the build.
engine::Routine MainGameManager::StartStoryModeCorutine() {
    REQUIRE_CO(sp, _sp);
    CloseSplash(kSplashTime);
    co_await engine::WaitForSeconds(kSplashTime);

    if (auto* g = _storyContainer.Get()) g->SetActive(true);
    if (_uiController) _uiController->HideUI();
    co_await engine::WaitForSeconds(0.2f);

    if (sp->gameState != GameState::GameStartScreen && sp->gameState != GameState::GameDead) co_return;
    _deathsCounter = 0;
    _touchesDisabledByFinish = false;
    LevelsDBManager* db = nullptr;
    if (auto* tb = Toolbox::Instance()) db = tb->levelsDbManager.Get();
    // With no toolbox or no level database the count stays 0 and the level data null, which leads
    // into the error branch below.
    const int numberOfLevels = db ? db->numberOfLevels : 0;
    const int index = LevelIndexToPlay(sp->CurrentLevel(), numberOfLevels);
    MyDebug::Log("MGM: level to load: " + std::to_string(index));
    _levelIndex = index;
    // Points into the loaded pack instead of copying, so a change made through it changes the pack
    // in memory, and the pack has to outlive the run.
    _storyLevelData = db ? db->GetLevel(index) : nullptr;
    if (!_storyLevelData || !_storyLevelData->is_array()) {
        engine().log.Error("MGM: no level " + std::to_string(index) + " to play (level " +
                           std::to_string(sp->CurrentLevel()) + ", " + std::to_string(numberOfLevels) +
                           " in the pack); back to the start screen");
        _storyLevelData = nullptr;
        BackToStartScreenWithoutLevel();
        co_return;
    }
    // A run counts (and moves the chest's schedule) only once there is a level to play.
    sp->gameInDay++;
    sp->SetMatchesCount(engine::AddSaturated(sp->MatchesCount(), 1));
    nlohmann::json& level = *_storyLevelData;

    if (!sp->TutorialFinished() && sp->CurrentLevel() == 0) {
        _tutorialLesson = true; // the taps it does not ask for are held back from now on
        // StartNewLaserShock stores an animator only while this is empty. A leftover from an
        // earlier try would keep the new level's laser from being the one the prompts freeze.
        _tutorialLaserShockAnimator = nullptr;
        // The pack's first level keeps a cell there; one that lacks it gets the cells it needs.
        if (level.empty()) level.push_back(nlohmann::json::array());
        // Taken only after the push above, because growing the array can move its elements and
        // leave an earlier reference dangling.
        nlohmann::json& segment = level[0];
        while (segment.size() <= static_cast<size_t>(kTutorialLane)) segment.push_back(nlohmann::json::object());
        // Replaces whatever the cell held. LaserTimingsFromCell turns these numbers into 2 s of
        // fire, a 0.5 s offset and 2 s off.
        segment[kTutorialLane] = {
            {kJsonFieldType, "LaserShock"}, {kJsonFieldSpeed, 0.5}, {kJsonFieldOfftime, 0.5}, {kJsonFieldOffset, 2}};
    }

    const int segments = static_cast<int>(level.size());
    // Every segment counts with its full number of lanes, even one with fewer cells. This is set
    // before GenerateMapStory because the enemies' sorting order is computed from it.
    _numberOfLanesStory = Constants::kNumberOfLanesInSegment * segments;
    // The lanes run from 0 to the count minus 1, so this is one interval past the last one. It
    // stands as the finish only when there is no background controller to report the real one.
    engine::Vec3 finishPos{0, storyLaneY(_numberOfLanesStory), 0};
    if (auto* bg = _storyBgController.Get()) finishPos = bg->CreateBlocks(_numberOfLanesStory, _sidewallDistance);
    onLevelBuilt.Raise(index, segments, _numberOfLanesStory);
    GenerateMapStory();
    OpenSplash(kSplashTime);
    co_await engine::WaitForSeconds(kSplashTime);

    if (auto* c = _charController.Get()) c->gameObject().SetActive(true);
    UpdateCharAtStart();
    // The finish block's own position wins over the computed one. The distance from lane 0 to it
    // is what UpdateProgress divides by.
    const float finishY = _bgBlocLastAnimator ? _bgBlocLastAnimator->gameObject().position().y : finishPos.y;
    _storyFullPathDist = finishY - (_lanesStartPoint ? _lanesStartPoint->position().y : 0.0f);
    co_await engine::WaitForSeconds(0.3f);

    if (auto* brg = _bigRedGuy.Get()) brg->canMove = true;
    sp->gameState = GameState::GameRunning;
    currentScore = 0;
    _progress = 0;
    if (auto* pb = _progressBar.Get()) {
        pb->gameObject().SetActive(true);
        // Gets the player's level number, not the pack index, so a level that comes back in the
        // cycle still shows the higher number.
        pb->InitWithLevelNumber(sp->CurrentLevel());
    }
    // The delayed call captures this reference instead of a raw pointer, so a character destroyed
    // within the 0.2 s is skipped.
    engine::Ref<CharController> ch = _charController;
    engine()
        .tweens()
        .DelayedCall(
            0.2f,
            [ch] {
                if (auto* c = ch.Get()) c->SwitchToCharAction(CharAction::RunUp);
            },
            true)
        ->SetTarget(this);
    co_await engine::WaitForSeconds(0.3f);

    // The camera starts following 0.3 s after the game is set running, so about 0.1 s after the
    // character begins its run-up.
    if (auto* cf = _cameraFollow.Get()) cf->SetEnabled(true);
    StartTutorialIfDue();
}

// ---- building a level -------------------------------------------------------------------------

void MainGameManager::GenerateMapStory() {
    // With obstacles switched off the corridor and its finish still exist, only empty.
    if (!_obstaclesEnabled || !_storyLevelData) return;
    const nlohmann::json& level = *_storyLevelData;
    for (size_t s = 0; s < level.size(); ++s) {
        const nlohmann::json& segment = level[s];
        if (!segment.is_array()) continue; // the pack's loader rejects these; a hand-fed level may not
        for (int c = 0; c < Constants::kNumberOfLanesInSegment; ++c) {
            // A short segment leaves its remaining lanes empty. The next segment still starts at
            // its own multiple of the segment size, so nothing shifts down.
            if (static_cast<size_t>(c) >= segment.size()) break;
            const int lane = Constants::kNumberOfLanesInSegment * static_cast<int>(s) + c;
            const levels::Cell cell = levels::ReadCell(segment[static_cast<size_t>(c)]);
            switch (cell.type) {
            case ObstaclesType::Empty: break;
            case ObstaclesType::Coin: PlaceNewCoin(lane); break;
            case ObstaclesType::LaserShock: {
                // Only the laser's numbers are converted here. The other kinds get the cell's
                // speed as it is, and each reads it in its own way.
                const LaserTimings t = LaserTimingsFromCell(cell.speed, cell.offset, cell.offtime);
                StartNewLaserShock(lane, t.fireTime, t.offsetTime, t.offTime);
                break;
            }
            case ObstaclesType::Bumper: StartNewBumper(lane, cell.speed); break;
            // The second argument is the index into _enemyTemplates, and for the circles below
            // into _circleTemplates, so the order of those lists in the scene must match these
            // cases.
            case ObstaclesType::EnemyTumboloSmall: StartNewEnemyStoryMode(lane, 0, cell.speed); break;
            case ObstaclesType::EnemyTumboloMedium: StartNewEnemyStoryMode(lane, 1, cell.speed); break;
            case ObstaclesType::EnemyTumboloBig: StartNewEnemyStoryMode(lane, 2, cell.speed); break;
            case ObstaclesType::Circle1hole: StartNewCircle(lane, 0, cell.speed, cell.cw); break;
            case ObstaclesType::Circle2hole: StartNewCircle(lane, 1, cell.speed, cell.cw); break;
            case ObstaclesType::Circle4hole: StartNewCircle(lane, 2, cell.speed, cell.cw); break;
            }
        }
    }
}

// ClearStoryMode and ClearVisibleObstacles find obstacles only as children of this container, so
// each new kind has to go through here. Call it once the obstacle stands in its place, as the
// event reports the position it has now.
void MainGameManager::PlaceObstacle(engine::GameObject& obstacle, ObstaclesType kind, int lane) {
    obstacle.SetParent(_obstaclesContainer.Get(), true);
    onObstaclePlaced.Raise(kind, lane, obstacle.position());
}

void MainGameManager::PlaceNewCoin(int lane) {
    REQUIRE(coinTemplate, _coinTemplate);
    const float x = _lanesStartPoint ? _lanesStartPoint->position().x : 0.0f;
    engine::GameObject* coin = engine().Instantiate(*coinTemplate, {x, storyLaneY(lane), 0});
    if (!coin) return;
    PlaceObstacle(*coin, ObstaclesType::Coin, lane);
    if (auto* anim = coin->GetComponent<engine::Animator>()) anim->SetTrigger("Up");
}

void MainGameManager::StartNewLaserShock(int lane, float fireTime, float offsetTime, float offTime) {
    REQUIRE(laserTemplate, _laserShockTemplate);
    const float x = _lanesStartPoint ? _lanesStartPoint->position().x : 0.0f;
    engine::GameObject* laser = engine().Instantiate(*laserTemplate, {x, storyLaneY(lane), 0});
    if (!laser) return;
    PlaceObstacle(*laser, ObstaclesType::LaserShock, lane);
    // Fits the barrier to the corridor's width, which depends on the camera and so differs between
    // screens.
    if (auto* block = laser->GetComponent<BGBlockController>()) block->UpdateSideOffset(_sidewallDistance);
    auto* anim = laser->GetComponent<engine::Animator>();
    if (anim) {
        anim->SetFloat(kAnimOffTime, offTime);
        anim->SetFloat(kAnimOffset, offsetTime);
        anim->SetFloat(kAnimFireTime, fireTime);
    }
    StatePersister* sp = _sp.Get();
    // Keeps the first laser built while the tutorial is not done. ShowTutorialPrompt stops this
    // animator and ReleaseTutorialPrompt lets it run again.
    if (sp && !sp->TutorialFinished() && !_tutorialLaserShockAnimator && anim) _tutorialLaserShockAnimator = anim;
}

void MainGameManager::StartNewCircle(int lane, int circleType, float speed, bool clockwize) {
    if (circleType < 0 || circleType >= static_cast<int>(_circleTemplates.size()) || !_circleTemplates[circleType]) {
        engine().log.Error("MGM: no circle template " + std::to_string(circleType) + " for lane " +
                           std::to_string(lane));
        return;
    }
    static constexpr float kStartAngles[] = {0.0f, 0.5f};
    // Picks one of the two start angles. The draw comes from the run stream, so adding, removing
    // or reordering draws changes every later one and a replay with the same seed would get a
    // different level.
    const float angleStart = kStartAngles[engine().runRandom.Range(0, 2)];
    engine::GameObject* circle = engine().Instantiate(_circleTemplates[circleType], {0, 0, 0});
    if (!circle) return;
    if (auto* anim = circle->GetComponent<engine::Animator>()) {
        anim->SetFloat(kAnimAngleStart, angleStart);
        anim->SetBool(kAnimClockwize, clockwize);
        anim->SetFloat(kAnimSpeed, speed);
    }
    const float x = _lanesStartPoint ? _lanesStartPoint->position().x : 0.0f;
    // The circle is created at the origin and moved here, before PlaceObstacle reports its
    // position.
    circle->SetPosition({x, storyLaneY(lane), 0});
    static constexpr ObstaclesType kKinds[] = {ObstaclesType::Circle1hole, ObstaclesType::Circle2hole,
                                               ObstaclesType::Circle4hole};
    PlaceObstacle(*circle, kKinds[circleType], lane);
}

// Here speed is the number of seconds one crossing takes, so a larger value makes a slower bumper:
// 2 gives 2 s each way and a loop of 4 s.
void MainGameManager::StartNewBumper(int lane, float speed) {
    REQUIRE(bumperTemplate, _bumperTemplate);
    // Side 1 starts at the left wall, the opposite of StartNewEnemyStoryMode, where 1 means the
    // right.
    const int side = engine().runRandom.Range(0, 2);
    const float y = storyLaneY(lane);
    float leftX = 0, rightX = 0;
    BumperSweepX(leftX, rightX);
    const engine::Vec3 left{leftX, y, 0};
    const engine::Vec3 right{rightX, y, 0};
    engine::GameObject* bumper = engine().Instantiate(*bumperTemplate, side == 1 ? left : right);
    if (!bumper) return;
    auto* bc = bumper->GetComponent<BumperController>();
    engine::GameObject* self = bumper;
    auto& tw = engine().tweens();
    // Builds one crossing. Only x is driven; y and z are read afresh at each step, so another
    // change to them is kept.
    auto moveX = [&tw, self, speed](float x) {
        auto t = tw.To<float>([self] { return self->position().x; },
                              [self](float v) {
                                  engine::Vec3 p = self->position();
                                  self->SetPosition({v, p.y, p.z});
                              },
                              x, speed);
        t->SetEase(engine::tween::Ease::Linear);
        return t;
    };
    // A bumper without a BumperController still sweeps; the bounce callbacks then find nothing and
    // do nothing.
    engine::Ref<BumperController> ref = bc;
    auto leftBurst = [ref] {
        if (auto* b = ref.Get()) b->PlayLeftBounce();
    };
    auto rightBurst = [ref] {
        if (auto* b = ref.Get()) b->PlayRightBounce();
    };
    auto seq = tw.MakeSequence();
    // Each loop is a bounce at the starting wall, a crossing, a bounce at the far wall and the way
    // back. It ends where it began, so the restart shows no jump.
    if (side == 1)
        seq->AppendCallback(leftBurst).Append(moveX(right.x)).AppendCallback(rightBurst).Append(moveX(left.x));
    else seq->AppendCallback(rightBurst).Append(moveX(left.x)).AppendCallback(leftBurst).Append(moveX(right.x));
    // Aimed at the bumper, so destroying it ends the sweep too.
    seq->SetTarget(self).SetLoops(-1, engine::tween::LoopType::Restart);
    // Starts the bumper somewhere within its first crossing, so that bumpers do not all move in
    // step. With speed 2 a draw of 0.5 puts it a quarter of the way across. The max keeps a
    // negative speed from turning the range around.
    seq->Goto(engine().runRandom.Range(0.0f, std::max(speed, 0.0f)), true);
    _bumperTweens.push_back(seq);
    PlaceObstacle(*bumper, ObstaclesType::Bumper, lane);
}

void MainGameManager::StartNewEnemyStoryMode(int lane, int enemyType, float speed) {
    // Drawn before the template check, so a missing template still uses up one number and the
    // later obstacles keep their draws. StartNewCircle checks first and draws nothing in that
    // case.
    const int side = engine().runRandom.Range(0, 2);
    if (enemyType < 0 || enemyType >= static_cast<int>(_enemyTemplates.size()) || !_enemyTemplates[enemyType]) {
        engine().log.Error("MGM: no enemy template " + std::to_string(enemyType) + " for lane " + std::to_string(lane));
        return;
    }
    engine::GameObject* enemy = engine().Instantiate(_enemyTemplates[enemyType], {0, 0, 0});
    if (!enemy) return;
    // Done before the movement starts, so the level script is enabled and knows its manager when
    // StartMoveFromTo is called.
    SetEnemyScriptParametersStoryMode(*enemy, lane);
    const float y = storyLaneY(lane);
    const engine::Vec3 start{side == 1 ? _startXRight : _startXLeft, y, 0};
    const engine::Vec3 end{side == 1 ? _startXLeft : _startXRight, y, 0};
    static constexpr ObstaclesType kKinds[] = {ObstaclesType::EnemyTumboloSmall, ObstaclesType::EnemyTumboloMedium,
                                               ObstaclesType::EnemyTumboloBig};
    // Set before PlaceObstacle so the event reports the edge the enemy starts from, not the
    // origin.
    enemy->SetPosition(start);
    PlaceObstacle(*enemy, enemyType < 3 ? kKinds[enemyType] : ObstaclesType::EnemyTumboloSmall, lane);
    if (auto* se = enemy->GetComponent<StoryEnemyController>()) se->StartMoveFromTo(start, end, speed);
}

void MainGameManager::SetEnemyScriptParametersStoryMode(engine::GameObject& enemy, int lane) {
    // The enemy templates serve both modes and may carry both scripts. The endless one is switched
    // off here so that only the level's script moves the enemy.
    if (auto* pe = enemy.GetComponent<PongEnemyController>()) pe->SetEnabled(false);
    if (auto* se = enemy.GetComponent<StoryEnemyController>()) {
        se->SetEnabled(true);
        se->gm = this;
    }
    // Lower lanes get the higher order and are drawn in front: in a level of 20 lanes, lane 0 gets
    // 21 and lane 19 gets 2.
    if (auto* spr = enemy.GetComponentInChildren<engine::SpriteRenderer>())
        spr->sortingOrder = _numberOfLanesStory - lane + 1;
}

// ---- finish and clearing ----------------------------------------------------------------------

void MainGameManager::FinishStoryPhase1() {
    REQUIRE(sp, _sp);
    // The state stays GameRunning for the two seconds until phase 2, so the flag is what stops a
    // second touch of the finish from raising the level again and ending the run twice.
    if (sp->gameType != GameType::Story || sp->gameState != GameState::GameRunning || _touchesDisabledByFinish) return;
    if (auto* cam = _mainCamera.Get()) {
        engine::GameObject* camGo = &cam->gameObject();
        engine()
            .tweens()
            .Shake([camGo] { return camGo->position(); }, [camGo](engine::Vec3 p) { camGo->SetPosition(p); }, 0.7f,
                   {0.5f, 1.5f, 0}, 20, 90, true)
            ->SetTarget(camGo);
    }
    if (auto* bg = _storyBgController.Get()) bg->PlaySaluts();
    _touchesDisabledByFinish = true;
    if (auto* cf = _cameraFollow.Get()) cf->SetEnabled(false);
    if (auto* pb = _progressBar.Get()) pb->gameObject().SetActive(false);
    if (auto* tb = Toolbox::Instance(); tb && tb->soundManager) tb->soundManager->PlayFinishSound();
    // Raised at the touch of the finish, so the next start already picks the following level.
    // _levelIndex still names the one just played.
    sp->SetCurrentLevel(engine::AddSaturated(sp->CurrentLevel(), 1));
    if (auto* anim = _bgBlocLastAnimator.Get()) anim->SetTrigger(kAnimFinish);
    if (auto* brg = _bigRedGuy.Get()) brg->canMove = false;
    onFinish.Raise();
    EndRun("won");
    // Leaves the finish animation and the salutes two seconds on screen before the curtain closes.
    Invoke([this] { FinishStoryPhase2(); }, 2.0f);
}

void MainGameManager::FinishStoryPhase2() { StartCoroutine(FinishStoryPhase2Corutine()); }

engine::Routine MainGameManager::FinishStoryPhase2Corutine() {
    REQUIRE_CO(sp, _sp);
    // A won level ends in the same state as a death. It is one of the two states from which
    // StartStoryModeCorutine goes on to build a level.
    sp->gameState = GameState::GameDead;
    CloseSplash(kSplashTime);
    co_await engine::WaitForSeconds(kSplashTime);

    // The camera's jump back, the chaser's vanishing and the clearing all wait for the closed
    // curtain, so the player sees none of them.
    if (auto* cam = _mainCamera.Get()) cam->gameObject().SetPosition(_cameraDefPos);
    if (auto* brg = _bigRedGuy.Get()) brg->Disappear();
    ClearStoryMode();
    OpenSplash(kSplashTime);
    co_await engine::WaitForSeconds(kSplashTime);

    if (EndGameChestDue() && _uiController) {
        // Lowered before the popup opens; a flag still set from an earlier run would satisfy half
        // of the wait below at once.
        sp->canContinueShowEndGameScreen = false;
        _uiController->ShowChestAfterGame();
        // A video watched for the chest lets the flag go early; the popup itself must close too.
        // (Only trivially copied captures here: the compiler mishandles others in a co_await.)
        co_await engine::WaitUntil([this, sp] {
            // Looked up again at each check, so a screen that goes away during the wait counts as
            // a closed popup instead of being used after its end.
            const RunScreens* ui = _uiController.Get();
            return sp->canContinueShowEndGameScreen && !(ui && ui->EndGameChestOpen());
        });
    }
    if (auto* g = _storyContainer.Get()) g->SetActive(false);
    if (_uiController) {
        _uiController->ShowUI();
        _uiController->ShowEndGameNode(true);
    }
}

void MainGameManager::ClearStoryMode() {
    if (auto* bg = _storyBgController.Get()) bg->ClearAll();
    if (auto* box = _obstaclesContainer.Get()) {
        // Walks over a copy, since destroying a child may change the container's own list during
        // the loop.
        const std::vector<engine::GameObject*> children = box->children();
        for (engine::GameObject* g : children) engine().Destroy(g);
    }
    // The sweeps loop without end, so they have to be stopped here. Passing false stops them where
    // they are instead of completing them.
    for (const auto& t : _bumperTweens)
        if (t) t->Kill(false);
    _bumperTweens.clear();
}

// Clears the obstacles around the camera and leaves the coins. Those further up or down the level
// stay.
void MainGameManager::ClearVisibleObstacles() {
    REQUIRE(cam, _mainCamera);
    REQUIRE(box, _obstaclesContainer);
    const float cy = cam->gameObject().position().y;
    const float s = cam->orthographicSize;
    const std::vector<engine::GameObject*> children = box->children();
    for (engine::GameObject* g : children) {
        if (g->CompareTag(Constants::kTagCoin)) continue;
        const float y = g->position().y;
        // Compares only the obstacle's own position: with the camera at 20 and a half-height of
        // 10, anything strictly between 10 and 30 goes, while a large one centred at 31 stays even
        // if its edge is in view.
        if (y > cy - s && y < cy + s) engine().Destroy(g);
    }
}

void MainGameManager::UpdateProgress() {
    REQUIRE(c, _charController);
    // The length is 0 until a first level has been built, and dividing by it would give the bar no
    // usable value.
    if (_storyFullPathDist == 0) return;
    const float startY = _lanesStartPoint ? _lanesStartPoint->position().y : 0.0f;
    // A character 19.2 above the start of a 76.8 long path gives 0.25. The value is not clamped,
    // so it is negative below the start and above 1 past the finish.
    _progress = (c->gameObject().position().y - startY) / _storyFullPathDist;
    if (auto* pb = _progressBar.Get()) pb->SetProgress(_progress);
}

// ---- tutorial ---------------------------------------------------------------------------------

void MainGameManager::StartTutorialIfDue() {
    StatePersister* sp = _sp.Get();
    // A routine id other than 0 means the lesson is already running; a second one would fight it
    // over the game state and the finger.
    if (!sp || sp->TutorialFinished() || sp->CurrentLevel() != 0 || _tutorialRoutine) return;
    _tutorialLesson = true;
    _tutorialRoutine = StartCoroutine(TutorialTimersCorutine());
}

// Taps are held back only while the lesson is under way. Held back whenever the lesson is merely
// not done yet, a death that stopped it would leave no tap turning the character (the rest of
// the level, the next ones, the endless mode) until the third death finishes it.
bool MainGameManager::TutorialLessonRunning() const {
    StatePersister* sp = _sp.Get();
    return sp && !sp->TutorialFinished() && _tutorialLesson;
}

void MainGameManager::ShowTutorialPrompt() {
    // TutorialTimersCorutine stays in its WaitWhile until this flag is lowered again, so each
    // prompt has to raise it before the routine waits.
    _waitingForTouch = true;
    if (_tutorialFingerTemplate) {
        const float y = _charController ? _charController->gameObject().position().y - 5 : 0.0f;
        _tutorialFinger = engine().Instantiate(_tutorialFingerTemplate, {0, y, 0});
    }
    // Freezes the barrier in its present phase, so it cannot switch between fire and off while the
    // player reads the prompt.
    if (auto* anim = _tutorialLaserShockAnimator.Get()) anim->speed = 0;
}

void MainGameManager::ReleaseTutorialPrompt() {
    if (auto* finger = _tutorialFinger.Get()) engine().Destroy(finger);
    // Lets the second prompt start without a finger. The release also works when no finger
    // template is set, as there is then nothing to destroy.
    _tutorialFinger = nullptr;
    if (auto* anim = _tutorialLaserShockAnimator.Get()) anim->speed = 1;
}

// The lesson has two prompts: the first 1.3 s after its start, the second 0.4 s after the first
// tap. Each holds the game until its tap and then lets it run. These delays decide where the
// character stands relative to the laser, so they belong together with the timings written into
// the tutorial cell.
engine::Routine MainGameManager::TutorialTimersCorutine() {
    REQUIRE_CO(sp, _sp);
    co_await engine::WaitForSeconds(1.3f);

    // Only the state changes, not the time scale, so the chaser and the laser have to be stopped
    // one by one.
    sp->gameState = GameState::GamePaused;
    if (auto* brg = _bigRedGuy.Get()) brg->canMove = false;
    ShowTutorialPrompt();
    onTutorialStep.Raise("first_prompt");
    co_await engine::WaitWhile([this] { return _waitingForTouch; });

    sp->gameState = GameState::GameRunning;
    ReleaseTutorialPrompt();
    onTutorialStep.Raise("first_tap");
    co_await engine::WaitForSeconds(0.4f);

    ShowTutorialPrompt();
    sp->gameState = GameState::GamePaused;
    onTutorialStep.Raise("second_prompt");
    co_await engine::WaitWhile([this] { return _waitingForTouch; });

    sp->gameState = GameState::GameRunning;
    ReleaseTutorialPrompt();
    // The chaser has stood still since the first prompt, also during the 0.4 s between the two,
    // and is let go only after the second tap.
    if (auto* brg = _bigRedGuy.Get()) brg->canMove = true;
    onTutorialStep.Raise("second_tap");
    co_await engine::WaitForSeconds(2.0f);

    // Marked as done only two seconds after the second tap. If the routine is stopped before that,
    // the lesson stays open and is due again the next time the first level starts.
    sp->SetTutorialFinished(true);
    // Frees the id, which StartTutorialIfDue reads as a lesson still running.
    _tutorialRoutine = 0;
    _tutorialLesson = false;
    onTutorialStep.Raise("finished");
}
