/*
 * Keeps the flag that says whether the coin can be caught in step with the animator's triggers. In
 * the endless mode Show and Hide set the flag, and the coin's own contact calls Catched and raises
 * the event. In the level mode Start sets it and Catched is called from outside.
 */
#include "gameplay/CoinController.h"

#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Physics2D.h"
#include "services/SoundManager.h"

namespace {
const int kAnimUp = engine::Animator::StringToHash("Up");
const int kAnimDown = engine::Animator::StringToHash("Down");
const int kAnimCatch = engine::Animator::StringToHash("Catch");

StatePersister* Sp() {
    auto* tb = Toolbox::Instance();
    return tb ? tb->statePersister.Get() : nullptr;
}
} // namespace

void CoinController::Awake() {
    _anim = gameObject().GetComponent<engine::Animator>();
    _sp = Sp();
}

void CoinController::Start() {
    if (_sp && _sp->gameType == GameType::Story) _activeAndVisible = true;
}

void CoinController::Show() {
    if (_anim) {
        // A trigger still pending from an earlier Hide or catch could fire after Up and take away
        // the picture of a coin that can be caught.
        _anim->ResetTrigger(kAnimDown);
        _anim->ResetTrigger(kAnimCatch);
        _anim->SetTrigger(kAnimUp);
    }
    _activeAndVisible = true;
}

void CoinController::Hide() {
    if (_anim) _anim->SetTrigger(kAnimDown);
    _activeAndVisible = false;
}

void CoinController::Catched() {
    if (!_activeAndVisible) return;
    if (_anim) _anim->SetTrigger(kAnimCatch);
    _activeAndVisible = false;
    auto* tb = Toolbox::Instance();
    if (tb && tb->soundManager) tb->soundManager->PlayCoinSound(1);
    // A level coin cannot be touched again, whatever the shape of its collider.
    if (_sp && _sp->gameType == GameType::Story)
        if (auto* col = gameObject().GetComponent<engine::Collider2D>()) col->SetEnabled(false);
}

void CoinController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!_sp || _sp->gameType != GameType::Pong) return;
    if (!_activeAndVisible || !other.gameObject().CompareTag(Constants::kTagPlayer)) return;
    const std::string tag = other.gameObject().tag();
    // The flag is cleared before the event goes out, so a listener that shows this coin again is
    // not undone afterwards.
    Catched();
    OnCoinCatched.Raise(this, tag);
}
