// The player state store.
//
// Two halves: in-memory run fields that live while the process runs (game state, mode, run
// counters, the hand-over flags between the run end and the popups), and persisted values, each
// a property over one key of the encrypted preferences store with a default for a missing key.
// Some setters save the store at once; the rest reach the disk with the next save. It also owns
// the character table with the operations that open characters and count the videos watched
// for them, the daily video counter, and the typed view of the remote tunables (read on every
// access, never cached).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameTypes.h"
#include "core/RemoteTunables.h"
#include "engine/Object.h"

namespace engine {
class PrefsStore;
}

// One action, one save. Everything one action of the player changes (a purchase, a claim, the end
// of a run, a revive, a switch) reaches the disk in one atomic save of the whole store, or not
// at all: a game killed in the middle finds all of it or none of it at its next start.
//
// An action opens a Change where it starts and keeps it to its end:
//
//     StatePersister::Change change(*sp);
//     sp->SetTotalCoins(sp->TotalCoins() - price);
//     sp->OpenChar(name);
//     sp->SetCurrentCharIndex(row); // a setter that saves waits for the end of the Change in here
//
// Inside it every save (a setter that saves at once, SaveSettings, the trusted clock's stamps)
// waits, and whatever the action wrote, saved by its setter or not, is written when the
// outermost Change ends: once, through PrefsStore::Save, the one write of the whole file. An
// action's Change always ends in that save, so open one only for an action. Changes nest: an action
// made of smaller ones (a claim that grants coins and starts a countdown again) saves once, at
// its own end. A new action hooks in the same way: open a Change around all of it, and call
// the setters and operations below as if each saved by itself. Outside a Change a setter that
// saves writes at once, as before.
class StatePersister : public engine::Component {
public:
    class Change {
    public:
        explicit Change(StatePersister& sp)
            : _sp(&sp) {
            ++_sp->_savesHeld;
        }
        ~Change() { _sp->ReleaseHeldSave(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        StatePersister* _sp;
    };

    // Saves the store now, or, inside a Change, at its end.
    void Save();
    // Whether a Change is open (its saves wait for its end).
    bool InChange() const { return _savesHeld > 0; }

    // ---- in-memory fields ------------------------------------------------------------------
    Observed<GameState> gameState{GameState::GameStartScreen};
    int gameInDay = 0;                           // runs started since launch, both modes
    int currentCharType = 0;                     // row of `chars` played in the current run
    bool canContinueStart = true;                // the start sequence waits while false
    engine::Ref<engine::Component> uiController; // the start screen (a layer above; set by it)
    bool firstStartDontShowUI = false;           // first start ever: the start screen hides most buttons once
    GameType gameType = GameType::Pong;          // mode of the current or last run
    bool openAllChars = false;                   // development builds: every character counts as open
    std::vector<CharInfo> chars;                 // the character table, in shop order
    int electricOnSoundsPlaing = 0;              // laser switch-on sounds counted now
    int electricOffSoundsPlaing = 0;             // laser switch-off sounds counted now
    bool canContinueShowEndGameScreen = true;
    bool canContinueAfterRevive = false;
    bool reviveSuccessful = false;
    bool runSetNewBest = false; // the endless run that just ended beat the best score (its end screen says so)

    // Called at the start to have the trusted clock set itself (the game hands over the clock's
    // Initialize; component tests that build a scene leave it empty, so that they never reach
    // for the network). The clock is a service of the layer above the store.
    std::function<void()> startTrustedClock;

    // Called when a save did not reach the disk (a full disk, a folder that cannot be written),
    // so that the player can be told; the log says why.
    std::function<void()> onSaveFailed;

    // The device's local date as a number yyyymmdd (see DateNumber); replaceable for tests.
    std::function<int()> localDate;
    static int DateNumber(const std::tm& local);

    // ---- persisted properties --------------------------------------------------------------
    int SessionCounter() const;
    void SetSessionCounter(int v);
    bool SoundEnabled() const;
    void SetSoundEnabled(bool v);
    bool MusicEnabled() const;
    void SetMusicEnabled(bool v);
    int BestScore() const;
    void SetBestScore(int v);
    // Keeps `score` as the best score when it beats it; true when it did.
    bool RecordScore(int score);
    int TotalCoins() const;
    void SetTotalCoins(int v);
    int MatchesCount() const;
    void SetMatchesCount(int v);
    int CurrentCharIndex() const;
    void SetCurrentCharIndex(int v);
    bool NotificationsEnabledByUser() const;
    void SetNotificationsEnabledByUser(bool v);
    bool AllCharsUnlocked() const;
    void SetAllCharsUnlocked(bool v);
    bool NotificationsAsked() const;
    void SetNotificationsAsked(bool v);
    bool HapticsEnabled() const;
    void SetHapticsEnabled(bool v);
    bool KlichnikShowedForCoins() const;
    void SetKlichnikShowedForCoins(bool v);
    bool MustShowKlichnikForChar() const;
    void SetMustShowKlichnikForChar(bool v);
    int VideosShowedToday() const;
    void SetVideosShowedToday(int v);
    int LastDayVideoShowed() const;
    void SetLastDayVideoShowed(int v);
    bool WasFirstStart() const;
    void SetWasFirstStart(bool v);
    int CurrentLevel() const;
    void SetCurrentLevel(int v);
    bool FirstStart() const;
    void SetFirstStart(bool v);
    int DeathsCounter() const;
    void SetDeathsCounter(int v);
    bool TutorialFinished() const;
    void SetTutorialFinished(bool v);

    // ---- remote tunables -------------------------------------------------------------------
    // The typed view of the remote tunables (core/RemoteTunables.h): read on every access,
    // never cached, each checked against its range there. A value out of range is reported to
    // the log once per engine, not on every read.
    RemoteTunables Tunables() const;

    // ---- operations ------------------------------------------------------------------------
    void SaveSettings();
    // Grants coins (a negative amount takes them away), the balance held to 0..INT_MAX, and saves
    // at once, so that a game killed right after a grant keeps it. Returns the old balance.
    int GrantCoins(long long amount);
    // The sum of a balance and an amount, held to 0..INT_MAX.
    static int SaturatedCoins(long long balance, long long amount);
    void ClearAllSave();
    // A chest's prize drawn for a watched video is kept on the disk until it is claimed (coins,
    // or a character's name): a game killed in between claims it at its next start (the start
    // screen does). Keep saves at once; Forget only writes (the grant that follows saves).
    void KeepUnclaimedPrize(int coins, const std::string& charName);
    void ForgetUnclaimedPrize();
    // The prize kept, if there is one.
    bool UnclaimedPrize(int& coins, std::string& charName) const;
    void OpenChar(const std::string& name);
    void OpenAllChars();
    void OpenDefaultOpenedChars();
    bool IfCharOpened(const std::string& name) const;
    int GetVideosForCharIndex(int i) const;
    bool VideoViewedForChar(int i);
    bool IfChestCharTapped(int i) const;
    void TapChestChar(int i);
    std::vector<int> GetChestClosedCharIndexes() const;
    int GetRandomCharNumber();
    void CheckForAbilities() {}
    void IncreaseTodayVideosCounter();
    bool CanShowVideoToday() const;
    void ReportScoreToLeaderboard(int value);
    void ReportLevelToLeaderboard(int value);

    // ---- local notifications (StatePersisterNotifications.cpp) -------------------------------
    // Schedules `text` after `seconds` when the player's switch and the system both allow it.
    void ScheduleLocalNotification(const std::string& text, double seconds);
    // One return reminder per entry of NotificationHours, each with a random return phrase.
    void SetReturnNotifications();
    // A chest reminder with a random chest phrase after `seconds`.
    void SetChestNotification(int seconds);
    // Registers the notification channel when the player's switch is on.
    void AskForNotifications();
    void ClearNotifications();
    bool NotificationEnabledInSystem() const;

    // Every persisted property by its property name, and for each character its open flag
    // ("chars"), the videos still to watch for it ("charVideos") and its tapped flag
    // ("charTapped"), for the state dump; reads only.
    nlohmann::json DumpPersisted() const;

    // ---- lifecycle -------------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override; // going away saves the store
    void OnApplicationQuit() override;             // so does quitting
    bool WantsUpdate() const override { return false; }

private:
    engine::PrefsStore& Prefs() const;
    int GetInt(const char* key, int def) const;
    bool GetBool(const char* key, bool def) const;
    void SetInt(const char* key, int v);
    void SetBool(const char* key, bool v);
    void Flush() { Save(); }
    void StartSettings(); // what Start sets, its saves held
    void ReleaseHeldSave();
    // While a Change is open a save waits; the end of the outermost one saves, once.
    int _savesHeld = 0;
    int Today() const; // the day of the month of TodayDate
    int TodayDate() const;
    bool VideoCountIsToday() const;
    bool ValidRow(int i) const { return i >= 0 && i < static_cast<int>(chars.size()); }

    int _adStartedToken = 0;
    int _adFinishedToken = 0;
};
