/*
 * Runs the start screen: the menu buttons, the end-of-game card, the settings panel, sharing, and
 * the windows opened over the menu. Start fills the labels from the state store and, on a first
 * start, hides most of the menu until ShowEndGameNode brings it back after the first run. A play
 * press takes the lock _playButtonDisabled, and ShowUI gives it back after a delay, so each run
 * has to lead back to ShowUI. Settings are written to the store and redrawn from it, while Update
 * and LateUpdate follow changes made elsewhere, such as a new balance or a popup covering the end
 * card.
 */
#include "frontend/StartUIController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/Require.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Text.h"
#include "engine/storage/AtomicFile.h"
#include "engine/tween/TweenManager.h"
#include "frontend/ChestNodeController.h"
#include "gameplay/MainGameManager.h"
#include "platform/Haptics.h"
#include "platform/ShareSheet.h"
#include "services/GameCenterManager.h"
#include "services/SoundManager.h"

namespace {

void SetText(const engine::Ref<engine::ui::Text>& t, const std::string& text) {
    if (auto* p = t.Get()) p->SetText(text);
}

// The share text: every "{0}" in the template becomes the score. The template comes from the
// remote settings, so it is only ever searched, never used as a format.
std::string ShareText(const std::string& pattern, int score) {
    const std::string value = std::to_string(score);
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 3, "{0}") == 0) {
            out += value;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

} // namespace

// Leaves an object alone when it is already in the wanted state, and accepts an empty reference,
// so callers can list elements without checking each one.
void StartUIController::SetActive(const engine::Ref<engine::GameObject>& g, bool on) {
    if (auto* p = g.Get(); p && p->activeSelf() != on) p->SetActive(on);
}

void StartUIController::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
}

void StartUIController::Start() {
    StatePersister* sp = _sp.Get();
    if (!engine().development) {
        SetActive(_debugMinusLevelButton, false);
        SetActive(_debugPlusLevelButton, false);
    }
    // Gives the store a way back to this screen.
    if (sp) sp->uiController = this;
    // Runs before the coin counter is filled below, so a balance it changes is the one shown.
    ClaimPrizeLeftUnclaimed();
    // The screen's variables: the skin button, the counter, the free gift, the badge, haptics.
    UpdateSkinButtonAfterSelect();
    SetupSkins();
    if (sp) SetText(allCoinsText, std::to_string(sp->TotalCoins()));
    CheckFreeGift();
    UpdateSkinsNotif();
    HapticsCheck();
    ShowUI();
    // Has to follow ShowUI, which switches the pong button on; the block below hides it again.
    // ShowUI also reads the flag to keep the level label hidden, so the flag is cleared only
    // further down.
    if (sp && sp->firstStartDontShowUI) {
        if (auto* t = _GDPRText.Get()) {
            // With a score server the runs leave the device: the first start says so.
            if (GameCenterManager* gc = GameCenterManager::Instance(); gc && gc->scores() &&
                t->text.find(kScoresSharedText) == std::string::npos)
                t->SetText(t->text + " " + kScoresSharedText);
            t->gameObject().SetActive(true);
            // The label's own alpha is the target of the fade. It is stored before the label is
            // made transparent, or the fade would end at 0.
            _gdprAlpha = t->color.a;
            t->color.a = 0;
            engine::ui::Text* text = t;
            engine()
                .tweens()
                .To<float>([text] { return text->color.a; }, [text](float a) { text->color.a = a; }, _gdprAlpha,
                           kNoticeFadeTime)
                ->SetTarget(&t->gameObject());
        }
        SetActive(_playPongButton, false);
        SetActive(_giftButton, false);
        SetActive(skinBtnTr, false);
        SetActive(_coinsButton, false);
        SetActive(_gcButton, false);
        SetActive(_settingsButton, false);
        if (auto* img = mainSkinImg.Get()) img->gameObject().SetActive(false);
    }
    SetPlayText("PLAY");
    UpdateLevelString();
    if (sp) sp->firstStartDontShowUI = false;
    CheckCoinAllowance();
}

void StartUIController::Update() {
    if (engine().input.KeyDown("escape")) BackKey();
    // The badge counts the balance, which a revive, a purchase or a grant may change anywhere.
    if (const StatePersister* sp = _sp.Get(); sp && sp->TotalCoins() != _badgeBalance) {
        _badgeBalance = sp->TotalCoins();
        UpdateSkinsNotif();
    }
    CountDownGift();
    RefreshCoinsVideoButton();
}

// Tells whether settings, the coins window or the chest screen covers the menu. It asks
// activeInHierarchy, so a window that is on under a hidden parent does not count. The skin shop is
// not part of the test.
bool StartUIController::PopupOverMenu() const {
    auto open = [](const engine::GameObject* g) { return g && g->activeInHierarchy(); };
    const ChestNodeController* chest = _chestNodeController.Get();
    return open(_settingsPopupNode.Get()) || open(_coinsShopNode.Get()) || (chest && open(&chest->gameObject()));
}

// Hides the end card and the logo while a popup covers them, then brings them back. If the card is
// showing when settings open, it is switched off and its flag set; on closing, the flag shows it
// again and is cleared. An element that was already hidden never gets the flag, so it stays
// hidden.
void StartUIController::LateUpdate() {
    const bool covered = PopupOverMenu();
    // `away`: the element was put away here and is to come back.
    auto putAway = [covered](engine::GameObject* element, bool& away) {
        if (!element) return;
        if (covered && element->activeSelf()) {
            element->SetActive(false);
            away = true;
        } else if (!covered && away) {
            away = false;
            element->SetActive(true);
        }
    };
    putAway(_endGameNode.Get(), _endCardUnderPopup);
    putAway(_logo.Get(), _logoUnderPopup);
}

void StartUIController::BackKey() {
    auto open = [](const engine::Ref<engine::GameObject>& g) { return g && g->activeSelf(); };
    // One press closes one layer. The chest goes first, and coins come before skins because the
    // coins window can open over the skin shop: the first press returns to the shop, the second
    // closes it.
    if (BackKeyToChest()) return;
    if (open(_settingsPopupNode)) {
        PlayPopupSound();
        CloseSettings();
    } else if (open(_coinsShopNode)) {
        PlayPopupSound();
        CloseCoins();
    } else if (open(_skinsShopNode)) {
        PlayPopupSound();
        CloseSkins();
    }
}

// ---- menu flow ----------------------------------------------------------------------------------

void StartUIController::ShowUI() {
    StatePersister* sp = _sp.Get();
    _uiShown = true;
    SetActive(_playPongButton, true);
    if (auto* t = _levelText.Get()) t->gameObject().SetActive(!(sp && sp->firstStartDontShowUI));
    if (auto* a = _anim.Get()) a->SetTrigger(kAnimShowUi);
    engine::Ref<StartUIController> self = this;
    engine()
        .tweens()
        .DelayedCall(
            kPlayLockRelease,
            [self] {
                StartUIController* ui = self.Get();
                if (!ui) return;
                ui->SetPlayButtonsInteractable(true);
                ui->_playButtonDisabled = false;
            },
            true)
        ->SetTarget(this);
}

void StartUIController::HideUI() {
    StatePersister* sp = _sp.Get();
    _uiShown = false;
    SetActive(_logo, false);
    SetActive(_endGameNode, false);
    // Both flags are dropped; otherwise a popup closed later would make LateUpdate bring the card
    // or the logo back during a run.
    _endCardUnderPopup = false;
    _logoUnderPopup = false;
    if (!(sp && sp->firstStartDontShowUI))
        if (auto* a = _anim.Get()) a->SetTrigger(kAnimHideUi);
}

// Both play buttons show the play lock: a press that would do nothing must not look as if it could.
void StartUIController::SetPlayButtonsInteractable(bool on) {
    if (auto* b = _playButton.Get()) b->SetInteractable(on);
    // The pong reference is to the whole object, so its button component is looked up, and an
    // object without one is left as it is.
    if (engine::GameObject* pong = _playPongButton.Get())
        if (auto* b = pong->GetComponent<engine::ui::Button>()) b->SetInteractable(on);
}

// Takes the lock before the game starts, so a second press, on either button, returns at the first
// line. The lock stays until ShowUI's delayed call.
void StartUIController::PlayButtonPressed() {
    if (_playButtonDisabled) return;
    SetPlayButtonsInteractable(false);
    _playButtonDisabled = true;
    MyDebug::Log("UI: Play button pressed");
    SetActive(_vectoryStoryNode, false);
    SetActive(_defeatStoryNode, false);
    if (auto* gm = _mainGameManager.Get()) gm->StartStoryMode();
}

void StartUIController::PongButtonPressed() {
    if (_playButtonDisabled) return;
    SetPlayButtonsInteractable(false);
    _playButtonDisabled = true;
    MyDebug::Log("UI: Pong button pressed");
    // Puts the menu away before the run starts. PlayButtonPressed makes no such call; it removes
    // only the two story panels.
    HideUI();
    if (auto* gm = _mainGameManager.Get()) gm->StartPongMode();
}

void StartUIController::SetPlayText(const std::string& t) { SetText(_playText, t); }

void StartUIController::UpdateLevelString() {
    // Levels are stored from 0 and shown from 1, so a stored 0 reads "LEVEL 1". The saturated
    // addition keeps the largest value from overflowing.
    if (StatePersister* sp = _sp.Get())
        SetText(_levelText, "LEVEL " + std::to_string(engine::AddSaturated(sp->CurrentLevel(), 1)));
}

// Fills the card for the run just ended. Story mode shows a victory or a defeat panel, the other
// mode a score panel, and each branch also hides the panels of the other, since the same card is
// used again. storyVictory matters only in story mode.
void StartUIController::ShowEndGameNode(bool storyVictory) {
    REQUIRE(sp, _sp);
    // True once, after the very first run: it brings back what Start hid and retires the notice.
    // The pong button is not listed, because ShowUI switches it on.
    if (!sp->WasFirstStart()) {
        if (auto* t = _GDPRText.Get()) t->gameObject().SetActive(false);
        SetActive(_giftButton, true);
        SetActive(skinBtnTr, true);
        SetActive(_coinsButton, true);
        SetActive(_gcButton, true);
        SetActive(_settingsButton, true);
        if (auto* img = mainSkinImg.Get()) img->gameObject().SetActive(true);
        sp->SetWasFirstStart(true);
    }
    SetActive(_endGameNode, true);
    SoundManager* sound = Toolbox::Sound();
    MainGameManager* gm = _mainGameManager.Get();
    const int score = gm ? gm->currentScore : 0;
    if (sp->gameType == GameType::Story) {
        SetActive(_scorePongNode, false);
        UpdateLevelString();
        _lastEndGameVictory = storyVictory ? 1 : 0;
        auto& rng = engine().random;
        if (storyVictory) {
            if (auto* img = _endGameNodeImage.Get()) img->color = _endGameNodeVictoryColor;
            if (sound) sound->PlayVictorySound();
            const auto& phrases = Constants::kVictoryPhrases;
            // The index relies on Range leaving out its upper bound: with 5 phrases it must give 0
            // to 4. The list must not be empty, since no index would then be valid.
            SetText(_victoryText,
                    engine::Uppercased(phrases[static_cast<size_t>(rng.Range(0, static_cast<int>(phrases.size())))]));
            SetActive(_vectoryStoryNode, true);
            SetActive(_defeatStoryNode, false);
            SetPlayText("PLAY");
        } else {
            if (auto* img = _endGameNodeImage.Get()) img->color = _endGameNodeDefeatColor;
            if (sound) sound->PlayDefeatSound();
            const auto& phrases = Constants::kDefeatPhrases;
            SetText(_defeatText,
                    engine::Uppercased(phrases[static_cast<size_t>(rng.Range(0, static_cast<int>(phrases.size())))]));
            SetActive(_vectoryStoryNode, false);
            SetActive(_defeatStoryNode, true);
            SetPlayText("REPLAY");
        }
    } else {
        // Endless runs are never counted as a victory, whatever storyVictory says.
        _lastEndGameVictory = 0;
        if (auto* img = _endGameNodeImage.Get()) img->color = _endGameNodeVictoryColor;
        SetActive(_scorePongNode, true);
        if (sound) sound->PlayScoresSound();
        // The run's end has kept a new best already; a score shown without one is kept here.
        const bool record = sp->runSetNewBest || sp->RecordScore(score);
        // Cleared once read, or the next run's score would pass for a best as well. While the flag
        // is set, RecordScore is not called, because the left side of the test already decides.
        sp->runSetNewBest = false;
        // Only a new best is sent to the leaderboard, and its sound comes on top of the scores
        // sound started above.
        if (record) {
            if (sound) sound->PlayNewRecordSound();
            SetActive(scoreBackBestLabel, true);
            if (auto* gc = GameCenterManager::Instance()) gc->ReportScore("COINS_LEADERBOARD", score);
        } else {
            SetActive(scoreBackBestLabel, false);
        }
        SetActive(_vectoryStoryNode, false);
        SetActive(_defeatStoryNode, false);
    }
    SetText(scoreBestBackText, std::to_string(sp->BestScore()));
    // A count under way (the end-of-game chest's coins) ends on the total itself.
    if (!_labelCounts.count(allCoinsText.Get())) SetText(allCoinsText, std::to_string(sp->TotalCoins()));
    SetText(scoreCurBackText, std::to_string(score));
}

// Switches the three windows off directly. The skin shop still runs its OnDisable this way and
// marks its cells as seen. The chest screen is not one of the three.
void StartUIController::CloseAllWindows() {
    SetActive(_settingsPopupNode, false);
    SetActive(_skinsShopNode, false);
    SetActive(_coinsShopNode, false);
}

void StartUIController::OpenGC() {
    GameCenterManager* gc = GameCenterManager::Instance();
    if (!gc || !gc->IsAuthenticated()) return;
    // The daily challenge is one more endless run, on the day's course.
    engine::Ref<StartUIController> self = this;
    gc->startDaily = [self, gc] {
        // The lock is tested before BeginDaily. PongButtonPressed would return without a word
        // under the lock, and the daily challenge would have begun with no run to go with it.
        if (StartUIController* ui = self.Get(); ui && !ui->_playButtonDisabled) {
            gc->BeginDaily();
            ui->PongButtonPressed();
        }
    };
    // Comes after startDaily is set, so the handler is in place by the time the board is shown.
    gc->ShowLeaderboard();
}

void StartUIController::ShowBackCounter() { SetActive(_backCounter, true); }

std::string StartUIController::ShareImagePath() const { return engine().persistentDataPath + "/icon.jpg"; }

void StartUIController::ShareButtonPressed() {
    const std::string path = ShareImagePath();
    std::error_code ec;
    // The picture is written on the first share and reused afterwards, so a changed _imageToShare
    // has no effect while the file exists. The error_code form does not throw; if the check itself
    // fails it returns false, and the picture is written.
    if (!std::filesystem::exists(path, ec)) {
        MyDebug::Log("UIM: Image file not found, writing new one");
        const std::vector<unsigned char> bytes = encodeJpeg ? encodeJpeg(_imageToShare) : std::vector<unsigned char>{};
        MyDebug::Log("UIM: Encoded to " + std::to_string(bytes.size()) + " bytes");
        std::string why;
        // Without an encoder the bytes are empty too, and the share ends here with a logged error,
        // so no request goes out without its picture.
        if (bytes.empty() || !engine::CreateFileAtomically(path, bytes, &why)) {
            engine().log.Error("UIM: the share picture could not be written to " + path +
                               (why.empty() ? "" : ": " + why) + "; nothing shared");
            return;
        }
        MyDebug::Log("UIM: file closed");
    }
    MyDebug::Log("UIM: image path " + path);
    StatePersister* sp = _sp.Get();
    MainGameManager* gm = _mainGameManager.Get();
    platform::ShareRequest r;
    // Without a store the built-in template is used and the link stays empty; without a game
    // manager the score is 0.
    r.text = ShareText(sp ? sp->Tunables().ShareString() : std::string(Constants::kShareStringDefaultValue),
                       gm ? gm->currentScore : 0);
    r.imagePath = path;
    r.url = sp ? sp->Tunables().ShareURL() : std::string();
    r.mimeType = "text/html";
    r.chooserTitle = "Select sharing app";
    if (shareSheet) shareSheet->Share(r);
}

void StartUIController::ShowToast(const std::string& message) {
    engine::ui::Text* t = _toastText.Get();
    if (!t) return;
    t->SetText(message);
    // Shown afresh, so its timer starts again.
    t->gameObject().SetActive(false);
    t->gameObject().SetActive(true);
}

void StartUIController::ShowNotice(const std::string& message) {
    engine::ui::Text* t = _noticeText.Get();
    // A screen without a notice label shows the message as a toast, and with neither label the
    // message is dropped.
    if (!t) return ShowToast(message);
    t->SetText(message);
    // Off and on again, as in ShowToast, so a notice already showing starts afresh with the new
    // text.
    t->gameObject().SetActive(false);
    t->gameObject().SetActive(true);
}

void StartUIController::DebugMinusLevel() {
    // Stops at a stored 0, so the label never goes below "LEVEL 1".
    if (StatePersister* sp = _sp.Get(); sp && sp->CurrentLevel() > 0) sp->SetCurrentLevel(sp->CurrentLevel() - 1);
    UpdateLevelString();
}

void StartUIController::DebugPlusLevel() {
    if (StatePersister* sp = _sp.Get()) sp->SetCurrentLevel(engine::AddSaturated(sp->CurrentLevel(), 1));
    UpdateLevelString();
}

void StartUIController::PlayBtnSound() {
    if (auto* s = Toolbox::Sound()) s->PlayButtonSound();
}

void StartUIController::PlayPopupSound() {
    if (auto* s = Toolbox::Sound()) s->PlayPopupSound();
}

// ---- skin shop ---------------------------------------------------------------------------------------

// ---- settings panel ------------------------------------------------------------------------------

void StartUIController::HapticsCheck() {
    // A missing haptics object counts as no support. The button then goes and both panel heights
    // shrink to close the gap; nothing here restores them, so the check is meant for once per
    // screen.
    if (haptics && haptics->Supported()) return;
    SetActive(_hapticsButton, false);
    hapticsSupported = false;
    if (auto* bg = _settingsBG.Get()) bg->sizeDelta.y = kHapticsLessPanelHeight;
    if (auto* c = _settingsButContainer.Get()) c->sizeDelta.y = kHapticsLessButtonsHeight;
}

void StartUIController::OpenSettings() {
    PlayPopupSound();
    SetActive(_settingsPopupNode, true);
    // Refreshed at each opening, because the stored switches can also be flipped outside this
    // panel, as ShopUIManager does.
    UpdateSettings();
}

void StartUIController::CloseSettings() { SetActive(_settingsPopupNode, false); }

void StartUIController::UpdateSettings() {
    REQUIRE(sp, _sp);
    auto show = [this](const engine::Ref<engine::ui::Image>& icon, int k, bool on) {
        if (auto* i = icon.Get()) {
            // The pictures lie in pairs, on before off, in the order of the calls below.
            // Notifications are k = 2, so on takes index 4 and off index 5. Four switches need
            // eight pictures and four state labels, and a new switch must be added at the end of
            // both.
            i->sprite = settingsIcons[static_cast<size_t>(2 * k + (on ? 0 : 1))];
            i->color.a = on ? 1.0f : 0.55f;
        }
        if (auto* t = settingsStates[static_cast<size_t>(k)].Get()) {
            t->SetText(on ? "ON" : "OFF");
            t->color = on ? kSwitchOn : kSwitchOff;
        }
    };
    show(soundIcon, 0, sp->SoundEnabled());
    show(musicIcon, 1, sp->MusicEnabled());
    show(notifIcon, 2, sp->NotificationsEnabledByUser());
    show(hapticsIcon, 3, sp->HapticsEnabled());
}

void StartUIController::SoundPressed() {
    if (StatePersister* sp = _sp.Get()) sp->SetSoundEnabled(!sp->SoundEnabled());
    UpdateSettings();
}

void StartUIController::MusicPressed() {
    REQUIRE(sp, _sp);
    sp->SetMusicEnabled(!sp->MusicEnabled());
    UpdateSettings();
    if (SoundManager* s = Toolbox::Sound()) {
        // Asked after the flip, so it is the new setting that decides: switching on starts the
        // music at once, and switching off stops it.
        if (sp->MusicEnabled()) s->PlayMusic();
        else s->StopMusic();
    }
}

void StartUIController::NotifPressed() {
    // Changes only the stored choice and the picture; nothing is scheduled or cancelled here.
    // Without a store the press does nothing.
    if (StatePersister* sp = _sp.Get()) sp->SetNotificationsEnabledByUser(!sp->NotificationsEnabledByUser());
    UpdateSettings();
}

void StartUIController::HapticsPressed() {
    if (StatePersister* sp = _sp.Get()) sp->SetHapticsEnabled(!sp->HapticsEnabled());
    UpdateSettings();
}
