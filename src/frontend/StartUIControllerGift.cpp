// The free gift of the start screen: a chest that is ready a fixed time (TimeToGift, four hours)
// after the last one was claimed, on the trusted clock, so it survives restarts and a device
// clock set forward gains nothing while network time is there.
//
// The check runs at start-up, whenever the clock reports (network time arrives a few frames
// after start), and when the game comes back from the background; in between the countdown
// runs down every frame. While the gift waits, going to the background schedules two chest
// reminders: when it becomes ready, and one period later.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "frontend/ChestNodeController.h"
#include "frontend/StartUIController.h"
#include "services/APLNotifications.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"

int StartUIController::CountdownSeconds(float timeLeft) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(std::nearbyint(timeLeft + 0.5f));
}

void StartUIController::CheckFreeGift() {
    StatePersister* sp = _sp.Get();
    QB::TimeManager* clock = QB::TimeManager::Instance();
    if (!sp || !clock) return;
    clock->ResetStampIfAhead(Constants::kTMLocalFreeGiftKey, sp->Tunables().TimeToGift());
    _timeToGift = static_cast<float>(
        clock->FireTimeWithTimeInterval(sp->Tunables().TimeToGift(), Constants::kTMLocalFreeGiftKey));
    if (_timeToGift <= 0) GiftReady();
    else UpdateGift();
}

void StartUIController::OnClockUpdated() {
    CheckFreeGift();
    // With network time the clock is ready only a few frames after start; the allowance is
    // examined then, once per launch.
    if (!_allowanceExamined) CheckCoinAllowance();
}

void StartUIController::CountDownGift() {
    if (_timeToGift <= 0) return;
    _timeToGift -= engine().time.deltaTime;
    if (_timeToGift <= 0) {
        _timeToGift = 0;
        GiftReady();
    }
    const int n = CountdownSeconds(_timeToGift);
    if (n != _timeToGiftInt && _timeToGift > 0) {
        UpdateGiftTimer(n);
        OnGiftTimerUpdate.Raise(_timeToGiftInt);
    }
}

void StartUIController::UpdateGiftTimer(int time) {
    _timeToGiftInt = time < 0 ? 0 : time;
    if (auto* t = _giftButtonTimeText.Get()) t->SetText(CountdownText(_timeToGiftInt));
}

void StartUIController::GiftReady() {
    _giftReady = true;
    OnGiftReady.Raise();
    UpdateGift();
}

void StartUIController::UpdateGift() {
    if (_giftReady) {
        SetActive(_giftButtonReadyNode, true);
        SetActive(_giftButtonWaitNode, false);
        // One blinking at a time: a second one would flicker against the first.
        if (!_blinkRoutine) _blinkRoutine = StartCoroutine(GiftButtonColorAnimateCorutine());
    } else {
        SetActive(_giftButtonReadyNode, false);
        SetActive(_giftButtonWaitNode, true);
        if (_blinkRoutine) StopCoroutine(_blinkRoutine);
        _blinkRoutine = 0;
        if (auto* img = _giftButtonBgImage.Get()) img->color = {1, 1, 1, 1};
    }
    const int left = _giftReady ? -1 : static_cast<int>(std::ceil(_timeToGift));
    if (left != _lastGiftLeft) {
        _lastGiftLeft = left;
        onGiftState.Raise(_giftReady, _giftReady ? 0 : left);
    }
}

engine::Routine StartUIController::GiftButtonColorAnimateCorutine() {
    for (;;) {
        if (auto* img = _giftButtonBgImage.Get()) img->color = kGiftBlinkColor;
        co_await engine::WaitForSeconds(kGiftBlinkTime);
        if (auto* img = _giftButtonBgImage.Get()) img->color = {1, 1, 1, 1};
        co_await engine::WaitForSeconds(kGiftBlinkTime);
    }
}

void StartUIController::ShowChest() {
    if (auto* c = _chestNodeController.Get()) c->gameObject().SetActive(true);
}

void StartUIController::GiftButtonPressed() {
    ChestNodeController* chest = _chestNodeController.Get();
    if (!chest) {
        engine().log.Warning("UI: the gift button has no chest popup (_chestNodeController)");
        return;
    }
    PlayPopupSound();
    chest->SetOpenedForRunEnd(false);
    ShowChest();
    if (_giftReady) chest->SwitchToGiftAvailable();
    else chest->SwitchToGiftOnTimerAndOnlyVideo(_timeToGiftInt);
}

void StartUIController::GiftClaimed(bool resetTimer) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    _timeToGift = static_cast<float>(sp->Tunables().TimeToGift());
    _giftReady = false;
    if (resetTimer) {
        MyDebug::Log("UI: Resetting gift timer");
        if (QB::TimeManager* clock = QB::TimeManager::Instance())
            clock->ResetTimeStampForKey(Constants::kTMLocalFreeGiftKey, 0);
    }
    UpdateGift();
    UpdateSkinsNotif();
    if (!sp->NotificationsAsked()) {
        // The first claim asks for the reminders' channel, once, when the player wants them.
        if (sp->NotificationsEnabledByUser()) sp->AskForNotifications();
        sp->SetNotificationsAsked(true);
        sp->SaveSettings();
    }
}

void StartUIController::ClaimPrizeLeftUnclaimed() {
    StatePersister* sp = _sp.Get();
    int coins = 0;
    std::string name;
    if (!sp || !sp->UnclaimedPrize(coins, name)) return;
    const StatePersister::Change change(*sp); // given once: forgotten in the save that grants it
    sp->ForgetUnclaimedPrize();
    if (coins > 0) {
        engine().log.Info("UI: " + std::to_string(coins) + " coins of a chest opened for a video and not claimed");
        sp->GrantCoins(coins);
    }
    if (!name.empty()) {
        const bool known =
            std::any_of(sp->chars.begin(), sp->chars.end(), [&name](const CharInfo& c) { return c.name == name; });
        if (!known) {
            engine().log.Warning("UI: the unclaimed prize " + name + " is no character of this game; dropped");
        } else if (!sp->IfCharOpened(name)) {
            engine().log.Info("UI: " + name + " of a chest opened for a video and not claimed");
            sp->OpenChar(name);
            sp->SetMustShowKlichnikForChar(true);
        }
    }
    GiftClaimed(true); // as the claim does: the free gift's countdown starts again
    sp->SaveSettings();
}

void StartUIController::GetCoinsFromGift(int ammount, bool fromCenter) {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    const int old = sp->GrantCoins(ammount);
    StartTextLabelUpdate(allCoinsText, old, sp->TotalCoins(), kGrantCountDelay, false);
    const engine::Ref<engine::GameObject>& from = fromCenter ? _screenCenter : _giftButtonReadyNode;
    if (auto* g = from.Get()) MakeFlyingCoins(CanvasPosition(*g));
}

void StartUIController::ShowChestAfterGame() {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    AdsManager* ads = AdsManager::Instance();
    ChestNodeController* chest = _chestNodeController.Get();
    if (chest && ads && ads->IsRewardedAdAvailable() && sp->CanShowVideoToday()) {
        chest->SetOpenedForRunEnd(true);
        ShowChest();
        chest->SwitchToContinueAfterGame();
        return;
    }
    sp->canContinueShowEndGameScreen = true;
}

bool StartUIController::BackKeyToChest() {
    // The chest popup covers everything else; it takes the key, closing only while it may be
    // closed (its close button shows).
    ChestNodeController* chest = _chestNodeController.Get();
    if (!chest || !chest->gameObject().activeSelf()) return false;
    if (chest->closeButtonShown()) {
        PlayPopupSound();
        chest->CloseChestNodeButtonPressed();
    }
    return true;
}

bool StartUIController::EndGameChestOpen() const {
    const ChestNodeController* chest = _chestNodeController.Get();
    return chest && chest->gameObject().activeInHierarchy() && chest->openedForRunEnd();
}

void StartUIController::OnApplicationPause(bool paused) {
    if (!paused) {
        CheckFreeGift();
        return;
    }
    StatePersister* sp = _sp.Get();
    // Until the clock has told the gift's state the countdown reads -1: nothing to remind of yet.
    if (!sp || _giftReady || _timeToGiftInt < 0) return;
    sp->SetChestNotification(_timeToGiftInt);
    sp->SetChestNotification(_timeToGiftInt + sp->Tunables().TimeToGift());
}

void StartUIController::OnEnable() {
    _clockToken = QB::TimeManager::OnTimeManagerUpdated().Subscribe([this](QB::TimeManager&) { OnClockUpdated(); });
}

void StartUIController::OnDisable() { QB::TimeManager::OnTimeManagerUpdated().Unsubscribe(_clockToken); }
