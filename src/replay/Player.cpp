/*
 * Feeds a recorded run's inputs back to the game scene from the engine's frame-begin event.
 * Prepare must succeed first: it sets the starting state and subscribes the handlers. Begin then
 * presses the start button or arms the press for the next frame event, and the run-started event
 * starts the clock whose step decides which inputs are due. The run-ended event stores the end
 * text, and once that is non-empty no further input is given. Videos pass through a shared record
 * that the ad presenter fills and Apply finishes.
 */
#include "replay/Player.h"

#include <algorithm>
#include <utility>

#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/storage/RemoteSettings.h"
#include "frontend/ReviveController.h"
#include "frontend/StartUIController.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "services/AdsManager.h"
#include "services/LevelsDBManager.h"

namespace replay {

// The video "on screen": the network's playback, ended by the replay's VideoWatched or
// VideoClosed. Shared with the presenter, which the network may keep past the player.
struct Player::Video {
    platform::AdPlayback playback;
    bool showing = false;
};

Player::Player(engine::Engine& e, const content::GameScene& scene)
    : _e(e),
      _scene(scene),
      _video(std::make_shared<Video>()) {}

// The handlers capture this, so they must be unsubscribed before the player goes.
Player::~Player() {
    _e.onFrameBegin.Unsubscribe(_tokFrame);
    if (MainGameManager* gm = _scene.gm) {
        gm->onRunStarted.Unsubscribe(_tokStarted);
        gm->onRunEnded.Unsubscribe(_tokEnded);
        gm->replayDriven = false;
    }
    if (CharController* c = _scene.character) c->OnCoinCatched.Unsubscribe(_tokCoin);
}

// The checks all come before the first change to the player's state, so a refused replay leaves
// character, coins and settings as they were.
bool Player::Prepare(const Replay& r, std::string& error) {
    MainGameManager* gm = _scene.gm;
    StatePersister* sp = _scene.sp;
    if (!gm || !sp || !_scene.ui) {
        error = "the game scene is not built";
        return false;
    }
    if (r.simulationVersion != kSimulationVersion) {
        error = "This replay was recorded by another version of the game (simulation " +
                std::to_string(r.simulationVersion) + "; this one plays " + std::to_string(kSimulationVersion) +
                ") and cannot be played here";
        return false;
    }
    if (r.mode == Mode::Level) {
        LevelsDBManager* db = _scene.levels;
        if (db && !db->loaded()) db->Load();
        // Without a level database the hash counts as 0, which matches only a replay that recorded
        // 0.
        const uint64_t have = db ? db->packHash() : 0;
        if (have != r.levelPackHash) {
            error = "This replay was played on another level pack (" + std::to_string(r.levelPackHash) +
                    "; this game has " + std::to_string(have) + ") and cannot be played here";
            return false;
        }
    }
    int row = -1;
    for (int i = 0; i < static_cast<int>(sp->chars.size()); ++i)
        if (sp->chars[static_cast<size_t>(i)].name == r.character) row = i;
    if (row < 0 || sp->chars[static_cast<size_t>(row)].ability == CharAbility::RandomChar) {
        error = "the replay's character '" + r.character + "' is not one of this game's";
        return false;
    }
    for (const auto& [key, value] : r.settings) _e.remote().Set(key, value);
    sp->SetCurrentCharIndex(row);
    // Capped while still 64-bit, so the value fits an int: 3,000,000,000 recorded coins become
    // 1,000,000,000.
    sp->SetTotalCoins(static_cast<int>(std::min<uint64_t>(r.coins, 1'000'000'000)));
    sp->SetTutorialFinished(r.tutorialDone);
    if (r.mode == Mode::Level) sp->SetCurrentLevel(static_cast<int>(r.levelIndex));
    _replay = r;
    _prepared = true;

    // The videos of the run are the replay's: they end when it says, whatever the network's fill.
    if (AdsManager* ads = AdsManager::Instance())
        if (auto* net = ads->localNetwork()) {
            net->fill = platform::AdFill::Always;
            // Captures the shared record and not this, so the presenter can outlive the player. A
            // second video is turned down while one is showing.
            net->presenter = [video = _video](const platform::AdInfo&, platform::AdPlayback playback) {
                if (video->showing) return false;
                video->playback = std::move(playback);
                video->showing = true;
                return true;
            };
        }
    gm->replayDriven = true;
    _tokStarted = gm->onRunStarted.Subscribe([this] {
        _started = true;
        _clock.Start(_e);
    });
    _tokEnded = gm->onRunEnded.Subscribe([this](const char* how) {
        // The first end reported stands; later ones change neither the text nor the step.
        if (!_end.empty()) return;
        _end = how;
        _endStep = step();
    });
    if (CharController* c = _scene.character) _tokCoin = c->OnCoinCatched.Subscribe([this] { ++_levelCoins; });
    _tokFrame = _e.onFrameBegin.Subscribe([this] { OnFrameBegin(); });
    return true;
}

uint32_t Player::step() const { return _started ? _clock.Step(_e) : 0; }

int Player::score() const {
    if (_replay.mode == Mode::Level) return _levelCoins;
    return _scene.gm ? _scene.gm->currentScore : 0;
}

bool Player::Begin() {
    // Calling again after the start or while the press is armed returns true without pressing
    // twice.
    if (!_prepared || _started || _pressArmed) return _started || _pressArmed;
    if (!_scene.gm->ready() || _scene.sp->gameState != GameState::GameStartScreen) return false;
    if (_replay.startedInStep) {
        _pressArmed = true;
        return true;
    }
    Press();
    return _started;
}

void Player::Press() {
    // The seed must be in place before the button, which may start the run at once.
    _scene.gm->nextRunSeed = _replay.seed;
    if (_replay.mode == Mode::Level) _scene.ui->PlayButtonPressed();
    else _scene.ui->PongButtonPressed();
}

void Player::OnFrameBegin() {
    // The flag is cleared as it is read, so the press happens once. If it starts the run at once,
    // inputs already due follow in this same call.
    if (std::exchange(_pressArmed, false)) Press();
    if (!_prepared || !_started || !_end.empty()) return;
    const uint32_t now = step();
    // Relies on inputs being in step order: with steps 5, 7, 7, 9 and now at 7, the first three
    // are given and 9 waits. The end is checked again each time because an input may finish the
    // run.
    while (_next < _replay.inputs.size() && _replay.inputs[_next].step <= now && _end.empty())
        Apply(_replay.inputs[_next++]);
}

void Player::Apply(const Input& in) {
    MainGameManager* gm = _scene.gm;
    ReviveController* rc = nullptr;
    // With the popup absent or hidden, rc stays null and the revive inputs do nothing.
    if (engine::GameObject* popup = gm->_revivePopup.Get(); popup && popup->activeInHierarchy())
        rc = popup->GetComponent<ReviveController>();
    switch (in.kind) {
    case InputKind::Tap: gm->replayTap = true; break;
    case InputKind::Pause: gm->PauseRun(false); break;
    case InputKind::PauseCard: gm->replayEscape = true; break; // taken where Escape is
    case InputKind::Resume: gm->ResumeRunWithCount(); break;
    case InputKind::ReviveCoins:
        if (rc) rc->ContinueCoinsPressed();
        break;
    case InputKind::ReviveVideo:
        if (rc) rc->ContinueVideoPressed();
        break;
    case InputKind::ReviveDeclined:
        if (rc) rc->NoThanxPressed();
        break;
    case InputKind::VideoWatched:
        // The video still counts as showing afterwards; only VideoClosed ends it.
        if (_video->showing && _video->playback.completed) _video->playback.completed();
        break;
    case InputKind::VideoClosed:
        if (_video->showing) {
            // Cleared before the callback, so code it reaches no longer sees a video showing.
            _video->showing = false;
            if (_video->playback.closed) _video->playback.closed();
        }
        break;
    case InputKind::CoinsWindowVideo: _scene.ui->WatchRewardAD(); break;
    case InputKind::CoinsWindowClosed: _scene.ui->CloseCoins(); break;
    }
}

} // namespace replay
