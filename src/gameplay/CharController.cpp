/*
 * Moves the character each frame while a run is on and turns it round on taps and contacts. One
 * sign, `_movingDirection`, carries the state of travel: Update multiplies the speed by it, gate
 * contacts compare it with the side they block, and each change is announced through
 * onDirectionChanged. Contacts with enemies, level coins and the finish are reported through
 * events; the game manager answers a death by calling back to hide the character and later to
 * revive or reset it. Start must have recorded the start position before the first
 * ShowCharAtStart.
 */
#include "gameplay/CharController.h"

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "gameplay/CoinController.h"
#include "services/SoundManager.h"

namespace {
const int kAnimCharAction = engine::Animator::StringToHash("CharAction");
const int kAnimCharNumber = engine::Animator::StringToHash("CharNumber");
} // namespace

int CharController::kAnimReset() {
    static const int id = engine::Animator::StringToHash("Reset");
    return id;
}

void CharController::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
}

void CharController::Start() {
    // The marker's position is applied before the local position is recorded, because
    // ShowCharAtStart puts the character back on `_defLocalPos` for each run.
    if (auto* sp = _startPosition.Get()) gameObject().SetPosition(sp->position());
    _defLocalPos = gameObject().localPosition();
    if (auto* tb = Toolbox::Instance()) _sm = tb->soundManager;
    _charSoundCounter = 1;
}

void CharController::Update() {
    REQUIRE(sp, _sp);
    // The start screen's menu has no backdrop: the character waiting on the field under it would
    // peek out beside the gift button and its badge, which sit where it stands on some screens.
    // With its bottom row the menu shows the character of its own (the very first start has
    // neither, and leaves the one on the field in sight); the field's shows again with the run.
    if (engine::SpriteRenderer* look = _spr.Get()) {
        const engine::GameObject* row = _menuBottomRow.Get();
        if (sp->gameState == GameState::GameStartScreen && row && row->activeInHierarchy()) {
            if (look->enabled()) look->SetEnabled(false);
            // Remembers that the menu covers the look, so the branch below switches it back on
            // once, unless a death is hiding it.
            _hiddenUnderMenu = true;
        } else if (_hiddenUnderMenu) {
            _hiddenUnderMenu = false;
            if (!_isDead) look->SetEnabled(true);
        }
    }
    if (sp->gameState != GameState::GameRunning) return;
    // The sign gives the way: at 13 units per second, a frame of 0.02 s moves it 0.26 units up or
    // down.
    gameObject().TranslateLocalUp(moveSpeed * engine().time.deltaTime * static_cast<float>(_movingDirection));
}

// The trail is cleared before the jump, after it and again one frame later, so that no streak is
// left between the old place and the start.
void CharController::ShowCharAtStart() {
    if (_trail) _trail->Clear();
    _isDead = false;
    if (_spr) _spr->SetEnabled(true);
    gameObject().SetLocalPosition(_defLocalPos);
    // Follows the move, so a change back from running down is announced with the start's height.
    SetDirection(1);
    SwitchToCharAction(CharAction::Idle);
    if (_trail) _trail->Clear();
    if (_anim) _anim->SetTrigger(kAnimReset());
    if (_sm) _sm->PlayReviveSound();
    StartCoroutine(ClearTrailNextFrame());
}

engine::Routine CharController::ClearTrailNextFrame() {
    co_await engine::NextFrame();
    if (_trail) _trail->Clear();
}

void CharController::SwitchToCharAction(CharAction a) {
    currentCharAction = a;
    if (_anim) _anim->SetInteger(kAnimCharAction, static_cast<int>(a));
}

void CharController::SwitchToCharType(int charType) {
    StatePersister* sp = _sp.Get();
    // A number outside the table only skips the log line; the animator still receives it.
    if (sp && charType >= 0 && charType < static_cast<int>(sp->chars.size()))
        MyDebug::Log("Char: switch to type - " + sp->chars[charType].name);
    if (_anim) _anim->SetInteger(kAnimCharNumber, charType);
}

void CharController::ChangeTrailColor(engine::Color c) {
    if (!_trail) return;
    _trail->startColor = c;
    _trail->endColor = c.WithAlpha(0);
}

void CharController::ChangeDirection() {
    // The turn and its event come before the state check, so the direction flips in every state.
    // Sound and running animation are kept for a run or the tutorial's pause, when the game
    // manager still passes on a prompted tap.
    _movingDirection = -_movingDirection;
    onDirectionChanged.Raise(_movingDirection, gameObject().position().y);
    REQUIRE(sp, _sp);
    const bool running = sp->gameState == GameState::GameRunning;
    const bool tutorialPause = sp->gameState == GameState::GamePaused && !sp->TutorialFinished();
    if (!running && !tutorialPause) return;
    PlayDirectionChangeSound();
    SwitchToCharAction(_movingDirection < 0 ? CharAction::RunDown : CharAction::RunUp);
}

void CharController::PlayDirectionChangeSound() {
    // Counting restarts at 1, so with the default maximum of 3 a voice line is possible from the
    // second turn on: 1 becomes 2, then 3.
    _charSoundCounter++;
    // Sounds draw from the general generator, not from `runRandom`, so they cannot shift the
    // enemies of a seeded run.
    auto& rng = engine().random;
    const int r = rng.Range(0, 100);
    SoundManager* sm = _sm.Get();
    // With a factor of 0.25, rolls of 0 to 24 pass, 25 in 100.
    if (_personalSoundFactor * 100 > static_cast<float>(r) && _charSoundCounter >= _charPersonalSoundMaxCounter) {
        const float v = rng.Value();
        if (sm) {
            if (v > 0.7f) sm->PlayLunexSound();
            else if (StatePersister* sp = _sp.Get()) sm->PlayCharSound(sp->currentCharType);
        }
        _charSoundCounter = 1;
    } else if (sm) {
        sm->PlayChangeDirSound();
    }
}

void CharController::SetDirection(int dir) {
    if (dir == _movingDirection) return;
    _movingDirection = dir;
    onDirectionChanged.Raise(_movingDirection, gameObject().position().y);
}

// `_isDead` makes OnTriggerEnter2D ignore contacts until Revive or ShowCharAtStart clears it.
void CharController::DieAndHideChar() {
    if (_trail) _trail->Clear();
    _isDead = true;
    if (_spr) _spr->SetEnabled(false);
    SwitchToCharAction(CharAction::Idle);
}

// Leaves the position alone, so the run resumes where the character died, now heading up.
void CharController::Revive() {
    SetDirection(1);
    _isDead = false;
    if (_spr) _spr->SetEnabled(true);
    SwitchToCharAction(CharAction::Idle);
    if (_anim) _anim->SetTrigger(kAnimReset());
    if (_sm) _sm->PlayReviveSound();
}

void CharController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (_isDead) return;
    const engine::GameObject& o = other.gameObject();
    // A gate turns only a character heading into it, so one already turned can leave through the
    // same collider; a bumper turns it either way.
    if ((o.CompareTag(Constants::kTagGatesUp) && _movingDirection == 1) ||
        (o.CompareTag(Constants::kTagGatesDown) && _movingDirection == -1) || o.CompareTag(Constants::kTagBumper)) {
        ChangeDirection();
        if (_sm) _sm->PlayBounceSound();
        return;
    }
    if (o.CompareTag(Constants::kTagCoin)) {
        StatePersister* sp = _sp.Get();
        if (sp && sp->gameType == GameType::Story) {
            // A coin counts once: one already caught is passed through (its shrinking picture
            // may still be touched, and not every coin's collider is switched off).
            engine::Ref<CoinController> coin = o.GetComponent<CoinController>();
            if (coin && !coin->activeAndVisible()) return;
            OnCoinCatched.Raise();
            if (coin) coin->Catched();
        }
        return;
    }
    // The death is not marked here: the event leads the game manager to DieAndHideChar, which sets
    // `_isDead`.
    if (o.CompareTag(Constants::kTagShark)) {
        if (_trail) _trail->Clear();
        OnCharDead.Raise();
        return;
    }
    if (o.CompareTag(Constants::kTagFinish)) OnCharFinish.Raise();
}

void CharController::OnTriggerStay2D(engine::Collider2D& other) {
    REQUIRE(sp, _sp);
    const engine::GameObject& o = other.gameObject();
    if (sp->gameType == GameType::Story) {
        // Only a downward run is turned, so the next stay contact changes nothing while the
        // colliders still overlap.
        if (!_isDead && o.CompareTag(Constants::kTagBigRedGuy) && _movingDirection == -1) {
            ChangeDirection();
            if (_sm) _sm->PlayBounceSound();
        }
        return;
    }
    // Covers a tap made inside a gate's collider: no new enter contact comes, so the direction is
    // checked again while the contact lasts.
    if ((o.CompareTag(Constants::kTagGatesUp) && _movingDirection == 1) ||
        (o.CompareTag(Constants::kTagGatesDown) && _movingDirection == -1)) {
        ChangeDirection();
        if (_sm) _sm->PlayBounceSound();
    }
}
