/*
 * Runs the revive offer from opening to its single outcome. Enabling the popup refreshes price and
 * buttons and starts the ring, and Update then turns frame time into fixed countdown steps. Paying
 * coins, finishing a video and declining all end in Close, which leaves the result in the state
 * store and deactivates the object. Two flags steer the ring: _repeating says the countdown is
 * running, and _canAnimate is false while the coins window or a video holds it. Update goes on
 * consuming time during such a hold, so none is owed afterwards.
 */
#include "frontend/ReviveController.h"

#include <algorithm>
#include <string>

#include "core/MyDebug.h"
#include "core/RemoteTunables.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "frontend/StartUIController.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"

namespace {
SoundManager* Sound() {
    auto* tb = Toolbox::Instance();
    return tb ? tb->soundManager.Get() : nullptr;
}
} // namespace

void ReviveController::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
}

// The tunables' view keeps the price within 0 and the coins' ceiling: a price below nothing (a
// remote setting may say anything) would pay the player for a revive.
int ReviveController::Price() const { return _sp ? _sp->Tunables().CoinsForRevive() : 0; }

void ReviveController::OnEnable() {
    if (auto* s = Sound()) s->PlayPopupSound();
    if (auto* ui = _uiController.Get())
        _tokShopClosed = ui->OnCoinsShopClosed.Subscribe([this] { OnCoinsShopClosed(); });
    if (auto* t = _coinsText.Get()) t->SetText(std::to_string(Price()));
    UpdateCoinsButton();
    if (auto* v = _videoContinueButton.Get()) {
        AdsManager* ads = AdsManager::Instance();
        v->SetActive(ads && ads->IsRewardedVideoAvailable());
    }
    // A revive won by video closes with this still false; without the reset the next offer's ring
    // would stand still.
    _canAnimate = true;
    NoThanxOff();
    Invoke([this] { NoThanxOn(); }, kWaitNoThanxTime);
    StartCircleAnimation();
}

void ReviveController::OnDisable() {
    if (auto* ui = _uiController.Get()) ui->OnCoinsShopClosed.Unsubscribe(_tokShopClosed);
    _tokShopClosed = 0;
    _repeating = false;
}

void ReviveController::UpdateCoinsButton() {
    StatePersister* sp = _sp.Get();
    const StartUIController* ui = _uiController.Get();
    const bool usable = (sp && sp->TotalCoins() >= Price()) || (ui && ui->HasCoinsWindow());
    if (auto* b = _coinsContinueButton.Get()) {
        b->SetInteractable(usable);
        if (auto* img = b->gameObject().GetComponent<engine::ui::Image>())
            img->material = usable ? engine::ui::Look::Normal : engine::ui::Look::BlackAndWhite;
    }
    if (auto* icon = _coinsIcon.Get())
        icon->material = usable ? engine::ui::Look::Normal : engine::ui::Look::BlackAndWhite;
    if (auto* t = _coinsText.Get()) {
        // Usable but too dear (it opens the coins window): the price says so.
        if (!_priceInkRead) {
            // Read once, before the first write below; reading it again later could take the
            // too-dear colour for the label's own.
            _priceInk = t->color;
            _priceInkRead = true;
        }
        const bool affordable = sp && sp->TotalCoins() >= Price();
        // With a price of 100 and 40 coins, the label is red and opaque if a coins window exists,
        // otherwise its own colour at 0.45 alpha. With 100 coins it is its own colour, opaque.
        t->color = affordable || !usable ? _priceInk : kPriceTooDear;
        t->color.a = usable ? 1.0f : 0.45f;
    }
}

void ReviveController::NoThanxOff() {
    if (auto* b = _noThanxButton.Get()) b->SetInteractable(false);
    if (auto* t = _noThanxText.Get()) t->SetActive(false);
}

void ReviveController::NoThanxOn() {
    if (auto* b = _noThanxButton.Get()) b->SetInteractable(true);
    if (auto* t = _noThanxText.Get()) t->SetActive(true);
}

void ReviveController::StartCircleAnimation() {
    if (auto* c = _circleImage.Get()) c->fillAmount = 1;
    _timeLeft = kWaitTime;
    // Steps every period of game time, the first one at once.
    _repeating = true;
    _sinceStep = 0;
    // This immediate step takes the time from 5 to 4.95 and the ring to 0.99, so an unheld
    // countdown ends after about 4.95 seconds.
    UpdateCircleAnimation();
}

void ReviveController::Update() {
    if (!_repeating) return;
    _sinceStep += engine().time.deltaTime;
    // A long frame takes several steps: 0.12 s gives two and carries 0.02 over. _repeating is
    // tested again because a step may run out the time and close the popup, and a further step
    // would decline twice.
    while (_repeating && _sinceStep >= kAnimationUpdatePeriod) {
        _sinceStep -= kAnimationUpdatePeriod;
        UpdateCircleAnimation();
    }
}

void ReviveController::UpdateCircleAnimation() {
    if (!_canAnimate) return;
    _timeLeft -= kAnimationUpdatePeriod;
    if (auto* c = _circleImage.Get()) c->fillAmount = _timeLeft / kWaitTime;
    // A hundred steps of 0.05 do not add up to exactly 5 in floats; the last one must end it.
    if (_timeLeft <= kAnimationUpdatePeriod * 1e-3f) Decline();
}

void ReviveController::Close(bool revived) {
    if (StatePersister* sp = _sp.Get()) {
        sp->reviveSuccessful = revived;
        sp->canContinueAfterRevive = true;
    }
    if (revived)
        if (auto* ui = _uiController.Get()) ui->ShowBackCounter();
    _repeating = false;
    gameObject().SetActive(false);
}

void ReviveController::NoteRunInput(replay::InputKind kind) {
    if (auto* tb = Toolbox::Instance()) tb->onRunInput.Raise(kind);
}

void ReviveController::NoThanxPressed() {
    NoteRunInput(replay::InputKind::ReviveDeclined);
    Decline();
}

// A countdown that runs out enters here directly, so it raises no run input, unlike a press.
void ReviveController::Decline() {
    if (auto* s = Sound()) s->PlayButtonSound();
    Close(false);
}

void ReviveController::ContinueCoinsPressed() {
    NoteRunInput(replay::InputKind::ReviveCoins);
    if (auto* s = Sound()) s->PlayButtonSound();
    REQUIRE(sp, _sp);
    if (sp->TotalCoins() >= Price()) {
        SpendCoinsToReviveAndClose();
        return;
    }
    // Must come before the window is tried: the fallback below may set the flag back to true, and
    // clearing it afterwards would freeze the ring.
    _canAnimate = false;
    // Without a coins window to open, the offer goes on as if it had closed at once.
    if (auto* ui = _uiController.Get(); !ui || !ui->OpenCoins()) OnCoinsShopClosed();
}

// If the balance now covers the price, the revive is bought without a second press; otherwise the
// ring resumes where it stopped.
void ReviveController::OnCoinsShopClosed() {
    StatePersister* sp = _sp.Get();
    if (sp && sp->TotalCoins() >= Price()) SpendCoinsToReviveAndClose();
    else _canAnimate = true;
    UpdateCoinsButton();
}

void ReviveController::SpendCoinsToReviveAndClose() {
    // Saved at once, held at 0 whatever the price setting says.
    StatePersister* sp = _sp.Get();
    if (!sp) {
        Close(true);
        return;
    }
    // Stays in scope until the function returns, so the payment and the flags set by Close belong
    // to one change.
    const StatePersister::Change change(*sp);
    sp->GrantCoins(-static_cast<long long>(Price()));
    Close(true);
}

void ReviveController::ContinueVideoPressed() {
    NoteRunInput(replay::InputKind::ReviveVideo);
    // Held before the video is requested, so this cannot overwrite a resume from the callback or
    // the failure branch.
    _canAnimate = false;
    if (auto* s = Sound()) s->PlayButtonSound();
    AdsManager* ads = AdsManager::Instance();
    engine::Ref<ReviveController> self = this;
    if (!ads || !ads->ShowRewardedVideo([self](bool watched) {
            if (auto* rc = self.Get()) rc->OnVideoEnd(watched);
        }))
        _canAnimate = true; // nothing to show after all: the countdown goes on
}

void ReviveController::OnVideoEnd(bool watched) {
    MyDebug::Log("RC: Video ended");
    if (watched) {
        MyDebug::Log("RC: Video viewed successfully");
        Close(true);
    } else {
        _canAnimate = true;
    }
}
