/*
 * Follows reminders from the game's events to the schedule file and back. A state store on an
 * engine object asks the notification service to schedule or cancel; the service keeps a schedule
 * in memory, writes it to a file and tells subscribers about each operation. Tests compare all
 * three: the pending list, a second schedule object read from disk, and the recorded notices. The
 * service is reached through static calls, so the fixture gives it a fixed clock and a temporary
 * file. The file has to be set before the store starts, because starting cancels what is pending.
 */
#include "services/APLNotifications.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"

#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/NotificationSchedule.h"
#include "support/GameFixture.h"

namespace {

constexpr int64_t kNow = 1'700'000'000; // the fixed device clock of these tests, epoch seconds

// One notice from the service. For "schedule" the seconds are the delay from now, not the time at
// which the reminder fires.
struct Notified {
    std::string op;
    std::string text;
    int64_t seconds;
};

class NotificationsTest : public tltest::EngineFixture {
protected:
    // Fixes the clock so that fire times can be compared exactly, and subscribes before any store
    // exists, so the notices of its start are recorded too.
    NotificationsTest() {
        Toolbox::Instance()->notifications = &APLNotifications::Service(); // as the game scene wires it
        APLNotifications::SetClock([] { return kNow; });
        APLNotifications::OnNotify().Subscribe([this](const std::string& op, const std::string& text, int64_t s) {
            notified.push_back({op, text, s});
        });
    }

    std::string SchedulePath() const { return dir / "notifications.json"; }

    // The state store on its object, started, over the schedule file.
    StatePersister& StartedStore() {
        // Comes before the store is created, so the cancelling done at its start applies to this
        // file.
        APLNotifications::SetScheduleFile(SchedulePath());
        sp = e.CreateObject("Managers")->AddComponent<StatePersister>();
        CharInfo plain;
        plain.name = "Plain";
        plain.openedFromStart = true;
        sp->chars = {plain};
        Frames(1);
        // Starting sends a "cancel" of its own; without this, each test's notices would begin with
        // it.
        notified.clear();
        return *sp;
    }

    // What the next launch would find in the file.
    platform::NotificationSchedule OnDiskSchedule() const { return platform::NotificationSchedule(SchedulePath()); }

    void WriteFile(const std::string& text) const { std::ofstream(SchedulePath(), std::ios::binary) << text; }

    // Null until StartedStore, or a test itself, creates the component.
    StatePersister* sp = nullptr;
    std::vector<Notified> notified;
};

// Takes any list type, so the return and the chest phrases can both be passed even if their
// lengths differ. Text is compared by content and not by address.
bool IsOneOf(const std::string& text, const auto& phrases) {
    for (const char* p : phrases)
        if (text == p) return true;
    return false;
}

// Pausing schedules one reminder per hour value, in the order of the list, and resuming cancels
// them all, in memory and on disk. A list with one bad element is dropped whole: the valid 24 in
// the malformed row is not used by itself.
TEST_F(NotificationsTest, GoingToTheBackgroundSchedulesOneReturnReminderPerConfiguredHour) {
    struct Case {
        const char* name;
        const char* remoteHours; // nullptr: no remote value
        std::vector<int64_t> expectedHours;
    };
    const std::vector<Case> cases = {
        {"compiled default", nullptr, {24, 48, 72, 168}},
        {"remote list, in its order", "[5, 1]", {5, 1}},
        {"empty list", "[]", {}},
        {"malformed list falls back to the default", "[24, \"x\"]", {24, 48, 72, 168}},
        // 700000 h * 3600 no longer fits an int; the reminder must still land at the right time.
        {"hours beyond the int range of seconds", "[700000]", {700000}},
    };
    StartedStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remoteHours) e.remote().Set("NotificationHours", c.remoteHours);
        else e.remote().Clear();
        notified.clear();

        e.SendApplicationPause(true);

        const auto& pending = APLNotifications::Schedule().pending();
        ASSERT_EQ(pending.size(), c.expectedHours.size());
        ASSERT_EQ(notified.size(), c.expectedHours.size());
        // The pending list and the notices run in parallel, one of each per hour value. For 24
        // hours the delay is 86400 seconds. For 700000 it is 2,520,000,000, above the
        // 2,147,483,647 an int can hold, so the sum has to be done in 64 bits.
        for (size_t i = 0; i < pending.size(); ++i) {
            const auto& n = pending[i].notification;
            EXPECT_EQ(n.fireTime, kNow + c.expectedHours[i] * 3600);
            EXPECT_TRUE(IsOneOf(n.text, Constants::kReturnPhrases)) << n.text;
            EXPECT_EQ(n.title, "TumboLunex");
            EXPECT_EQ(n.channelId, "channel_id");
            EXPECT_EQ(n.smallIcon, "icon_0");
            EXPECT_EQ(n.largeIcon, "icon_1");
            EXPECT_EQ(notified[i].op, "schedule");
            EXPECT_EQ(notified[i].text, n.text);
            EXPECT_EQ(notified[i].seconds, c.expectedHours[i] * 3600);
        }
        // Written at once: a game killed in the background keeps its reminders.
        EXPECT_EQ(OnDiskSchedule().pending().size(), c.expectedHours.size());

        e.SendApplicationPause(false);
        EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
        EXPECT_TRUE(OnDiskSchedule().pending().empty());
        ASSERT_FALSE(notified.empty());
        EXPECT_EQ(notified.back().op, "cancel");
    }
}

// A schedule object in its own scope plays the last session and leaves one reminder, due in a
// minute, in the file.
TEST_F(NotificationsTest, StartingCancelsWhatTheLastSessionLeftScheduled) {
    {
        platform::NotificationSchedule left(SchedulePath());
        left.Send({"channel_id", "TumboLunex", "How long can you hold out?", "icon_0", "icon_1", kNow + 60});
    }
    ASSERT_EQ(OnDiskSchedule().pending().size(), 1u);

    APLNotifications::SetScheduleFile(SchedulePath());
    // Shows that the reminder was loaded, so the empty list further down is the work of the
    // store's start and not of a failed read.
    ASSERT_EQ(APLNotifications::Schedule().pending().size(), 1u);
    sp = e.CreateObject("Managers")->AddComponent<StatePersister>();
    Frames(1);

    EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
    EXPECT_TRUE(OnDiskSchedule().pending().empty());
    // One notice in all: setting the schedule file sends none, and the start sends a single
    // "cancel".
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].op, "cancel");
}

TEST_F(NotificationsTest, ChestReminderFiresAfterTheGivenSecondsWithAChestPhrase) {
    StatePersister& store = StartedStore();
    store.SetChestNotification(600);
    // The second reminder is one gift period later. With the default of 14400 seconds, four hours,
    // it fires 15000 seconds from now.
    store.SetChestNotification(600 + store.Tunables().TimeToGift());

    const auto& pending = APLNotifications::Schedule().pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].notification.fireTime, kNow + 600);
    EXPECT_EQ(pending[1].notification.fireTime, kNow + 600 + 14400);
    for (const auto& p : pending) EXPECT_TRUE(IsOneOf(p.notification.text, Constants::kChestPhrases));
}

// Each round draws one chest phrase and, with the four default hours, four return phrases: 40 and
// 160 draws over the loop. The fixed seed makes the outcome the same in each run.
TEST_F(NotificationsTest, EveryPhraseOfEachListCanBeDrawn) {
    StatePersister& store = StartedStore();
    e.textsRandom.Seed(7);
    std::set<std::string> returns, chests;
    for (int i = 0; i < 40; ++i) {
        store.SetReturnNotifications();
        store.SetChestNotification(60);
    }
    for (const auto& p : APLNotifications::Schedule().pending()) {
        const std::string& t = p.notification.text;
        if (IsOneOf(t, Constants::kReturnPhrases)) returns.insert(t);
        else if (IsOneOf(t, Constants::kChestPhrases)) chests.insert(t);
        else ADD_FAILURE() << "unexpected text " << t;
    }
    // Only members of the list enter the set, so equal sizes mean that each phrase was drawn. This
    // relies on the list having no duplicates.
    EXPECT_EQ(returns.size(), Constants::kReturnPhrases.size());
    EXPECT_EQ(chests.size(), Constants::kChestPhrases.size());
}

// Reminders are scheduled when the window loses focus, at moments no seed decides: the run's
// draws must come out the same whether or not that happened.
TEST_F(NotificationsTest, SchedulingRemindersLeavesTheRunsDrawsAlone) {
    StatePersister& store = StartedStore();
    e.random.Seed(11);
    e.effectsRandom.Seed(12);
    // The first draw of each generator after seeding is the reference. Both are then seeded again,
    // reminders are scheduled, and the same draws must follow; the wide range makes a chance match
    // very unlikely.
    const int run = e.random.Range(0, 1 << 30), effect = e.effectsRandom.Range(0, 1 << 30);
    e.random.Seed(11);
    e.effectsRandom.Seed(12);
    store.SetReturnNotifications();
    store.SetChestNotification(60);
    // Without this the test would also pass if nothing had been scheduled and no phrase drawn.
    ASSERT_FALSE(APLNotifications::Schedule().pending().empty());
    EXPECT_EQ(e.random.Range(0, 1 << 30), run);
    EXPECT_EQ(e.effectsRandom.Range(0, 1 << 30), effect);
}

// Tries four ways to reach the service: going to the background, a chest reminder, a direct call
// and asking for permission. The player's switch must stop them all.
TEST_F(NotificationsTest, PlayerSwitchOffSchedulesNothingAndRegistersNoChannel) {
    StatePersister& store = StartedStore();
    store.SetNotificationsEnabledByUser(false);

    e.SendApplicationPause(true);
    store.SetChestNotification(600);
    store.ScheduleLocalNotification("direct", 10);
    store.AskForNotifications();

    EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
    EXPECT_TRUE(APLNotifications::Schedule().channels().empty());
    // Other notices, such as "cancel", are allowed while the switch is off.
    for (const auto& n : notified) EXPECT_NE(n.op, "schedule") << n.text;

    // Turned back on, the same calls go through.
    store.SetNotificationsEnabledByUser(true);
    store.AskForNotifications();
    store.SetChestNotification(600);
    ASSERT_EQ(APLNotifications::Schedule().channels().size(), 1u);
    EXPECT_EQ(APLNotifications::Schedule().pending().size(), 1u);
}

// Each pending entry records whether its channel was registered when it was sent. The first
// reminder goes out before the channel exists and stays marked so, even after the channel is
// added.
TEST_F(NotificationsTest, AskingRegistersTheGameChannelOnce) {
    StatePersister& store = StartedStore();
    store.SetChestNotification(30); // before the channel exists
    store.AskForNotifications();
    store.AskForNotifications();
    store.SetChestNotification(30);

    // A reference to the live schedule, so the check after ClearNotifications sees the emptied
    // list without asking again.
    const auto& s = APLNotifications::Schedule();
    ASSERT_EQ(s.channels().size(), 1u);
    EXPECT_EQ(s.channels()[0].id, "channel_id");
    EXPECT_EQ(s.channels()[0].name, "Default Channel");
    EXPECT_EQ(s.channels()[0].description, "Generic notifications");
    EXPECT_EQ(s.channels()[0].importance, 3);
    ASSERT_EQ(s.pending().size(), 2u);
    EXPECT_FALSE(s.pending()[0].channelRegistered);
    EXPECT_TRUE(s.pending()[1].channelRegistered);
    // Cancelling clears the reminders but the system keeps the channel.
    store.ClearNotifications();
    EXPECT_TRUE(s.pending().empty());
    EXPECT_EQ(OnDiskSchedule().channels().size(), 1u);
}

// Refuses a time in the past, NaN and infinity, and also 1e12, which is finite but too far ahead.
// Each refusal is logged with the reminder's text.
TEST_F(NotificationsTest, DelaysThatAreNotATimeFromNowAreRefused) {
    StatePersister& store = StartedStore();
    const double cases[] = {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12};
    for (double seconds : cases) {
        SCOPED_TRACE(seconds);
        log.clear();
        store.ScheduleLocalNotification("late", seconds);
        EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
        EXPECT_TRUE(Logged("Notifications: not scheduling \"late\""));
    }
    // Zero is the lowest delay accepted and fires at the current time.
    store.ScheduleLocalNotification("now", 0.0);
    ASSERT_EQ(APLNotifications::Schedule().pending().size(), 1u);
    EXPECT_EQ(APLNotifications::Schedule().pending()[0].notification.fireTime, kNow);
}

// Works on the schedule class alone, which stores what it is given: the negative fire time of the
// second entry comes back unchanged, as refusing such times is left to the service above it.
TEST_F(NotificationsTest, ScheduleFileRoundTripsChannelsAndPendingNotifications) {
    {
        platform::NotificationSchedule s(SchedulePath());
        s.RegisterChannel({"channel_id", "Default Channel", "Generic notifications", 3});
        s.Send({"channel_id", "TumboLunex", Constants::kChestPhrases[1], "icon_0", "icon_1", kNow + 14400});
        // The channel "other" is not registered, so this entry must come back with its flag false.
        // The newline and the quotes test the escaping.
        s.Send({"other", "T", "line\n\"quoted\"", "a", "b", -5});
    }
    const platform::NotificationSchedule back(SchedulePath());
    ASSERT_EQ(back.channels().size(), 1u);
    EXPECT_EQ(back.channels()[0].description, "Generic notifications");
    EXPECT_EQ(back.channels()[0].importance, 3);
    ASSERT_EQ(back.pending().size(), 2u);
    const auto& a = back.pending()[0];
    // Compared with a literal and not with the constant, so the apostrophe outside ASCII is
    // checked on its way through the file.
    EXPECT_EQ(a.notification.text, "Prize Chest awaits! Check what\u2019s inside!");
    EXPECT_EQ(a.notification.fireTime, kNow + 14400);
    EXPECT_EQ(a.notification.title, "TumboLunex");
    EXPECT_EQ(a.notification.smallIcon, "icon_0");
    EXPECT_EQ(a.notification.largeIcon, "icon_1");
    EXPECT_TRUE(a.channelRegistered);
    const auto& b = back.pending()[1];
    EXPECT_EQ(b.notification.channelId, "other");
    EXPECT_EQ(b.notification.text, "line\n\"quoted\"");
    EXPECT_EQ(b.notification.fireTime, -5);
    EXPECT_FALSE(b.channelRegistered);
    // No temporary file is left beside it.
    for (const auto& f : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(f.path().filename().string().find(".tmp-"), std::string::npos) << f.path();
}

// What a page lists when it is shown again: what fell due while it was away, each text once.
TEST(DueReminders, OnlyWhatFellDueAndEachTextOnce) {
    // Needs no engine or file, because the current time is passed in.
    const int64_t now = 1'700'000'000;
    auto entry = [](const char* title, const char* text, int64_t at) {
        return platform::NotificationSchedule::Entry{{"channel_id", title, text, "", "", at}, true};
    };
    struct Case {
        const char* what;
        std::vector<platform::NotificationSchedule::Entry> pending;
        std::vector<std::string> listed; // texts, in order
    };
    const Case cases[] = {
        {"nothing pending", {}, {}},
        {"due and due now", {entry("T", "chest", now - 60), entry("T", "back", now)}, {"chest", "back"}},
        {"dated days ahead", {entry("T", "chest", now - 1), entry("T", "day 3", now + 3 * 86400)}, {"chest"}},
        {"the chest twice (it is scheduled at the gift's end and a gift later)",
         {entry("T", "chest", now - 10), entry("T", "chest", now - 5)},
         {"chest"}},
        {"same text, other title", {entry("A", "x", now - 2), entry("B", "x", now - 1)}, {"x", "x"}},
    };
    for (const Case& c : cases) {
        // An entry is due when its fire time is at or before now, so one dated exactly now is
        // listed. Repeats are judged by title and text together: "x" under titles A and B appears
        // twice, while the chest, 10 and 5 seconds overdue under one title, appears once. The
        // order of the pending list is kept.
        const auto due = platform::DueReminders(c.pending, now);
        std::vector<std::string> texts;
        for (const auto& n : due) texts.push_back(n.text);
        EXPECT_EQ(texts, c.listed) << c.what;
    }
}

// Covers faults in the JSON text, in the outer shape and in single fields; for a field, the log
// has to give its path, such as pending[0].text.
TEST_F(NotificationsTest, BrokenScheduleFileCountsAsEmptyAndSaysWhy) {
    struct Case {
        const char* name;
        std::string text;
        const char* why; // part of the log line
    };
    const std::string good =
        R"({"version":1,"channels":[],"pending":[{"channel":"c","title":"t","text":"x","smallIcon":"s","largeIcon":"l","fireTime":5}]})";
    // In the last row 18446744073709551615 is the largest unsigned 64-bit value. It parses as a
    // number but does not fit the signed fire time, and a plain conversion would turn it into -1.
    const std::vector<Case> cases = {
        {"empty file", "", "not JSON (line 1, column 1: "},
        {"truncated", good.substr(0, good.size() / 2), "not JSON (line 1, column "},
        {"not an object", "[1,2]", "not a JSON object"},
        {"unknown version", R"({"version":2,"channels":[],"pending":[]})", "version"},
        {"fire time as text",
         R"({"version":1,"channels":[],"pending":[{"channel":"c","title":"t","text":"x","smallIcon":"s","largeIcon":"l","fireTime":"soon"}]})",
         "pending[0].fireTime"},
        {"missing text",
         R"({"version":1,"channels":[],"pending":[{"channel":"c","title":"t","smallIcon":"s","largeIcon":"l","fireTime":5}]})",
         "pending[0].text"},
        {"channel without id",
         R"({"version":1,"channels":[{"name":"n","description":"d","importance":3}],"pending":[]})", "channels[0].id"},
        {"fire time beyond range",
         R"({"version":1,"channels":[],"pending":[{"channel":"c","title":"t","text":"x","smallIcon":"s","largeIcon":"l","fireTime":18446744073709551615}]})",
         "pending[0].fireTime"},
    };
    StartedStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        log.clear();
        // Setting the same path again makes the service read the file anew, as a new launch would.
        APLNotifications::SetScheduleFile(SchedulePath());
        EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
        EXPECT_TRUE(APLNotifications::Schedule().channels().empty());
        EXPECT_TRUE(Logged(SchedulePath())) << "the log names the file";
        EXPECT_TRUE(Logged(c.why));
        // The broken file is kept aside, as the other files of the data folder are, not written
        // over; the game goes on and the next reminder writes a sound schedule in its place.
        EXPECT_TRUE(Logged("(kept as " + SchedulePath() + ".bad-"));
        bool keptAside = false;
        // Files put aside by earlier cases are still in the folder, so the content is compared as
        // well as the name.
        for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(SchedulePath()).parent_path()))
            if (f.path().filename().string().rfind("notifications.json.bad-", 0) == 0 &&
                tltest::ReadAll(f.path()) == c.text)
                keptAside = true;
        EXPECT_TRUE(keptAside);
        sp->SetChestNotification(60);
        EXPECT_EQ(OnDiskSchedule().pending().size(), 1u);
        // Leaves no reminder pending when the next case begins.
        sp->ClearNotifications();
    }
    // The well-formed file used above does load.
    WriteFile(good);
    APLNotifications::SetScheduleFile(SchedulePath());
    EXPECT_EQ(APLNotifications::Schedule().pending().size(), 1u);
}

// Creating an engine gives the static service a new schedule with no file behind it. The earlier
// engine's reminder must stay on disk, neither cancelled nor overwritten by the change.
TEST_F(NotificationsTest, AnotherEngineStartsWithAFreshInMemorySchedule) {
    APLNotifications::SetScheduleFile(SchedulePath());
    // Scheduled straight through the service, without a store, so nothing but the new engine could
    // cancel it.
    APLNotifications::ScheduleNotification("mine", std::chrono::seconds(5));
    {
        engine::Engine other;
        EXPECT_EQ(APLNotifications::Schedule().path(), "");
        EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
    }
    EXPECT_EQ(OnDiskSchedule().pending().size(), 1u) << "the other engine never touched this file";
}

} // namespace
