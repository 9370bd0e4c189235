/*
 * Checks which values the game's saved state holds, under which keys, and when they reach the
 * disk. The tests put a StatePersister on a real engine with a small character table and a date
 * they control, then compare its getters, the prefs in memory and OnDisk(), the saved copy. A
 * value found in e.prefs() but not in OnDisk() has been written but not yet saved. Start-up work,
 * such as counting the session, waits for the first frame, so tests that run no frame see a store
 * that has not started.
 */
#include "core/StatePersister.h"

#include <climits>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "core/Toolbox.h"
#include "engine/storage/RemoteSettings.h"
#include "services/AdsManager.h"
#include "services/GameCenterManager.h"
#include "support/GameFixture.h"

namespace {

CharInfo Row(const std::string& name, HowToGet how, bool openFromStart = false,
             CharAbility ability = CharAbility::None) {
    CharInfo c;
    c.name = name;
    c.howToGet = how;
    c.openedFromStart = openFromStart;
    c.ability = ability;
    return c;
}

// Holds the one store of a test and the calendar it reads. Tests move the date by assigning
// `today` and `month`.
class StatePersisterTest : public tltest::EngineFixture {
protected:
    // The tests name rows by index: Plain 0, Vid 1, Chest 2, Sub 3, Chest2 4, Random 5. Reordering
    // them changes the expected numbers below. Values a test wants found at the start must be in
    // the prefs before the first frame.
    StatePersister& MakeStore() {
        engine::GameObject* go = e.CreateObject("Managers");
        sp = go->AddComponent<StatePersister>();
        sp->chars = {
            Row("Plain", HowToGet::ForCoins, true),   Row("Vid", HowToGet::ForVideo),
            Row("Chest", HowToGet::FromChest),        Row("Sub", HowToGet::Subscription),
            Row("Chest2", HowToGet::FromChest, true), Row("Random", HowToGet::ForCoins, true, CharAbility::RandomChar)};
        // Builds yyyymmdd: 202701 * 100 + 5 is 20270105. The fields are read at each call, so a
        // date changed after this line still counts.
        sp->localDate = [this] { return month * 100 + today; };
        return *sp;
    }

    // Null until MakeStore runs; the tests that loop over cases use that to build the store once.
    StatePersister* sp = nullptr;
    int today = 5;       // day of the month
    int month = 202701; // yyyymm
};

// How far a setter takes its value. Nothing leaves it in memory, Saves puts it on the disk and
// logs "SM: Saving settings", and Flushes puts it on the disk without that line.
enum class After { Nothing, Saves, Flushes };

// One row of the property table. The key is kept apart from the property name because the two can
// differ: TotalCoins is stored as "TotalScore". Changing a key would lose the value players
// already have.
struct IntProp {
    const char* property;
    const char* key;
    int def;
    After after;
    std::function<int(StatePersister&)> get;
    std::function<void(StatePersister&, int)> set;
};

struct BoolProp {
    const char* property;
    const char* key;
    bool def;
    After after;
    std::function<bool(StatePersister&)> get;
    std::function<void(StatePersister&, bool)> set;
};

// P gives three things: the name shown on failure, the getter P() and the setter SetP(). A
// property without that pair of names does not compile here.
#define TL_INT(P, K, D, A)                                                                                             \
    IntProp {                                                                                                          \
#P, K, D, After::A, [](StatePersister & s) { return s.P(); }, [](StatePersister & s, int v) { s.Set##P(v); }   \
    }
#define TL_BOOL(P, K, D, A)                                                                                            \
    BoolProp {                                                                                                         \
#P, K, D, After::A, [](StatePersister & s) { return s.P(); }, [](StatePersister & s, bool v) { s.Set##P(v); }  \
    }

const std::vector<IntProp> kIntProps = {
    TL_INT(SessionCounter, "SessionCounter", 0, Flushes),
    TL_INT(BestScore, "BestScore", 0, Flushes),
    TL_INT(TotalCoins, "TotalScore", 0, Flushes), // outside a run; see below
    TL_INT(MatchesCount, "MatchesCount", 0, Nothing),
    TL_INT(CurrentCharIndex, "CurrentCharIndex", 0, Saves),
    TL_INT(VideosShowedToday, "VideosShowedToday", 0, Nothing),
    TL_INT(CurrentLevel, "CurrentLevel", 0, Flushes),
    TL_INT(DeathsCounter, "DeathsCounter", 0, Nothing),
};

// The defaults matter as much as the keys: a flag that starts true, such as SoundEnabled, must
// read true while its key is missing.
const std::vector<BoolProp> kBoolProps = {
    TL_BOOL(SoundEnabled, "SoundEnabled", true, Flushes),
    TL_BOOL(MusicEnabled, "MusicEnabled", true, Flushes),
    TL_BOOL(NotificationsEnabledByUser, "NotificationsEnabled", true, Saves),
    TL_BOOL(AllCharsUnlocked, "AllCharsUnlocked", false, Saves),
    TL_BOOL(NotificationsAsked, "NotificationsAsked", false, Nothing),
    TL_BOOL(HapticsEnabled, "VibroEnabled", false, Flushes),
    TL_BOOL(KlichnikShowedForCoins, "KlichnikShowedForCoins", false, Nothing),
    TL_BOOL(MustShowKlichnikForChar, "MustShowKlichnikForChar", false, Nothing),
    TL_BOOL(WasFirstStart, "WasFirstStart", false, Nothing),
    TL_BOOL(FirstStart, "FirstStart", true, Saves),
    TL_BOOL(TutorialFinished, "TutorialPassed", false, Saves),
};

TEST_F(StatePersisterTest, EveryPropertyHasItsKeyDefaultAndFlushRule) {
    StatePersister& s = MakeStore(); // not started: nothing written yet
    for (const auto& p : kIntProps) {
        SCOPED_TRACE(p.property);
        EXPECT_EQ(p.get(s), p.def);
        log.clear();
        p.set(s, 41);
        // -1 is the fallback because it is neither the value set nor the default 0, so a missing
        // key cannot pass for a stored one.
        EXPECT_EQ(e.prefs().GetInt(p.key, -1), 41);
        EXPECT_EQ(p.get(s), 41);
        EXPECT_EQ(OnDisk().GetInt(p.key, -1), p.after == After::Nothing ? -1 : 41);
        EXPECT_EQ(Logged("SM: Saving settings"), p.after == After::Saves);
        // A flush of a later property takes this one along; start each row from a clean file.
        e.prefs().DeleteAll();
        // DeleteAll empties the prefs in memory; this save empties the file as well. Without it a
        // row that should reach no disk could find its key there.
        e.prefs().Save();
    }
    for (const auto& p : kBoolProps) {
        SCOPED_TRACE(p.property);
        EXPECT_EQ(p.get(s), p.def);
        log.clear();
        // The opposite of the default is set, because a setter that did nothing would otherwise go
        // unnoticed.
        p.set(s, !p.def);
        EXPECT_EQ(p.get(s), !p.def);
        EXPECT_TRUE(e.prefs().HasKey(p.key));
        // Asks for the key and not the value, since a missing flag would read as whatever fallback
        // is passed.
        EXPECT_EQ(OnDisk().HasKey(p.key), p.after != After::Nothing);
        EXPECT_EQ(Logged("SM: Saving settings"), p.after == After::Saves);
        e.prefs().DeleteAll();
        e.prefs().Save();
    }
    // Coins caught while a run is going wait for the run's end to be written; coins granted
    // while it goes (a prize, a purchase) are on the disk at once, the caught ones with them.
    s.gameState = GameState::GameRunning;
    s.SetTotalCoins(41);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), -1);
    // The return value is the total before the grant, 41. The disk then holds 41 + 25 = 66, which
    // shows the caught coins were saved along with the granted ones.
    EXPECT_EQ(s.GrantCoins(25), 41);
    EXPECT_EQ(s.gameState, GameState::GameRunning);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", -1), 66);
}

TEST_F(StatePersisterTest, LastDayVideoShowedDefaultsToToday) {
    StatePersister& s = MakeStore();
    today = 17;
    EXPECT_EQ(s.LastDayVideoShowed(), 17);
    s.SetLastDayVideoShowed(3);
    EXPECT_EQ(s.LastDayVideoShowed(), 3);
}

TEST_F(StatePersisterTest, ScoreAndLevelAreReportedToTheirBoards) {
    StatePersister& s = MakeStore();
    std::vector<std::pair<std::string, int64_t>> reports;
    GameCenterManager* gc = GameCenterManager::Instance();
    ASSERT_NE(gc, nullptr);
    // The setters report through the Toolbox, so the manager is put there before they are called.
    Toolbox::Instance()->gameCenterManager = gc;
    gc->OnReported.Subscribe([&](const std::string& board, int64_t v) { reports.emplace_back(board, v); });
    s.SetBestScore(12);
    s.SetCurrentLevel(4);
    s.SetTotalCoins(99); // not reported
    ASSERT_EQ(reports.size(), 2u);
    // The board names are easy to swap: the best score goes to the one ending in _SCORE, and the
    // level to plain SCORE_LEADERBOARD.
    EXPECT_EQ(reports[0], (std::pair<std::string, int64_t>{"SCORE_LEADERBOARD_SCORE", 12}));
    EXPECT_EQ(reports[1], (std::pair<std::string, int64_t>{"SCORE_LEADERBOARD", 4}));
}

TEST_F(StatePersisterTest, FirstStartOpensDefaultsCountsTheSessionAndSaves) {
    StatePersister& s = MakeStore();
    int saves = 0;
    // Hooked in before the first frame, so the count covers the save made by starting. A second
    // save there would make it 2.
    e.prefs().SetOnSaved([&saves] { ++saves; });
    e.Step(0.016f);
    EXPECT_EQ(saves, 1) << "what starting sets is saved together, once";
    EXPECT_FALSE(s.FirstStart());
    EXPECT_TRUE(s.firstStartDontShowUI);
    EXPECT_EQ(s.SessionCounter(), 1);
    EXPECT_TRUE(s.IfCharOpened("Plain"));
    EXPECT_TRUE(s.IfCharOpened("Chest2"));
    EXPECT_FALSE(s.IfCharOpened("Vid"));
    // All of it reached the disk.
    engine::PrefsStore disk = OnDisk();
    EXPECT_EQ(disk.GetInt("SessionCounter", 0), 1);
    EXPECT_FALSE(disk.GetBool("FirstStart", true));
    EXPECT_TRUE(disk.GetBool("Plain", false));
    // Checks for the key alone: its value is still the default, so reading it could not show that
    // it was written.
    EXPECT_TRUE(disk.HasKey("AllCharsUnlocked"));
}

TEST_F(StatePersisterTest, SecondStartDoesNotReopenAnExplicitlyClosedCharacter) {
    // Chest2 is marked as open from the start in the table, so a start that applied the table
    // again would open it. With FirstStart stored as false, the player's own value has to win.
    e.prefs().SetBool("Chest2", false);
    e.prefs().SetBool("FirstStart", false);
    e.prefs().SetInt("SessionCounter", 6);
    StatePersister& s = MakeStore();
    e.Step(0.016f);
    EXPECT_FALSE(s.IfCharOpened("Chest2"));
    EXPECT_FALSE(s.firstStartDontShowUI);
    EXPECT_EQ(s.SessionCounter(), 7);
}

TEST_F(StatePersisterTest, CharacterOpenRules) {
    StatePersister& s = MakeStore();
    EXPECT_TRUE(s.IfCharOpened("Sub")) << "a subscription character counts as open";
    EXPECT_FALSE(s.IfCharOpened("Nobody"));
    s.openAllChars = true;
    EXPECT_FALSE(s.IfCharOpened("Vid")) << "open-all only applies to development builds";
    // Both switches are needed: openAllChars was already set above and did nothing while
    // `development` was false.
    e.development = true;
    EXPECT_TRUE(s.IfCharOpened("Vid"));
    e.development = false;

    // Chest2 is among the closed ones although the table opens it from the start, because no frame
    // has run and the defaults have not been applied.
    EXPECT_EQ(s.GetChestClosedCharIndexes(), (std::vector<int>{2, 4}));
    s.OpenChar("Chest2");
    EXPECT_EQ(s.GetChestClosedCharIndexes(), (std::vector<int>{2}));
    EXPECT_FALSE(OnDisk().HasKey("Chest2")) << "OpenChar does not save";

    EXPECT_FALSE(s.IfChestCharTapped(2));
    s.TapChestChar(2);
    EXPECT_TRUE(s.IfChestCharTapped(2));
    // The tap is stored under the character's name plus "Tapped", here "Chest" + "Tapped".
    EXPECT_TRUE(e.prefs().GetBool("ChestTapped", false));

    s.SetAllCharsUnlocked(true);
    for (const auto& c : s.chars) EXPECT_TRUE(s.IfCharOpened(c.name)) << c.name;

    s.ClearAllSave();
    EXPECT_TRUE(e.prefs().Keys().empty());
}

TEST_F(StatePersisterTest, VideosOpenACharacterAndFollowTheRemoteCount) {
    StatePersister& s = MakeStore();
    EXPECT_EQ(s.GetVideosForCharIndex(1), 8);
    EXPECT_FALSE(s.VideoViewedForChar(1));
    // The key holds the videos still to go, not those seen. It begins at 8, so the first view
    // leaves 7, six more leave 1, and the eighth reaches 0 and opens the character.
    EXPECT_EQ(e.prefs().GetInt("VidVideos", -1), 7);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(s.VideoViewedForChar(1));
    EXPECT_FALSE(s.IfCharOpened("Vid"));
    EXPECT_TRUE(s.VideoViewedForChar(1)) << "the eighth video opens it";
    EXPECT_EQ(e.prefs().GetInt("VidVideos", -1), 0);
    EXPECT_TRUE(s.IfCharOpened("Vid"));

    // Lowering the remote count shortens a running count.
    e.prefs().SetInt("VidVideos", 7);
    // The stored 7 is now above the remote 3, and the getter gives the smaller of the two.
    e.remote().Set("VideosForOpenChar", 3);
    EXPECT_EQ(s.GetVideosForCharIndex(1), 3);
}

// A remote count of 0 would open a video character with no video at all; the view clamps it to
// one, and says so in the log once however often it is read.
TEST_F(StatePersisterTest, AnOutOfRangeRemoteValueIsClampedAndReportedOnce) {
    StatePersister& s = MakeStore();
    e.remote().Set("VideosForOpenChar", 0);
    EXPECT_EQ(s.GetVideosForCharIndex(1), 1);
    EXPECT_TRUE(s.VideoViewedForChar(1)) << "the one video opens it";
    EXPECT_EQ(s.GetVideosForCharIndex(2), 1);
    int lines = 0;
    // rfind with position 0 matches at the start of the line only, so this counts the lines that
    // begin with the message.
    for (const auto& l : log) lines += l.rfind("SP: remote VideosForOpenChar 0 is outside 1..1000", 0) == 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(StatePersisterTest, RandomCharacterIsAnOpenPlainOne) {
    StatePersister& s = MakeStore();
    e.Step(0.016f); // opens Plain, Chest2 and Random; Sub counts as open without a flag
    std::set<int> picks;
    // If the draw is even among three rows, the chance that 200 draws miss a given one is
    // (2/3)^200, about 10^-35. Row 5 is open too but must stay out, as picking it would ask for
    // another random pick.
    for (int i = 0; i < 200; ++i) picks.insert(s.GetRandomCharNumber());
    EXPECT_EQ(picks, (std::set<int>{0, 3, 4})) << "never the random row itself, never a closed one";
}

TEST_F(StatePersisterTest, DailyVideoCounterComparesWholeDates) {
    // What the store holds (a whole date, and/or the day of the month an older build kept), the
    // count, and today: may a video be shown, and what does the next counted one make the count?
    struct Case {
        const char* label;
        int storedDate; // 0: no whole date stored
        int storedDay;  // 0: no day of the month stored
        int month;
        int day;
        bool canShow;
        int countAfter;
    };
    // A stored whole date decides over the day of the month. With 20270105 stored and 20270205 as
    // today, both days are 5 but the dates differ, so the count starts again at 1. The day alone
    // is used when no whole date is there.
    const Case cases[] = {
        {"fresh install: a missing day reads as today", 0, 0, 202701, 5, true, 1},
        {"used up today", 20270105, 5, 202701, 5, false, 3},
        {"the same day of the next month is another day", 20270105, 5, 202702, 5, true, 1},
        {"the same day of the next year", 20260105, 5, 202701, 5, true, 1},
        {"yesterday", 20270104, 4, 202701, 5, true, 1},
        {"an older store: its day of the month is still understood", 0, 5, 202701, 5, false, 3},
        {"an older store from another day", 0, 4, 202701, 5, true, 1},
    };
    for (const Case& c : cases) {
        // The keys are deleted, not set to 0, because a missing date has a meaning of its own
        // here.
        e.prefs().DeleteKey("LastDateVideoShowed");
        e.prefs().DeleteKey("LastDayVideoShowed");
        // Any stored date comes with a count of 2, which equals the limit set below, so a case on
        // the same day is used up and a case on another day is not.
        e.prefs().SetInt("VideosShowedToday", c.storedDate || c.storedDay ? 2 : 0);
        if (c.storedDate) e.prefs().SetInt("LastDateVideoShowed", c.storedDate);
        if (c.storedDay) e.prefs().SetInt("LastDayVideoShowed", c.storedDay);
        if (!sp) MakeStore();
        e.remote().Set("MaxVideosPerDay", 2);
        month = c.month;
        today = c.day;
        EXPECT_EQ(sp->CanShowVideoToday(), c.canShow) << c.label;
        // Counts even past the limit: on the same day 2 becomes 3, while on another day the count
        // restarts and becomes 1.
        sp->IncreaseTodayVideosCounter();
        EXPECT_EQ(sp->VideosShowedToday(), c.countAfter) << c.label;
        EXPECT_EQ(e.prefs().GetInt("LastDateVideoShowed", 0), c.month * 100 + c.day) << c.label;
        EXPECT_EQ(e.prefs().GetInt("LastDayVideoShowed", 0), c.day) << c.label << ": kept for older builds";
        EXPECT_EQ(sp->CanShowVideoToday(), c.countAfter < 2) << c.label << ": after the count";
    }
}

TEST_F(StatePersisterTest, AdVideosStopGameTime) {
    MakeStore();
    // Raised without running a frame first, so the store has to be listening as soon as it is
    // added.
    AdsManager::OnAdVideoStarted().Raise();
    EXPECT_EQ(e.time.timeScale, 0);
    AdsManager::OnAdVideoFinished().Raise();
    EXPECT_EQ(e.time.timeScale, 1);
}

} // namespace

namespace {

// A phone or a browser kills a game in the background without warning: whatever was only
// written in memory must be on the disk once the game has been sent away, or has quit.
TEST_F(StatePersisterTest, GoingToTheBackgroundOrQuittingSavesWhatWasOnlyWritten) {
    struct Case {
        const char* label;
        std::function<void(engine::Engine&)> send;
    };
    const Case cases[] = {
        {"pause", [](engine::Engine& en) { en.SendApplicationPause(true); }},
        {"quit", [](engine::Engine& en) { en.SendApplicationQuit(); }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!sp) {
            MakeStore();
            // Lets the start and its save happen before the values below are set; otherwise that
            // save could carry them to the disk and hide a missing one.
            Frames(1);
        }
        // Gives each case its own numbers, 101 coins and then 102, so the second cannot pass on
        // what the first one saved.
        ++round;
        sp->gameState = GameState::GameRunning; // coins caught in a run are only written
        sp->SetTotalCoins(100 + round);
        sp->SetMatchesCount(30 + round);
        sp->SetDeathsCounter(7 + round);
        sp->SetNotificationsAsked(round % 2 == 0);
        // Confirms the coins are not on the disk yet; if they were, the check after the event
        // would prove nothing.
        ASSERT_NE(OnDisk().GetInt("TotalScore", -1), 100 + round) << "only written, not yet saved";
        c.send(e);
        const engine::PrefsStore disk = OnDisk();
        EXPECT_EQ(disk.GetInt("TotalScore", -1), 100 + round);
        EXPECT_EQ(disk.GetInt("MatchesCount", -1), 30 + round);
        EXPECT_EQ(disk.GetInt("DeathsCounter", -1), 7 + round);
        // The fallback is the opposite of the expected flag, so a missing key fails. In round 1
        // false is expected and true is the fallback.
        EXPECT_EQ(disk.GetBool("NotificationsAsked", round % 2 != 0), round % 2 == 0);
    }
}

} // namespace

namespace {

// A tampered or very old file may hold any number at all; counting on from it must not wrap.
TEST_F(StatePersisterTest, CountersStoredAtTheEndsOfTheRangeDoNotWrap) {
    e.prefs().SetInt("SessionCounter", INT_MAX);
    e.prefs().SetInt("VideosShowedToday", INT_MAX);
    // With no whole date stored, this day makes the count belong to today. On another day it would
    // restart at 1 and the upper end would not be tested.
    e.prefs().SetInt("LastDayVideoShowed", today);
    e.prefs().SetInt("VidVideos", INT_MIN);
    MakeStore();
    Frames(1); // the start counts the session
    EXPECT_EQ(sp->SessionCounter(), INT_MAX);
    sp->IncreaseTodayVideosCounter();
    EXPECT_EQ(sp->VideosShowedToday(), INT_MAX);
    EXPECT_TRUE(sp->VideoViewedForChar(1)) << "a count below zero opens the character";
    // Still INT_MIN: one more subtraction would have overflowed, so the character opens without
    // changing the stored count.
    EXPECT_EQ(e.prefs().GetInt("VidVideos", 0), INT_MIN);
}

} // namespace
