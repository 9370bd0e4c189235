// Holding a run still: when the player pauses it (Escape, a pad's B) and while the game is in the
// background. Game time stops, so the character, the chaser, the obstacles and the spawner all
// stand; coming back shows the same 3-2-1 count as a revive before the run moves again, so the
// player's thumb is ready. Both ways go through PauseRun and ResumeRunWithCount.
#include "core/MyDebug.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/RunScreens.h"

void MainGameManager::PauseRun(bool withCard) {
    REQUIRE(sp, _sp);
    if (_runHeld) {
        // Sent away during the count: it holds again and counts anew on the way back; a card
        // stays up until the player answers it.
        if (_counting) {
            _counting = false;
            _heldWithCard = _heldWithCard || withCard;
            if (_heldWithCard && _pauseCard) _pauseCard->SetActive(true);
            NoteRunInput(withCard ? replay::InputKind::PauseCard : replay::InputKind::Pause);
        }
        return;
    }
    if (sp->gameState != GameState::GameRunning) return;
    _runHeld = true;
    _heldWithCard = withCard;
    _heldTimeScale = engine().time.timeScale;
    engine().time.timeScale = 0;
    if (withCard && _pauseCard) _pauseCard->SetActive(true);
    MyDebug::Log(withCard ? "MGM: run paused" : "MGM: run held for the background");
    NoteRunInput(withCard ? replay::InputKind::PauseCard : replay::InputKind::Pause);
    onRunPaused.Raise();
}

void MainGameManager::ResumeRunWithCount() {
    if (!_runHeld || _counting) return;
    _counting = true;
    NoteRunInput(replay::InputKind::Resume);
    if (_pauseCard) _pauseCard->SetActive(false);
    if (auto* ui = _uiController.Get()) ui->ShowBackCounter();
    StartCoroutine(ResumeCountRoutine());
}

engine::Routine MainGameManager::ResumeCountRoutine() {
    // Game time stands still during the count, so it is counted in real time.
    co_await engine::WaitForSecondsRealtime(kResumeCount);
    if (!_counting) co_return; // held again meanwhile: that hold counts anew
    _counting = false;
    _runHeld = false;
    _heldWithCard = false;
    engine().time.timeScale = _heldTimeScale;
    MyDebug::Log("MGM: run goes on");
    onRunResumed.Raise();
}

void MainGameManager::OnApplicationPause(bool paused) {
    // A replay at the controls holds and resumes where the recorded run did, whatever the
    // window watching it does.
    if (replayDriven) return;
    if (paused) PauseRun(false);
    else if (_runHeld && !_heldWithCard) ResumeRunWithCount();
}
