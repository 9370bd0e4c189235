#include "frontend/ChestNodeController.h"

#include <algorithm>

#include "core/MyDebug.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/tween/TweenManager.h"
#include "frontend/ChestHost.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"

const char* ChestNodeController::StateName(State s) {
    switch (s) {
    case State::Closed: return "closed";
    case State::GiftAvailable: return "available";
    case State::GiftOnTimer: return "timer";
    case State::ContinueAfterGame: return "afterGame";
    case State::ShowGift: return "showGift";
    }
    return "closed";
}

// The label sits beside the video icon when the button offers a video, in the middle when not.
void ChestNodeController::ShowVideoIcon(bool on) {
    Show(_videoIcon, on);
    if (auto* rt = _continueLabel.Get()) rt->anchoredPosition.x = on ? kLabelBesideIcon : 0;
}

// Skips an unset reference, and leaves alone a part that is already in the wanted state.
void ChestNodeController::Show(const engine::Ref<engine::GameObject>& g, bool on) {
    if (auto* p = g.Get(); p && p->activeSelf() != on) p->SetActive(on);
}

void ChestNodeController::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
}

void ChestNodeController::OnEnable() {
    if (ChestHost* ui = _uiController.Get()) {
        // The tokens are kept because OnDisable needs them to unsubscribe; without that, each
        // reopening would add another pair of handlers.
        _tokTimer = ui->GiftTimerUpdated().Subscribe([this](int t) { OnTimerUpdate(t); });
        _tokReady = ui->GiftBecameReady().Subscribe([this] { OnGiftReady(); });
    }
}

void ChestNodeController::OnDisable() {
    if (ChestHost* ui = _uiController.Get()) {
        ui->GiftTimerUpdated().Unsubscribe(_tokTimer);
        ui->GiftBecameReady().Unsubscribe(_tokReady);
    }
}

bool ChestNodeController::closeButtonShown() const {
    const engine::GameObject* c = _closeButton.Get();
    return c && c->activeSelf();
}

// Callers finish their work before calling this, since listeners run inside it. For a shown gift
// the prize fields must already be drawn: 50 is reported as prize 50 with no name, a negative
// prize with the name from the character's row.
void ChestNodeController::Enter(State s) {
    _state = s;
    TraceInfo info;
    info.state = s;
    if (s == State::ShowGift) {
        info.drawn = true;
        info.prize = _currentGift;
        if (_currentGift < 0 && _sp && _currentCharGiftIndex >= 0 &&
            _currentCharGiftIndex < static_cast<int>(_sp->chars.size()))
            info.charName = _sp->chars[static_cast<size_t>(_currentCharGiftIndex)].name;
    }
    onChestEvent.Raise(info);
}

// ---- states ------------------------------------------------------------------------------------

void ChestNodeController::SwitchOffAll() {
    // A pending delayed close of the end-of-game state would make a later state closable.
    engine().tweens().KillById(kCloseDelayId, this, false);
    Show(_closeButton, false);
    ShowVideoIcon(false);
    if (auto* b = _continueButton.Get()) {
        b->gameObject().SetActive(false);
        // Whatever an earlier video left it at: every state starts with it usable.
        b->SetInteractable(true);
        if (auto* rt = b->gameObject().GetComponent<engine::ui::RectTransform>())
            rt->anchoredPosition.y = _continueButtonOffsetWoTimer;
    }
    Show(_claimButton, false);
    Show(_panelSmall, false);
    Show(_panelBig, false);
    Show(_chestImage, false);
    Show(_coinsBlock, false);
    if (auto* i = _charIconImage.Get()) Show(engine::Ref<engine::GameObject>(&i->gameObject()), false);
    Show(_timerObject, false);
    Show(_noVideoButton, false);
}

void ChestNodeController::SwitchToGiftAvailable() {
    SwitchOffAll();
    MyDebug::Log("Chest: Gift available");
    // The video icon stays off here, and that is what makes ContinueButtonPressed open the chest
    // for nothing.
    Show(_closeButton, true);
    Show(_chestImage, true);
    if (auto* b = _continueButton.Get()) b->gameObject().SetActive(true);
    Show(_panelSmall, true);
    Enter(State::GiftAvailable);
}

void ChestNodeController::SwitchToGiftOnTimerAndOnlyVideo(int time) {
    SwitchOffAll();
    MyDebug::Log("Chest: Gift with timer and video");
    Show(_closeButton, true);
    Show(_chestImage, true);
    AdsManager* ads = AdsManager::Instance();
    const bool video = ads && ads->IsRewardedAdAvailable() && _sp && _sp->CanShowVideoToday();
    if (auto* b = _continueButton.Get()) {
        b->gameObject().SetActive(video);
        if (auto* rt = b->gameObject().GetComponent<engine::ui::RectTransform>())
            rt->anchoredPosition.y = _continueButtonOffsetWTimer;
    }
    Show(_noVideoButton, !video);
    ShowVideoIcon(true);
    Show(_timerObject, true);
    Show(_panelBig, true);
    SetTimerTo(time);
    Enter(State::GiftOnTimer);
}

void ChestNodeController::SwitchToContinueAfterGame() {
    if (auto* bg = _bgCloseButton.Get()) bg->SetInteractable(false);
    SwitchOffAll();
    MyDebug::Log("Chest: At the level end");
    Show(_chestImage, true);
    if (auto* b = _continueButton.Get()) b->gameObject().SetActive(true);
    Show(_panelSmall, true);
    ShowVideoIcon(true);
    engine::Ref<ChestNodeController> self = this;
    engine()
        .tweens()
        .DelayedCall(
            _timeToDelayCloseButton,
            [self] {
                ChestNodeController* c = self.Get();
                if (!c) return;
                if (auto* bg = c->_bgCloseButton.Get()) bg->SetInteractable(true);
                Show(c->_closeButton, true);
            },
            true)
        ->SetId(kCloseDelayId)
        .SetTarget(this);
    Enter(State::ContinueAfterGame);
}

void ChestNodeController::SwitchToShowGift() {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    SwitchOffAll();
    // A drawn prize leaves the popup through the claim button, so the background stays locked
    // until closing unlocks it.
    if (auto* bg = _bgCloseButton.Get()) bg->SetInteractable(false);
    Show(_claimButton, true);
    Show(_panelBig, true);

    const std::vector<int> chestChars = sp->GetChestClosedCharIndexes();
    const std::vector<int> values = sp->Tunables().GiftValues(); // never empty: checked when read
    auto& rng = engine().random;
    // The first entry is the character slot; once every chest character is open it is skipped.
    const int first = chestChars.empty() ? 1 : 0;
    // The upper bound of Range is left out. With the values -1, 50, 100 the count is 3: Range(0,
    // 3) can pick the character slot, while Range(1, 3) picks 50 or 100.
    const int count = static_cast<int>(values.size());
    // A table of one coin entry has nothing after the slot to skip to: it is the prize.
    const int index = first < count ? rng.Range(first, count) : 0;
    _currentGift = values[static_cast<size_t>(index)];
    if (_currentGift < 0) {
        // Stores a row of the character table, not a position in chestChars: from the rows 2 and 5
        // it becomes 2 or 5.
        _currentCharGiftIndex = chestChars[static_cast<size_t>(rng.Range(0, static_cast<int>(chestChars.size())))];
        if (engine::ui::Image* icon = _charIconImage.Get()) {
            if (ChestHost* ui = _uiController.Get())
                icon->overrideSprite = ui->CharPicture(sp->chars[static_cast<size_t>(_currentCharGiftIndex)], true);
            icon->gameObject().SetActive(true);
        }
    } else {
        if (auto* t = _coinsNumber.Get()) t->SetText(std::to_string(_currentGift));
        Show(_coinsBlock, true);
        Show(_boomParticle, true);
    }
    // A video has been watched for it: the prize is the player's now, claimed or not. (A free
    // gift not claimed stays ready, and is drawn again.)
    if (_drawnForVideo) {
        const bool row = _currentCharGiftIndex >= 0 && _currentCharGiftIndex < static_cast<int>(sp->chars.size());
        // Coins and character exclude each other here: 50 coins are kept as 50 with an empty name,
        // a character as 0 with its name.
        sp->KeepUnclaimedPrize(std::max(_currentGift, 0),
                               _currentGift < 0 && row ? sp->chars[static_cast<size_t>(_currentCharGiftIndex)].name
                                                       : "");
    }
    Enter(State::ShowGift);
}

void ChestNodeController::SetTimerTo(int time) {
    if (auto* t = _timerText.Get()) t->SetText(ChestHost::CountdownText(time));
}

void ChestNodeController::OnTimerUpdate(int time) { SetTimerTo(time); }

void ChestNodeController::OnGiftReady() {
    // Only the countdown turns into the ready gift: a drawn prize or an end-of-game chest stays.
    if (_state == State::GiftOnTimer) SwitchToGiftAvailable();
}

// ---- opening, claiming, closing ----------------------------------------------------------------

void ChestNodeController::ShowGift(bool forVideo) {
    // Set before the animation starts, because SwitchToShowGift reads it at the reveal. Each
    // opening overwrites it, so a free gift does not inherit the mark of an earlier video.
    _drawnForVideo = forVideo;
    // Once opening, a second press would draw a second prize.
    if (auto* b = _continueButton.Get()) b->SetInteractable(false);
    if (auto* tb = Toolbox::Instance(); tb && tb->soundManager) tb->soundManager->PlayChestSound();
    if (engine::Animator* a = _anim.Get()) {
        a->SetTrigger(kAnimBoom); // the opening's reveal calls SwitchToShowGift
    } else {
        engine().log.Warning("Chest: no opening animation (_anim); showing the prize at once");
        SwitchToShowGift();
    }
}

void ChestNodeController::ContinueButtonPressed() {
    // The icon alone decides between a free opening and a video; the state is not consulted.
    const bool forVideo = _videoIcon && _videoIcon->activeSelf();
    if (!forVideo) {
        ShowGift();
        return;
    }
    AdsManager* ads = AdsManager::Instance();
    // Asked again at the press, since the ad may have gone since the popup was laid out.
    if (!ads || !ads->IsRewardedAdAvailable()) {
        MyDebug::Log("Chest: No video available");
        return;
    }
    // Locked while the video runs, so that a second press cannot start another. OnVideoEnded
    // unlocks it only if the video was not viewed.
    if (auto* b = _continueButton.Get()) b->SetInteractable(false);
    MyDebug::Log("Chest: Starting video");
    engine::Ref<ChestNodeController> self = this;
    ads->ShowRewardedVideo([self](bool viewed) {
        if (ChestNodeController* c = self.Get()) c->OnVideoEnded(viewed);
    });
}

void ChestNodeController::OnVideoEnded(bool viewed) {
    MyDebug::Log("Chest: Video ended");
    if (viewed) {
        MyDebug::Log("Chest: Video viewed");
        // Only a viewed video counts towards the day; one broken off leaves the counter as it was.
        if (StatePersister* sp = _sp.Get()) sp->IncreaseTodayVideosCounter();
        ShowGift(true);
    } else {
        MyDebug::Log("Chest: Video not viewed");
        if (auto* b = _continueButton.Get()) b->SetInteractable(true);
    }
}

void ChestNodeController::NoVideoButtonPressed() { MyDebug::Log("Chest: No video available"); }

void ChestNodeController::ClaimButtonPressed() {
    StatePersister* sp = _sp.Get();
    ChestHost* ui = _uiController.Get();
    if (!sp || !ui || _state != State::ShowGift) return;
    // The prize, the countdown started again and the kept prize forgotten: one save, so that a
    // game killed now has either claimed it or not, never paid it with the gift still ready.
    const StatePersister::Change change(*sp);
    sp->ForgetUnclaimedPrize();
    if (_currentGift < 0) {
        if (_currentCharGiftIndex >= 0 && _currentCharGiftIndex < static_cast<int>(sp->chars.size())) {
            const CharInfo& c = sp->chars[static_cast<size_t>(_currentCharGiftIndex)];
            MyDebug::Log("Chest: Char from gift " + c.name);
            sp->OpenChar(c.name);
            if (auto* from = _chestImage.Get())
                ui->MakeFlyingChar(ChestHost::CanvasPosition(*from), _currentCharGiftIndex);
            sp->SetMustShowKlichnikForChar(true);
        }
    } else {
        MyDebug::Log("Chest: Coins from gift " + std::to_string(_currentGift));
        // The end-of-game chest's coins come from the middle of the screen, the free gift's
        // from the gift button. The popup knows which it is: a video watched for the chest has
        // already let the run end go on, so the run end's flag cannot tell.
        TraceInfo info;
        info.state = _state;
        info.from = _openedForRunEnd ? "centre" : "gift";
        onChestEvent.Raise(info);
        ui->GetCoinsFromGift(_currentGift, _openedForRunEnd);
    }
    ui->GiftClaimed(true);
    sp->SaveSettings();
    Show(_boomParticle, false);
    CloseChestNodeButtonPressed();
}

void ChestNodeController::CloseChestNodeButtonPressed() {
    // Set on every close, claimed or dismissed, because the run end waits for it.
    if (StatePersister* sp = _sp.Get()) sp->canContinueShowEndGameScreen = true;
    if (auto* bg = _bgCloseButton.Get()) bg->SetInteractable(true);
    Show(_boomParticle, false);
    engine().tweens().KillById(kCloseDelayId, this, false);
    // Cleared only here, after a claim has used it to choose where the coins fly from. Whoever
    // opens the popup for a run end has to set it anew.
    _openedForRunEnd = false;
    gameObject().SetActive(false);
    // Last, so that listeners find the popup already inactive and its flags reset.
    Enter(State::Closed);
}
