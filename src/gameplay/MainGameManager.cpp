/*
 * Drives a run from its start through taps, enemy spawns and coins to the death and the
 * end-of-game screens. The state store's `gameState` is the shared switch: Update acts on it, Die
 * and AfterDieActions change it, and the character moves only while it says the game is running.
 * The character, the coins and the ads report through events subscribed in OnEnable. Enemy spawns
 * draw from `runRandom`, which BeginRunStream must seed first, so that a seed fixes their order of
 * draws. AfterDieActions spreads the aftermath of a death over many frames and waits on flags that
 * popups and finished videos raise.
 */
#include "gameplay/MainGameManager.h"

#include "services/GameCenterManager.h"

#include <utility>

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Math.h"
#include "engine/Renderers.h"
#include "engine/tween/TweenManager.h"
#include "gameplay/BigRedGuyController.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/CharController.h"
#include "gameplay/CoinController.h"
#include "gameplay/GatesController.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/ProgressBarController.h"
#include "gameplay/StoryEnemyController.h"
#include "platform/Haptics.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "ui/GlobalSplash.h"

void MainGameManager::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
    _mainCamera = engine().mainCamera();
    // Kept because a level's camera follows the character; AfterDieActions puts it back here when
    // the level is cleared.
    if (_mainCamera) _cameraDefPos = _mainCamera->gameObject().position();
}

// Each subscription keeps its token, which OnDisable needs to take the handler away again. The
// handlers capture this object, so the two methods must stay in step: an event added here needs
// its removal there.
void MainGameManager::OnEnable() {
    if (auto* c = _charController.Get()) {
        _tokDead = c->OnCharDead.Subscribe([this] { Die(); });
        _tokCoin = c->OnCoinCatched.Subscribe([this] { OnGotStoryCoin(); });
        _tokFinish = c->OnCharFinish.Subscribe([this] { FinishStoryPhase1(); });
    }
    auto coinHandler = [this](CoinController* cc, const std::string& tag) { CoinCatchedNotif(cc, tag); };
    if (auto* c = _coinUpController.Get()) _tokCoinUp = c->OnCoinCatched.Subscribe(coinHandler);
    if (auto* c = _coinDownController.Get()) _tokCoinDown = c->OnCoinCatched.Subscribe(coinHandler);
    _tokAdStart = AdsManager::OnAdVideoStarted().Subscribe([this] { StopMusicOnAds(); });
    // The end of a video does two jobs: it brings the music back and raises the flag
    // AfterDieActions waits for after the chest.
    _tokAdEnd = AdsManager::OnAdVideoFinished().Subscribe([this] {
        StartMusicOnAds();
        ContinueEndGame();
    });
}

void MainGameManager::OnDisable() {
    if (auto* c = _charController.Get()) {
        c->OnCharDead.Unsubscribe(_tokDead);
        c->OnCoinCatched.Unsubscribe(_tokCoin);
        c->OnCharFinish.Unsubscribe(_tokFinish);
    }
    if (auto* c = _coinUpController.Get()) c->OnCoinCatched.Unsubscribe(_tokCoinUp);
    if (auto* c = _coinDownController.Get()) c->OnCoinCatched.Unsubscribe(_tokCoinDown);
    AdsManager::OnAdVideoStarted().Unsubscribe(_tokAdStart);
    AdsManager::OnAdVideoFinished().Unsubscribe(_tokAdEnd);
}

void MainGameManager::Start() { StartCoroutine(StartRoutine()); }

engine::Routine MainGameManager::StartRoutine() {
    REQUIRE_CO(sp, _sp);
    const int idx = sp->CurrentCharIndex();
    MyDebug::Log("MGM: Current char - " +
                 (idx >= 0 && idx < static_cast<int>(sp->chars.size()) ? sp->chars[idx].name : std::string("?")));
    // The orthographic size is half the height of the view, so it is doubled before the aspect is
    // applied: size 10 and aspect 0.5 give a width of 10.
    if (auto* cam = _mainCamera.Get()) _cameraWidth = 2 * cam->orthographicSize * cam->aspect;
    sp->gameState = GameState::GameStartScreen;
    _ready = true;
    co_return;
}

// The order of the checks decides what an input means: a held run comes first, then Escape, then
// the tutorial's pause, and last the running game. A tap is handled before the spawn timers, so it
// counts in the frame it is made.
void MainGameManager::Update() {
    REQUIRE(sp, _sp);
    // A held run takes no tap: only the card's button, or Escape on the card, lets it go on.
    if (_runHeld) {
        if (!replayDriven && _heldWithCard && !_counting && engine().input.KeyDown("escape")) ResumeRunWithCount();
        return;
    }
    const GameState state = sp->gameState;
    // Escape pauses a run on its card; a replay pauses where the recorded run did.
    const bool escape = replayDriven ? std::exchange(replayEscape, false) : engine().input.KeyDown("escape");
    if (state == GameState::GameRunning && escape) {
        PauseRun(true);
        return;
    }
    // A replay presses for the player: the frame's own input counts for nothing.
    const bool press = replayDriven ? std::exchange(replayTap, false) : PressBegan();
    if (state == GameState::GamePaused) {
        // The pause takes taps for the lesson alone, which stops the game at its prompts.
        if (TutorialLessonRunning() && press) Touched();
        return;
    }
    if (state != GameState::GameRunning) return;
    if (press) Touched();
    if (sp->gameType == GameType::Story) UpdateProgress();
    if (sp->gameType == GameType::Pong) {
        const float dt = engine().time.deltaTime;
        // Spawning comes before the interval's change, so an enemy due in this frame sets the next
        // wait from the interval as it stood. The timer is set anew, not added to, so a late
        // frame's overrun is dropped: at 0.01 s left and a frame of 0.02 s, the next wait is still
        // the full interval.
        _timeToSpawn -= dt;
        if (_timeToSpawn <= 0) {
            StartNewEnemyPongMode();
            _timeToSpawn = _currentSpawnTime;
        }
        // The interval takes one step about once a second, whatever the frame rate.
        _timeToChangeCurrentSpawnTime -= dt;
        if (_timeToChangeCurrentSpawnTime <= 0) {
            UpdateSharkStartInterval();
            _timeToChangeCurrentSpawnTime = 1;
        }
        if (engine().development) DebugDrawLanes();
    }
}

void MainGameManager::Touched() {
    if (_touchesDisabledByFinish) return;
    REQUIRE(sp, _sp);
    // Noted before the lesson can refuse it, so the record holds each tap that reached the run,
    // and a replay meets the same refusals.
    NoteRunInput(replay::InputKind::Tap);
    // During a lesson a tap counts only at a prompt. The flag is lowered after the turn, so a
    // second tap is refused until the next prompt raises it.
    if (TutorialLessonRunning() && !_waitingForTouch) return;
    if (_uiController && _uiController->HapticsSupported() && sp->HapticsEnabled() && _haptics) _haptics->LightImpact();
    if (auto* c = _charController.Get()) c->ChangeDirection();
    _waitingForTouch = false;
}

// Starts an endless run from the start screen or after a death; in other states it does nothing.
// The stream is seeded and the timers and lanes are reset before the state turns to running, since
// Update spawns from them as soon as it does. The start is announced last, when listeners find the
// run fully set up.
void MainGameManager::StartPongMode() {
    REQUIRE(sp, _sp);
    if (sp->gameState != GameState::GameStartScreen && sp->gameState != GameState::GameDead) return;
    sp->gameType = GameType::Pong;
    // With a score server an endless run is played on the player's own course (or the day's).
    if (!nextRunSeed)
        if (auto* boards = GameCenterManager::Instance()) nextRunSeed = boards->TakeCourseSeed();
    BeginRunStream();
    ResetSpawnTime();
    PrepareEvilLanesArray();
    if (auto* g = _pongContainer.Get()) g->SetActive(true);
    if (auto* g = _storyContainer.Get()) g->SetActive(false);
    // EndGameChestDue reads this count after the run, so it includes the game being started.
    sp->gameInDay++;
    // The saturating sum stops at the limit of the type, so a full counter does not wrap round to
    // a negative one.
    sp->SetMatchesCount(engine::AddSaturated(sp->MatchesCount(), 1));
    if (_scoreText) _scoreText->gameObject().SetActive(true);
    ShowGates();
    if (_coinUpController) _coinUpController->gameObject().SetActive(true);
    if (_coinDownController) _coinDownController->gameObject().SetActive(true);
    // Only the upper coin starts out catchable, as the character sets off upwards;
    // CoinCatchedNotif then shows the two by turns.
    if (_coinUpController) _coinUpController->Show();
    sp->gameState = GameState::GameRunning;
    _touchesDisabledByFinish = false;
    currentScore = 0;
    UpdateScoreOnGameField();
    UpdateCharAtStart();
    if (_charController) _charController->gameObject().SetActive(true);
    onRunStarted.Raise();
}

void MainGameManager::BeginRunStream() {
    // Must precede the new seed, so that listeners of the old run's end still find its own seed in
    // place.
    EndRun("quit"); // a level left for the menu midway never ended
    _runSeed = nextRunSeed ? *nextRunSeed : engine().random.Next();
    // A chosen seed serves one run; without the reset the following run would repeat the same
    // course.
    nextRunSeed.reset();
    engine().runRandom.Seed(_runSeed);
    _runOn = true;
}

// Several paths may end the same run, but it is announced once: the first call lowers `_runOn`,
// and does so before raising, so a handler that calls back in finds the run already over.
void MainGameManager::EndRun(const char* how) {
    if (!_runOn) return;
    _runOn = false;
    onRunEnded.Raise(how);
}

// Input outside a run is not passed on, so menu taps stay out of the record.
void MainGameManager::NoteRunInput(replay::InputKind kind) {
    if (auto* tb = Toolbox::Instance(); tb && _runOn) tb->onRunInput.Raise(kind);
}

// Two numbers are in play: `selected` is the player's choice and gives the trail's colour, while
// `currentCharType` is the look worn in this run. They differ when the choice is the random
// character, whose look is drawn here at each start.
void MainGameManager::UpdateCharAtStart() {
    REQUIRE(c, _charController);
    REQUIRE(sp, _sp);
    if (sp->chars.empty()) return;
    int selected = sp->CurrentCharIndex();
    if (selected < 0 || selected >= static_cast<int>(sp->chars.size()))
        selected = 0; // a stale index from an older table
    sp->currentCharType = selected;
    if (sp->chars[selected].ability == CharAbility::RandomChar) sp->currentCharType = sp->GetRandomCharNumber();
    c->SwitchToCharType(sp->currentCharType);
    c->ChangeTrailColor(sp->chars[selected].trailColor);
    c->ShowCharAtStart();
}

void MainGameManager::ShowSelectedCharWaiting() {
    REQUIRE(c, _charController);
    REQUIRE(sp, _sp);
    if (sp->chars.empty() || sp->gameState != GameState::GameStartScreen) return;
    int selected = sp->CurrentCharIndex();
    if (selected < 0 || selected >= static_cast<int>(sp->chars.size())) selected = 0;
    // The random character stands in its own look; its draw is made when the run starts.
    c->SwitchToCharType(selected);
}

void MainGameManager::UpdateScoreOnGameField() {
    if (_scoreText) _scoreText->SetText(std::to_string(currentScore));
}

// The step is the range divided by the phase: from 2 s down to 1 s in a phase of 4 gives 0.25 s a
// step. A phase of zero gives no step, and the interval stays at its maximum.
void MainGameManager::ResetSpawnTime() {
    _currentSpawnTime = _maxSpawnTime;
    _timeToSpawn = _maxSpawnTime;
    _speedIncDelta = _spawnTimeChangePhase != 0 ? (_maxSpawnTime - _minSpawnTime) / _spawnTimeChangePhase : 0.0f;
}

// The interval swings between its bounds and may pass one by up to a step before turning. With
// bounds 1 and 2 and a step of 0.25 it goes 1.25, 1, 0.75, where the sign flips, then 1, 1.25 and
// on up to 2.25, where it flips again.
void MainGameManager::UpdateSharkStartInterval() {
    _currentSpawnTime -= _speedIncDelta;
    if (_currentSpawnTime < _minSpawnTime || _currentSpawnTime > _maxSpawnTime) _speedIncDelta = -_speedIncDelta;
}

void MainGameManager::PrepareEvilLanesArray() {
    // Lane 0 lies on the lower point and no lane lies on the upper one: points at -8 and 8 with 4
    // lanes give a spacing of 4 and lanes at -8, -4, 0 and 4.
    if (_upRightSpawnPoint && _downRightSpawnPoint && _numberOfLanes > 0)
        _evilLaneGridSize = (_upRightSpawnPoint->position().y - _downRightSpawnPoint->position().y) /
                            static_cast<float>(_numberOfLanes);
    // Assigning also frees lanes left busy by the last run; a negative lane count gives an empty
    // list.
    _evilLanesBusyStatus.assign(static_cast<size_t>(std::max(_numberOfLanes, 0)), false);
}

void MainGameManager::ClearEvilLanesArray() {
    for (size_t i = 0; i < _evilLanesBusyStatus.size(); ++i) _evilLanesBusyStatus[i] = false;
}

// Picks evenly among the free lanes and marks the pick busy until EnemyGone frees it. With lanes 1
// and 3 of 5 busy the list is 0, 2, 4, and a draw of 1 gives lane 2. When all are busy it returns
// -1 without drawing.
int MainGameManager::GetNewEnemyLane() {
    std::vector<int> free;
    for (int i = 0; i < static_cast<int>(_evilLanesBusyStatus.size()); ++i)
        if (!_evilLanesBusyStatus[i]) free.push_back(i);
    if (free.empty()) return -1;
    const int lane = free[engine().runRandom.Range(0, static_cast<int>(free.size()))];
    _evilLanesBusyStatus[lane] = true;
    return lane;
}

float MainGameManager::laneY(int lane) const {
    const float base = _downRightSpawnPoint ? _downRightSpawnPoint->position().y : 0.0f;
    return base + static_cast<float>(lane) * _evilLaneGridSize;
}

// Sends one enemy across a free lane. The order of the draws (lane, template, side, time) is part
// of what a seed means: swapping them, or adding one between them, would change the course of
// every seeded run.
void MainGameManager::StartNewEnemyPongMode() {
    auto& rng = engine().runRandom;
    const int lane = GetNewEnemyLane();
    const int count = static_cast<int>(_enemyTemplates.size());
    int templateIndex = rng.Range(0, count);
    // With a single template there is nothing else to draw; take it rather than loop for ever.
    while (count > 1 && templateIndex == _prevSharkType) templateIndex = rng.Range(0, count);
    const int side = rng.Range(0, 2);
    const float moveTime = rng.Range(_minSpeedTime, _maxSpeedTime);
    // Tested after the draws, so an enemy dropped for want of a lane still uses up its template,
    // side and time.
    if (lane == -1 || count == 0) return;
    _prevSharkType = templateIndex;
    engine::GameObject* enemy = engine().Instantiate(_enemyTemplates[templateIndex], {0, 0, 0});
    if (!enemy) return;
    SetEnemyScriptParametersPongMode(*enemy, lane);
    const float upLeftX = _upLeftSpawnPoint ? _upLeftSpawnPoint->position().x : 0.0f;
    const float upRightX = _upRightSpawnPoint ? _upRightSpawnPoint->position().x : 0.0f;
    const float y = laneY(lane);
    // Side 1 starts at the right point and side 0 at the left; both end one unit beyond the
    // opposite point.
    const engine::Vec3 from{side == 1 ? upRightX : upLeftX, y, 0};
    const engine::Vec3 to{side == 1 ? upLeftX - 1 : upRightX + 1, y, 0};
    onSpawn.Raise(SpawnInfo{lane, templateIndex, side, moveTime, from.x, to.x, y});
    if (auto* pe = enemy->GetComponent<PongEnemyController>()) pe->MoveFromTo(from, to, moveTime, true);
}

void MainGameManager::SetEnemyScriptParametersPongMode(engine::GameObject& enemy, int lane) {
    if (auto* pe = enemy.GetComponent<PongEnemyController>()) {
        // FallAllEvils tells an endless enemy by this enabled controller, so it has to be on
        // before the enemy can be asked to fall.
        pe->SetEnabled(true);
        pe->gm = this;
        pe->lane = lane;
    }
    // Lower lanes get the higher sorting order: with 5 lanes, lane 0 gets 6 and lane 4 gets 2.
    if (auto* spr = enemy.GetComponentInChildren<engine::SpriteRenderer>())
        spr->sortingOrder = _numberOfLanes - lane + 1;
}

void MainGameManager::EnemyGone(int lane) {
    // The range check keeps a lane number that does not fit the present list from writing outside
    // it; the event is raised either way.
    if (lane >= 0 && lane < static_cast<int>(_evilLanesBusyStatus.size())) _evilLanesBusyStatus[lane] = false;
    onLaneFree.Raise(lane);
}

void MainGameManager::DebugDrawLanes() {
    REQUIRE(left, _downLeftSpawnPoint);
    REQUIRE(right, _downRightSpawnPoint);
    const float x0 = left->position().x, x1 = right->position().x;
    for (int i = 0; i < _numberOfLanes; ++i)
        engine().debugLines.push_back({{x0, laneY(i)}, {x1, laneY(i)}, engine::Color(1, 1, 0, 0.5f)});
}

void MainGameManager::OnLinkSelection(const std::string& linkId, const std::string&, int) {
    REQUIRE(sp, _sp);
    // Without an opener the link does nothing, and ids other than the two below are ignored.
    if (!openUrl) return;
    if (linkId == "policy") openUrl(sp->Tunables().PrivacyURL());
    else if (linkId == "terms") openUrl(sp->Tunables().TermsURL());
}

void MainGameManager::StopMusicOnAds() {
    auto* tb = Toolbox::Instance();
    if (tb && tb->soundManager) tb->soundManager->StopMusic();
}

void MainGameManager::StartMusicOnAds() {
    auto* tb = Toolbox::Instance();
    if (tb && tb->soundManager) tb->soundManager->PlayMusic();
}

void MainGameManager::ShowGates() {
    if (_gatesUp) _gatesUp->Appear();
    if (_gatesDown) _gatesDown->Appear();
}

void MainGameManager::HideGates() {
    if (_gatesUp) _gatesUp->Disappear();
    if (_gatesDown) _gatesDown->Disappear();
}

void MainGameManager::HideCoins() {
    if (_coinDownController) _coinDownController->Hide();
    if (_coinUpController) _coinUpController->Hide();
}

// Marks the game dead first, which stops the character, the spawns and further taps, then ends the
// lesson, reports the death and starts the aftermath and the camera's shake.
void MainGameManager::Die() {
    REQUIRE(sp, _sp);
    sp->gameState = GameState::GameDead;
    // A death ends the tutorial's lesson too; it starts over after a revive or with the next
    // attempt.
    _tutorialLesson = false;
    if (_tutorialRoutine) {
        // Stopping the routine midway skips its own tidying up, so the finger, the awaited touch
        // and the barrier's animation speed are put right here.
        StopCoroutine(_tutorialRoutine);
        _tutorialRoutine = 0;
        _waitingForTouch = false;
        if (auto* finger = _tutorialFinger.Get()) engine().Destroy(finger);
        if (auto* anim = _tutorialLaserShockAnimator.Get()) anim->speed = 1;
    }
    // Raised while the character still stands where it died, before the routine hides it.
    if (auto* c = _charController.Get()) onDeath.Raise(c->gameObject().position());
    // An endless run and a level's second death end here; a level's first death waits for the
    // revive offer's answer.
    if (sp->gameType == GameType::Pong || _deathsCounter >= 1) EndRun("dead");
    // The first step of the routine runs at once, before the shake starts.
    StartCoroutine(AfterDieActions());
    if (auto* cam = _mainCamera.Get()) {
        engine::GameObject* camGo = &cam->gameObject();
        auto& tw = engine().tweens();
        tw.Shake([camGo] { return camGo->position(); }, [camGo](engine::Vec3 p) { camGo->SetPosition(p); },
                 timeToFallDown, {1, 1, 1}, 25, 90, true)
            ->SetTarget(camGo);
        // The shake works on a vector, so the camera's z angle travels in the x part; the setter
        // writes back z alone and keeps the other two angles.
        tw.Shake(
              [camGo] {
                  return engine::Vec3{camGo->localEulerAngles().z, 0, 0};
              },
              [camGo](engine::Vec3 r) {
                  engine::Vec3 e = camGo->localEulerAngles();
                  e.z = r.x;
                  camGo->SetLocalEulerAngles(e);
              },
              timeToFallDown, {1, 0, 0}, 25, 10, true)
            ->SetTarget(camGo);
    }
}

engine::Routine MainGameManager::AfterDieActions() {
    REQUIRE_CO(sp, _sp);
    // Step A: the bang, the death count, the character gone.
    MyDebug::Log("[MGM] AfterDieActions");
    if (auto* c = _charController.Get()) ShowBang(c->gameObject().position());
    {
        // The run is over: its coins, the death and a new best are kept together whatever comes next.
        const StatePersister::Change change(*sp);
        // This is the stored count over all runs, while `_deathsCounter` below counts the present
        // attempt. It is raised before the next test, so the third death itself marks the tutorial
        // as finished.
        sp->SetDeathsCounter(engine::AddSaturated(sp->DeathsCounter(), 1));
        if (sp->DeathsCounter() >= 3 && !sp->TutorialFinished()) sp->SetTutorialFinished(true);
        if (sp->gameType == GameType::Pong) sp->runSetNewBest = sp->RecordScore(currentScore);
        sp->SaveSettings();
    }
    if (_uiController && _uiController->HapticsSupported() && sp->HapticsEnabled() && _haptics)
        _haptics->WarningPulse();
    MyDebug::Log("[MGM] DieAndHideChar");
    if (auto* c = _charController.Get()) c->DieAndHideChar();
    co_await engine::WaitForSeconds(bangShowTime);

    // Stays true except after a revive, where the run goes on and the end-of-game part must be
    // skipped.
    bool toStartScreen = true;
    if (sp->gameType == GameType::Pong) {
        // Step B: the enemies fall.
        FallAllEvils();
        co_await engine::WaitForSeconds(timeToFallDown);
        // Step C: the endless field goes away.
        if (_scoreText) _scoreText->gameObject().SetActive(false);
        HideGates();
        HideCoins();
        ClearEvilLanesArray();
    } else {
        // Step B: a second death in this attempt ends it; the first one offers a revive.
        _deathsCounter++;
        MyDebug::Log("[MGM] 1");
        bool revived = false;
        // Die makes the same test as `_deathsCounter >= 1`, because it runs before the increment:
        // at the second death it sees 1 and this line sees 2. Change both together.
        if (_deathsCounter > 1) {
            FallAllEvils();
            co_await engine::WaitForSeconds(timeToFallDown);
        } else {
            // Both flags are lowered before the offer opens; an answer left from an earlier offer
            // would otherwise end the wait at once.
            sp->canContinueAfterRevive = false;
            sp->reviveSuccessful = false;
            onReviveOffered.Raise();
            if (auto* popup = _revivePopup.Get()) popup->SetActive(true);
            else sp->canContinueAfterRevive = true; // no offer in this scene: declined
            MyDebug::Log("[MGM] 2");
            co_await engine::WaitUntil([sp] { return sp->canContinueAfterRevive; });
            // Step D: the offer's answer.
            MyDebug::Log("[MGM] 3");
            revived = sp->reviveSuccessful;
            onReviveResult.Raise(revived);
            if (!revived) EndRun("dead");
            if (revived) {
                if (auto* c = _charController.Get()) c->Revive();
                if (auto* tb = Toolbox::Instance(); tb && tb->soundManager) tb->soundManager->PlayReviveSound();
                // The way is cleared before the three seconds of grace. The state is still dead
                // meanwhile, so the character stands still and taps are ignored.
                ClearVisibleObstacles();
                co_await engine::WaitForSeconds(3.0f);
                // Step E: the run goes on from where the character died.
                if (auto* c = _charController.Get()) c->SwitchToCharAction(CharAction::RunUp);
                sp->gameState = GameState::GameRunning;
                toStartScreen = false;
                // A lesson the death stopped starts again at its first prompt, chaser held.
                StartTutorialIfDue();
            } else {
                FallAllEvils();
                co_await engine::WaitForSeconds(timeToFallDown);
            }
        }
        if (!revived) {
            // Step F: the level goes away behind the curtain.
            MyDebug::Log("[MGM] 4");
            if (auto* s = GlobalSplash::Instance()) s->CloseSplash(0.5f);
            // Waits as long as the curtain takes to close, so the jump of the camera and the
            // vanishing level happen behind it.
            co_await engine::WaitForSeconds(0.5f);
            if (auto* cam = _mainCamera.Get()) cam->gameObject().SetPosition(_cameraDefPos);
            if (auto* g = _storyContainer.Get()) g->SetActive(false);
            if (auto* pb = _progressBar.Get()) pb->gameObject().SetActive(false);
            // No wait lies between moving the camera and this line, so the follower has no frame
            // in which to pull it back to the character.
            if (auto* cf = _cameraFollow.Get()) cf->SetEnabled(false);
            if (auto* brg = _bigRedGuy.Get()) {
                brg->canMove = false;
                brg->Disappear();
            }
            ClearStoryMode();
        }
    }
    if (!toStartScreen) co_return;

    // Step G: the end-of-game chest when it is due, then the end-of-game node.
    MyDebug::Log("[MGM] 5");
    if (auto* s = GlobalSplash::Instance()) s->OpenSplash(0.5f);
    if (EndGameChestDue() && _uiController) {
        // Lowered before the chest appears, since any finished video raises it, even one watched
        // long before.
        sp->canContinueShowEndGameScreen = false;
        _uiController->ShowChestAfterGame();
        // A video watched for the chest lets the flag go early; the popup itself must close too.
        // (Only trivially copied captures here: the compiler mishandles others in a co_await.)
        co_await engine::WaitUntil([this, sp] {
            const RunScreens* ui = _uiController.Get();
            return sp->canContinueShowEndGameScreen && !(ui && ui->EndGameChestOpen());
        });
    }
    if (_uiController) {
        _uiController->ShowEndGameNode(false);
        _uiController->ShowUI();
    }
}

bool MainGameManager::EndGameChestDue() const {
    const StatePersister* sp = Require(*this, _sp, "_sp");
    if (!sp) return false;
    const int every = sp->Tunables().GameToShowEndGameChest();
    // With a chest every 3 games, the 3rd and 6th are due (remainder 0) and the 4th is not
    // (remainder 1). A setting of 0 avoids the division and leaves the count itself, so after a
    // counted game no chest is due.
    const int remainder = every != 0 ? sp->gameInDay % every : sp->gameInDay;
    return remainder == 0;
}

void MainGameManager::ShowBang(engine::Vec3 pos) {
    if (auto* tb = Toolbox::Instance(); tb && tb->soundManager) tb->soundManager->PlaySplishSound();
    if (bangTemplate) engine().Instantiate(bangTemplate, pos);
}

void MainGameManager::FallAllEvils() {
    for (engine::GameObject* g : engine().FindGameObjectsWithTag(Constants::kTagShark)) {
        auto* se = g->GetComponent<StoryEnemyController>();
        if (!se) continue; // parts of barriers and circles
        // An endless enemy also stops its crossing and frees its lane through its own fall.
        if (auto* pe = g->GetComponent<PongEnemyController>(); pe && pe->enabled()) {
            // An enemy already leaving is passed over, so its fall is not started twice.
            if (!pe->leaving()) pe->FallDown();
            continue;
        }
        se->FallDown();
    }
}

void MainGameManager::ContinueEndGame() {
    if (StatePersister* sp = _sp.Get()) sp->canContinueShowEndGameScreen = true;
}

void MainGameManager::CoinCatchedNotif(CoinController* cc, const std::string&) {
    // The coins take turns: catching one shows the other, so the player must cross the field
    // between points.
    if (cc == _coinUpController.Get()) {
        if (_coinDownController) _coinDownController->Show();
    } else if (cc == _coinDownController.Get()) {
        if (_coinUpController) _coinUpController->Show();
    }
    currentScore++;
    if (StatePersister* sp = _sp.Get()) sp->SetTotalCoins(engine::AddSaturated(sp->TotalCoins(), 1));
    UpdateScoreOnGameField();
}

// A level's coin adds to the total alone; the score on the field belongs to the endless mode.
void MainGameManager::OnGotStoryCoin() {
    if (StatePersister* sp = _sp.Get()) sp->SetTotalCoins(engine::AddSaturated(sp->TotalCoins(), 1));
}
