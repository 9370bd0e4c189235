#include "core/StatePersister.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <set>

#include "core/Constants.h"
#include "core/MyDebug.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"

namespace {
int DeviceLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return StatePersister::DateNumber(local);
}

// The whole date of the last video counted toward the day. Older builds kept only its day of the
// month ("LastDayVideoShowed", still written for them), which cannot tell the 5th of one month
// from the 5th of the next.
constexpr const char* kLastDateVideoShowed = "LastDateVideoShowed";
} // namespace

engine::PrefsStore& StatePersister::Prefs() const { return engine().prefs(); }

int StatePersister::GetInt(const char* key, int def) const {
    return Prefs().HasKey(key) ? Prefs().GetInt(key, 0) : def;
}
bool StatePersister::GetBool(const char* key, bool def) const {
    return Prefs().HasKey(key) ? Prefs().GetBool(key, false) : def;
}
void StatePersister::SetInt(const char* key, int v) { Prefs().SetInt(key, v); }
void StatePersister::SetBool(const char* key, bool v) { Prefs().SetBool(key, v); }
void StatePersister::Save() {
    if (_savesHeld > 0) return; // the Change's end saves it
    if (Prefs().Save()) return;
    engine().log.Error("SP: could not write the player state");
    if (onSaveFailed) onSaveFailed();
}
void StatePersister::ReleaseHeldSave() {
    if (--_savesHeld == 0) Save();
}
int StatePersister::DateNumber(const std::tm& local) {
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}
int StatePersister::TodayDate() const { return localDate ? localDate() : DeviceLocalDate(); }
int StatePersister::Today() const { return TodayDate() % 100; }

// ---- persisted properties --------------------------------------------------------------------

int StatePersister::SessionCounter() const { return GetInt("SessionCounter", 0); }
void StatePersister::SetSessionCounter(int v) {
    SetInt("SessionCounter", v);
    Flush();
}
bool StatePersister::SoundEnabled() const { return GetBool("SoundEnabled", true); }
// A switch the player presses is kept at once, not at the next save (it may never come).
void StatePersister::SetSoundEnabled(bool v) {
    SetBool("SoundEnabled", v);
    Flush();
}
bool StatePersister::MusicEnabled() const { return GetBool("MusicEnabled", true); }
void StatePersister::SetMusicEnabled(bool v) {
    SetBool("MusicEnabled", v);
    Flush();
}
int StatePersister::BestScore() const { return GetInt("BestScore", 0); }
void StatePersister::SetBestScore(int v) {
    SetInt("BestScore", v);
    Flush();
    ReportScoreToLeaderboard(v);
}
bool StatePersister::RecordScore(int score) {
    if (score <= BestScore()) return false;
    SetBestScore(score);
    return true;
}
int StatePersister::TotalCoins() const { return GetInt("TotalScore", 0); }
// Coins granted or spent are written at once; the coins caught while a run is going are written
// when the run ends (a death, a won level), so a crash loses at most the run in progress and
// catching a coin never waits for the disk.
void StatePersister::SetTotalCoins(int v) {
    SetInt("TotalScore", v);
    if (gameState != GameState::GameRunning) Flush();
}
int StatePersister::MatchesCount() const { return GetInt("MatchesCount", 0); }
void StatePersister::SetMatchesCount(int v) { SetInt("MatchesCount", v); }
int StatePersister::CurrentCharIndex() const { return GetInt("CurrentCharIndex", 0); }
void StatePersister::SetCurrentCharIndex(int v) {
    SetInt("CurrentCharIndex", v);
    SaveSettings();
}
bool StatePersister::NotificationsEnabledByUser() const { return GetBool("NotificationsEnabled", true); }
void StatePersister::SetNotificationsEnabledByUser(bool v) {
    SetBool("NotificationsEnabled", v);
    SaveSettings();
}
bool StatePersister::AllCharsUnlocked() const { return GetBool("AllCharsUnlocked", false); }
void StatePersister::SetAllCharsUnlocked(bool v) {
    SetBool("AllCharsUnlocked", v);
    if (v) OpenAllChars();
    SaveSettings();
}
bool StatePersister::NotificationsAsked() const { return GetBool("NotificationsAsked", false); }
void StatePersister::SetNotificationsAsked(bool v) { SetBool("NotificationsAsked", v); }
bool StatePersister::HapticsEnabled() const { return GetBool("VibroEnabled", false); }
void StatePersister::SetHapticsEnabled(bool v) {
    SetBool("VibroEnabled", v);
    Flush();
}
bool StatePersister::KlichnikShowedForCoins() const { return GetBool("KlichnikShowedForCoins", false); }
void StatePersister::SetKlichnikShowedForCoins(bool v) { SetBool("KlichnikShowedForCoins", v); }
bool StatePersister::MustShowKlichnikForChar() const { return GetBool("MustShowKlichnikForChar", false); }
void StatePersister::SetMustShowKlichnikForChar(bool v) { SetBool("MustShowKlichnikForChar", v); }
int StatePersister::VideosShowedToday() const { return GetInt("VideosShowedToday", 0); }
void StatePersister::SetVideosShowedToday(int v) { SetInt("VideosShowedToday", v); }
int StatePersister::LastDayVideoShowed() const { return GetInt("LastDayVideoShowed", Today()); }
// The day alone now says which day the count belongs to; a whole date kept before would contradict it.
void StatePersister::SetLastDayVideoShowed(int v) {
    SetInt("LastDayVideoShowed", v);
    Prefs().DeleteKey(kLastDateVideoShowed);
}
bool StatePersister::WasFirstStart() const { return GetBool("WasFirstStart", false); }
void StatePersister::SetWasFirstStart(bool v) { SetBool("WasFirstStart", v); }
int StatePersister::CurrentLevel() const { return GetInt("CurrentLevel", 0); }
void StatePersister::SetCurrentLevel(int v) {
    SetInt("CurrentLevel", v);
    Flush(); // a won level is never played again after a crash
    ReportLevelToLeaderboard(v);
}
bool StatePersister::FirstStart() const { return GetBool("FirstStart", true); }
void StatePersister::SetFirstStart(bool v) {
    SetBool("FirstStart", v);
    SaveSettings();
}
int StatePersister::DeathsCounter() const { return GetInt("DeathsCounter", 0); }
void StatePersister::SetDeathsCounter(int v) { SetInt("DeathsCounter", v); }
bool StatePersister::TutorialFinished() const { return GetBool("TutorialPassed", false); }
void StatePersister::SetTutorialFinished(bool v) {
    SetBool("TutorialPassed", v);
    SaveSettings();
}

nlohmann::json StatePersister::DumpPersisted() const {
    nlohmann::json j;
    j["SessionCounter"] = SessionCounter();
    j["SoundEnabled"] = SoundEnabled();
    j["MusicEnabled"] = MusicEnabled();
    j["BestScore"] = BestScore();
    j["TotalCoins"] = TotalCoins();
    j["MatchesCount"] = MatchesCount();
    j["CurrentCharIndex"] = CurrentCharIndex();
    j["NotificationsEnabledByUser"] = NotificationsEnabledByUser();
    j["AllCharsUnlocked"] = AllCharsUnlocked();
    j["NotificationsAsked"] = NotificationsAsked();
    j["HapticsEnabled"] = HapticsEnabled();
    j["KlichnikShowedForCoins"] = KlichnikShowedForCoins();
    j["MustShowKlichnikForChar"] = MustShowKlichnikForChar();
    j["VideosShowedToday"] = VideosShowedToday();
    j["LastDayVideoShowed"] = LastDayVideoShowed();
    j["WasFirstStart"] = WasFirstStart();
    j["CurrentLevel"] = CurrentLevel();
    j["FirstStart"] = FirstStart();
    j["DeathsCounter"] = DeathsCounter();
    j["TutorialFinished"] = TutorialFinished();
    nlohmann::json open = nlohmann::json::object();
    nlohmann::json videos = nlohmann::json::object();
    nlohmann::json tapped = nlohmann::json::object();
    for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
        const std::string& name = chars[static_cast<size_t>(i)].name;
        open[name] = IfCharOpened(name);
        videos[name] = GetVideosForCharIndex(i); // videos still to watch for it
        tapped[name] = IfChestCharTapped(i);
    }
    j["chars"] = open;
    j["charVideos"] = videos;
    j["charTapped"] = tapped;
    return j;
}

// ---- operations ------------------------------------------------------------------------------

void StatePersister::SaveSettings() {
    engine().log.Info("SM: Saving settings");
    Flush();
}

int StatePersister::SaturatedCoins(long long balance, long long amount) {
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Both fit in 63 bits with room to spare: an int balance plus an amount the callers bound.
    const long long lo = std::max<long long>(amount, -kMax - 1);
    const long long sum = balance + std::min(lo, kMax);
    return static_cast<int>(std::clamp<long long>(sum, 0, kMax));
}

int StatePersister::GrantCoins(long long amount) {
    const int old = TotalCoins();
    SetTotalCoins(SaturatedCoins(old, amount));
    if (gameState == GameState::GameRunning) Flush(); // outside a run the setter has saved it
    return old;
}

void StatePersister::ClearAllSave() { Prefs().DeleteAll(); }

namespace {
constexpr const char* kUnclaimedCoinsKey = "UnclaimedPrizeCoins";
constexpr const char* kUnclaimedCharKey = "UnclaimedPrizeChar";
} // namespace

void StatePersister::KeepUnclaimedPrize(int coins, const std::string& charName) {
    if (coins > 0) SetInt(kUnclaimedCoinsKey, coins);
    else Prefs().DeleteKey(kUnclaimedCoinsKey);
    if (!charName.empty()) Prefs().SetString(kUnclaimedCharKey, charName);
    else Prefs().DeleteKey(kUnclaimedCharKey);
    Flush();
}

void StatePersister::ForgetUnclaimedPrize() {
    Prefs().DeleteKey(kUnclaimedCoinsKey);
    Prefs().DeleteKey(kUnclaimedCharKey);
}

bool StatePersister::UnclaimedPrize(int& coins, std::string& charName) const {
    coins = std::max(GetInt(kUnclaimedCoinsKey, 0), 0);
    charName = Prefs().GetString(kUnclaimedCharKey, "");
    return coins > 0 || !charName.empty();
}

void StatePersister::OpenChar(const std::string& name) { Prefs().SetBool(name, true); }

void StatePersister::OpenAllChars() {
    for (const auto& c : chars) OpenChar(c.name);
}

void StatePersister::OpenDefaultOpenedChars() {
    for (const auto& c : chars)
        if (c.openedFromStart && !Prefs().HasKey(c.name)) OpenChar(c.name);
}

bool StatePersister::IfCharOpened(const std::string& name) const {
    if (engine().development && openAllChars) return true;
    if (Prefs().HasKey(name) && Prefs().GetBool(name, false)) return true;
    for (const auto& c : chars)
        if (c.name == name && c.howToGet == HowToGet::Subscription) return true;
    return false;
}

int StatePersister::GetVideosForCharIndex(int i) const {
    const int needed = Tunables().VideosForOpenChar();
    if (!ValidRow(i)) return needed;
    const std::string key = chars[i].name + "Videos";
    if (!Prefs().HasKey(key)) return needed;
    const int stored = Prefs().GetInt(key, 0);
    return stored < needed ? stored : needed;
}

bool StatePersister::VideoViewedForChar(int i) {
    if (!ValidRow(i)) return false;
    const int n = engine::SubtractSaturated(GetVideosForCharIndex(i), 1);
    Prefs().SetInt(chars[i].name + "Videos", n);
    if (n <= 0) {
        OpenChar(chars[i].name);
        return true;
    }
    return false;
}

bool StatePersister::IfChestCharTapped(int i) const {
    return ValidRow(i) && Prefs().GetBool(chars[i].name + "Tapped", false);
}

void StatePersister::TapChestChar(int i) {
    if (ValidRow(i)) Prefs().SetBool(chars[i].name + "Tapped", true);
}

std::vector<int> StatePersister::GetChestClosedCharIndexes() const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(chars.size()); ++i)
        if (chars[i].howToGet == HowToGet::FromChest && !IfCharOpened(chars[i].name)) out.push_back(i);
    return out;
}

int StatePersister::GetRandomCharNumber() {
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(chars.size()); ++i)
        if (IfCharOpened(chars[i].name) && chars[i].ability != CharAbility::RandomChar) open.push_back(i);
    // The table always holds an open plain character; should it not, fall back to the first row
    // rather than index an empty list.
    if (open.empty()) return 0;
    return open[engine().random.Range(0, static_cast<int>(open.size()))];
}

bool StatePersister::VideoCountIsToday() const {
    const int date = TodayDate();
    if (Prefs().HasKey(kLastDateVideoShowed)) return GetInt(kLastDateVideoShowed, 0) == date;
    // A store from an older build knows only the day of the month; a missing day reads as today.
    return LastDayVideoShowed() == date % 100;
}

void StatePersister::IncreaseTodayVideosCounter() {
    const int date = TodayDate();
    SetVideosShowedToday(VideoCountIsToday() ? engine::AddSaturated(VideosShowedToday(), 1) : 1);
    // Both keys are stored, or the count would never start a new day.
    SetLastDayVideoShowed(date % 100);
    SetInt(kLastDateVideoShowed, date);
}

bool StatePersister::CanShowVideoToday() const {
    if (!VideoCountIsToday()) return true;
    return VideosShowedToday() < Tunables().MaxVideosPerDay();
}

void StatePersister::ReportScoreToLeaderboard(int value) {
    if (auto* boards = Toolbox::Instance()->gameCenterManager.Get())
        boards->ReportScore("SCORE_LEADERBOARD_SCORE", value);
}

void StatePersister::ReportLevelToLeaderboard(int value) {
    if (auto* boards = Toolbox::Instance()->gameCenterManager.Get()) boards->ReportScore("SCORE_LEADERBOARD", value);
}

// ---- lifecycle -------------------------------------------------------------------------------

void StatePersister::Awake() {
    gameObject().MarkDontDestroyOnLoad();
    Toolbox::Instance()->statePersister = this;
}

void StatePersister::OnEnable() {
    // Game time stands still while a rewarded video plays (the ad service raises these).
    Toolbox& tb = *Toolbox::Instance();
    _adStartedToken = tb.onAdVideoStarted.Subscribe([this] { engine().time.timeScale = 0; });
    _adFinishedToken = tb.onAdVideoFinished.Subscribe([this] { engine().time.timeScale = 1; });
}

void StatePersister::OnDisable() {
    Toolbox& tb = *Toolbox::Instance();
    tb.onAdVideoStarted.Unsubscribe(_adStartedToken);
    tb.onAdVideoFinished.Unsubscribe(_adFinishedToken);
}

void StatePersister::Start() {
    // What starting sets is saved once, at the end, not as each value is set: a first start set
    // five, and made five encrypted, flushed saves in the game's first frame. Killed before the
    // end, the game finds the state of its last run and starts as it did then.
    const Change change(*this);
    StartSettings();
}

void StatePersister::StartSettings() {
    if (startTrustedClock) startTrustedClock();
    OpenDefaultOpenedChars();
    SetAllCharsUnlocked(AllCharsUnlocked());
    // Whatever was left scheduled when the game last went away is moot now that it is back.
    ClearNotifications();
    if (FirstStart()) {
        MyDebug::Log("SP: First start detected");
        firstStartDontShowUI = true;
        SetFirstStart(false);
    }
    SetSessionCounter(engine::AddSaturated(SessionCounter(), 1));
}

void StatePersister::OnApplicationPause(bool paused) {
    // Away: remind the player to come back. Back: the reminders have done their job.
    if (paused) SetReturnNotifications();
    else ClearNotifications();
    // A game in the background may be killed without another word (phones and browsers do it
    // routinely), so everything only written so far goes to the disk now.
    if (paused) SaveSettings();
}

void StatePersister::OnApplicationQuit() { SaveSettings(); }

// ---- remote tunables -------------------------------------------------------------------------

namespace {
// The lines already written about bad remote values, so a bad value read at every screen
// change is reported once.
struct ReportedTunables {
    std::set<std::string> lines;
};
} // namespace

RemoteTunables StatePersister::Tunables() const {
    engine::Engine& e = engine();
    return RemoteTunables(&e.remote(), [&e](const std::string& line) {
        if (Toolbox::Instance()->Slot<ReportedTunables>().lines.insert(line).second) e.log.Warning("SP: " + line);
    });
}
