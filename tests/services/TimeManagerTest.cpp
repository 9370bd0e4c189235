/*
 * Drives the game's clock through simulated launches whose device time the tests set, and checks
 * which time it settles on and how stamps kept in the preferences measure from it. A launch opens
 * the preferences and hooks the clock's events, the test chooses offline mode or a server list,
 * and Initialize then starts the clock. Local NTP and HTTP responders stand in for the network,
 * and frames are stepped by hand so that a test can say in which one a reply is read. Launches
 * within a test share a preferences file, which is how a stamp or the device time mark carries
 * over from one to the next.
 */
#include "services/TimeManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/RSettings.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"
#include "platform/HttpTime.h"
#include "support/GameFixture.h"
#include "support/NtpResponder.h"

namespace {

using QB::TimeManager;
using tltest::NtpResponder;
using Clock = TimeManager::Clock;

// Fits in 32 bits, so marks and stamps taken at this time are read back with GetInt;
// StampsKeepWorkingPast2038 covers the larger values that are kept as text.
constexpr std::int64_t kDevice = 1700000000; // 2023-11-14, the device clock at the start of a test
constexpr const char* kGift = Constants::kTMLocalFreeGiftKey;
constexpr const char* kDaily = Constants::kTMCheckSubcriptionLastTimeKey;

// Builds the stored name by hand, so the tests also pin the format on disk: a change of prefix
// would lose the stamps of existing installs.
std::string StampKey(const std::string& name) { return std::string("qb.tm.kts") + name; }

// What the clock announced when it became ready.
struct Announcements {
    int updated = 0; // raises of the static event
    int ready = 0;   // raises of onClockReady
    // The last three fields hold the arguments of the latest onClockReady. Their defaults look the
    // same as a start on device time, so check ready or updated as well before relying on them.
    bool network = false;
    std::int64_t delta = 0;
    std::string server;
};

// One launch of the game: an engine over the shared preferences file, remote settings wired
// into RSettings, and a clock whose device time the test sets.
class Launch {
public:
    // Leaves the clock unstarted: the test still has to choose Offline or Servers, and set hooks
    // such as resolveName, before it calls Initialize. The preferences are opened before the clock
    // is first fetched.
    Launch(const std::string& prefsPath, const engine::PrefsKey& key, std::int64_t deviceSeconds)
        : device(deviceSeconds) {
        e.log.echoToStderr = false;
        e.prefs().Open(prefsPath, key);
        clock = TimeManager::Instance();
        // Reads the device field at the moment of the call, so adding to l->device moves the
        // clock's time at once. The lambda holds this, so a Launch has to stay at one address,
        // which Start ensures by handing out a unique_ptr.
        clock->deviceClock = [this] { return Clock::time_point(std::chrono::seconds(device)); };
        // The tests' clocks are set in 2023, before this source was written.
        clock->earliestNetworkTime = kDevice - 365 * 86400;
        // This event is static and outlives the launch, so its token is kept for the destructor.
        // The onClockReady event below belongs to the clock itself.
        _token = TimeManager::OnTimeManagerUpdated().Subscribe([this](TimeManager& tm) {
            ++seen.updated;
            EXPECT_EQ(&tm, clock);
        });
        clock->onClockReady.Subscribe([this](bool network, std::int64_t delta, const std::string& server) {
            ++seen.ready;
            seen.network = network;
            seen.delta = delta;
            seen.server = server;
        });
    }
    // Without this, the clock of a later launch in the same test would call a handler whose Launch
    // is gone.
    ~Launch() { TimeManager::OnTimeManagerUpdated().Unsubscribe(_token); }

    // Has to come before Initialize, which then finishes with device time within the call.
    void Offline() { e.remote().Set("UseServerTime", 0); }
    // Entries are host:port separated by single spaces, and are asked in the order given.
    void Servers(const std::string& list) { e.remote().Set("NtpServersA", list); }
    // Frames as a headless run steps them: the network exchange under way has its chance to
    // move on between two frames (frames themselves never wait on it), and once more after the
    // last, so that the test servers have seen what was sent.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        // Settling before the step means that a reply on its way has arrived when the frame looks
        // for it, so a test can count frames exactly. Frames(0) only settles.
        for (int i = 0; i < n; ++i) {
            Settle();
            e.Step(dt);
        }
        Settle();
    }
    void Settle() {
        // After the clock's object is destroyed the pointer held here is stale, so it is compared
        // with the current instance before it is used.
        if (TimeManager::Instance() == clock) clock->WaitForNetwork();
    }
    // The stamp as stored, or nothing.
    std::optional<std::int64_t> Stored(const std::string& key) {
        // Looks at the live values in memory, flushed or not; OnDisk shows what has reached the
        // file.
        const auto& v = e.prefs().Values();
        const auto it = v.find(key);
        if (it == v.end()) return std::nullopt;
        // Values within 32 bits are held as an int and later ones as decimal text, so both forms
        // are tried. A value of another type counts as nothing.
        if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
        if (const auto* s = std::get_if<std::string>(&it->second)) return std::stoll(*s);
        return std::nullopt;
    }

    engine::Engine e;
    std::int64_t device;
    // Points to a component inside the engine above and is not owned here; it dangles once the
    // clock's game object has been destroyed.
    TimeManager* clock = nullptr;
    Announcements seen;

private:
    engine::Event<TimeManager&>::Token _token = 0;
};

// Each test gets its own directory and a random key. Launches in one test use the same two, so a
// second Start reads what the first one saved.
class TimeManagerTest : public ::testing::Test {
protected:
    // Keep only one launch alive at a time in a test: they share the preferences file, so an
    // earlier one is closed by its scope before the next starts.
    std::unique_ptr<Launch> Start(std::int64_t deviceSeconds) {
        return std::make_unique<Launch>(dir / "prefs.dat", key, deviceSeconds);
    }
    // A fresh install for the next case of a table.
    void TempDirReset() { std::filesystem::remove(dir / "prefs.dat"); }
    // Opens a second store on the same file with the same key, so it sees only what has been
    // flushed. Comparing it with Stored tells a saved change from one still in memory.
    engine::PrefsStore OnDisk() const {
        engine::PrefsStore s;
        s.Open(dir / "prefs.dat", key);
        return s;
    }

    tltest::TempDir dir;
    engine::PrefsKey key = engine::PrefsKey::Random();
};

// ---- pure helpers ----------------------------------------------------------------------------

TEST(TimeManagerHelpers, UnixTimeStampRoundsHalvesToEven) {
    using std::chrono::milliseconds;
    struct Case {
        std::int64_t ms;
        std::int64_t seconds;
    };
    // The halves tell the rounding modes apart: rounding half up would turn 500 into 1 and 2500
    // into 3, while cutting off the fraction would turn 501 into 0 and 1500 into 1. The negative
    // rows show the same rule below zero, where -1500 goes to the even -2.
    const std::vector<Case> cases = {{0, 0},
                                     {499, 0},
                                     {500, 0},
                                     {501, 1},
                                     {1500, 2},
                                     {2500, 2},
                                     {3500, 4},
                                     {-500, 0},
                                     {-1500, -2},
                                     {1700000000499, 1700000000},
                                     {4102444800000, 4102444800}}; // 2100: past 32 bits
    for (const auto& c : cases)
        EXPECT_EQ(TimeManager::UnixTimeStamp(Clock::time_point(milliseconds(c.ms))), c.seconds) << c.ms << " ms";
}

TEST(TimeManagerHelpers, SwapEndiannessReversesTheBytes) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0x01020304u, 0x04030201u}, {0xFF000000u, 0x000000FFu}, {0u, 0u}, {0xDEADBEEFu, 0xEFBEADDEu}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(TimeManager::SwapEndianness(in), out);
        // Swapping is its own inverse, so one function serves for both directions between network
        // and host order.
        EXPECT_EQ(TimeManager::SwapEndianness(out), in);
    }
}

TEST(TimeManagerHelpers, StoreKeysListsOnlyTheClocksKeys) {
    engine::PrefsStore s;
    s.SetInt("qb.tm.kdt", 1);
    s.SetInt("qb.tm.ktsLocalFreeGiftKey", 2);
    // A stamp too large for an int is stored as text, and its key has to be listed just the same.
    s.SetString("qb.tm.ktsAfter2038", "3000000000");
    s.SetInt("BestScore", 5);
    // The mark's key must match in full, while the stamp keys match by their prefix qb.tm.kts.
    // This key begins like the mark's but is not one of the clock's.
    s.SetInt("qb.tm.kdtx", 5);
    // The list comes out in sorted order, not in the order of insertion: After2038 was set last
    // and stands before LocalFreeGiftKey.
    EXPECT_EQ(TimeManager::StoreKeys(s),
              (std::vector<std::string>{"qb.tm.kdt", "qb.tm.ktsAfter2038", "qb.tm.ktsLocalFreeGiftKey"}));
    EXPECT_EQ(TimeManager::GetKeyForDeviceTimeStamp(kGift), "qb.tm.ktsLocalFreeGiftKey");
}

// ---- device time only ------------------------------------------------------------------------

TEST_F(TimeManagerTest, OfflineTheClockIsReadyWithDeviceTimeInTheSameCall) {
    auto l = Start(kDevice);
    l->Offline();
    EXPECT_FALSE(l->clock->IsReady());
    // Before the clock is ready -1 stands for no answer. It can't be told from a stamp one second
    // in the future, so callers ask IsReady first.
    EXPECT_EQ(l->clock->ElapsedTimeForKey(kGift), -1);
    l->clock->Initialize();
    EXPECT_TRUE(l->clock->IsReady());
    EXPECT_FALSE(l->clock->IsUpdating());
    EXPECT_EQ(l->clock->CurrentTime(), kDevice);
    // Days are whole days since 1970 in UTC: 1700000000 / 86400 gives 19675, with the rest cut
    // off.
    EXPECT_EQ(l->clock->CurrentDay(), kDevice / 86400);
    EXPECT_EQ(l->seen.updated, 1);
    EXPECT_EQ(l->seen.ready, 1);
    EXPECT_FALSE(l->seen.network);
    EXPECT_EQ(l->seen.delta, 0);
    // Read through a second store, so the device time mark has to be in the file already, not just
    // in memory.
    EXPECT_EQ(OnDisk().GetInt("qb.tm.kdt", 0), kDevice) << "the mark is flushed";

    l->clock->Initialize(); // a second start keeps the clock as it is
    EXPECT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->seen.updated, 1);
}

TEST_F(TimeManagerTest, StampOperationsMeasureFromTrustedNow) {
    auto l = Start(kDevice);
    l->Offline();
    l->clock->Initialize();
    TimeManager& tm = *l->clock;

    // A missing stamp counts as set at 1970.
    EXPECT_FALSE(tm.HasKey(kGift));
    // With the stamp taken as 0, the elapsed time is the whole of the current time. That is why a
    // timer which was never set reads as finished, with 0 seconds left.
    EXPECT_EQ(tm.ElapsedTimeForKey(kGift), kDevice);
    EXPECT_EQ(tm.FireTimeWithTimeInterval(14400, kGift), 0);

    tm.ResetTimeStampForKey(kGift, 0);
    EXPECT_TRUE(tm.HasKey(kGift));
    EXPECT_EQ(OnDisk().GetInt(StampKey(kGift), 0), kDevice) << "a reset is flushed at once";
    EXPECT_EQ(tm.FireTimeWithTimeInterval(14400, kGift), 14400);
    l->device += 400;
    EXPECT_EQ(tm.ElapsedTimeForKey(kGift), 400);
    EXPECT_EQ(tm.FireTimeWithTimeInterval(14400, kGift), 14000);
    l->device += 14000;
    EXPECT_EQ(tm.FireTimeWithTimeInterval(14400, kGift), 0);
    // One second past the end the remaining time stays at 0 and does not turn to -1.
    l->device += 1;
    EXPECT_EQ(tm.FireTimeWithTimeInterval(14400, kGift), 0);

    // Corrections: positive ignored, negative moves the stamp back.
    struct Case {
        std::int64_t correction;
        std::int64_t elapsed;
    };
    // A reset replaces the stamp, so the corrections do not add up from case to case. With -60 the
    // stamp is now - 60 and 60 seconds have elapsed; were +60 taken, the result would be -60.
    for (const Case c : {Case{0, 0}, Case{60, 0}, Case{-60, 60}, Case{-1, 1}}) {
        tm.ResetTimeStampForKey(kDaily, c.correction);
        EXPECT_EQ(tm.ElapsedTimeForKey(kDaily), c.elapsed) << "correction " << c.correction;
    }

    // Shifting moves an existing stamp, is not flushed, and creates nothing.
    tm.ResetTimeStampForKey(kDaily, 0);
    const std::int64_t stamp = *l->Stored(StampKey(kDaily));
    tm.ShiftTimestampForKey(100, kDaily);
    EXPECT_EQ(*l->Stored(StampKey(kDaily)), stamp + 100);
    EXPECT_EQ(OnDisk().GetInt(StampKey(kDaily), 0), stamp) << "a shift waits for the next flush";
    // The shift put the stamp 100 seconds ahead of now, and elapsed time is allowed to go
    // negative.
    EXPECT_EQ(tm.ElapsedTimeForKey(kDaily), -100);
    // The plain sum would be 50 + 100 = 150 seconds; the result is capped at the interval.
    EXPECT_EQ(tm.FireTimeWithTimeInterval(50, kDaily), 50) << "a stamp in the future shows the whole interval";
    tm.ShiftTimestampForKey(100, "Nothing");
    EXPECT_FALSE(tm.HasKey("Nothing"));

    tm.RemoveKey(kDaily);
    EXPECT_FALSE(tm.HasKey(kDaily));
    // With the stamp removed the key counts as set at 1970 again, so the elapsed time equals the
    // device time, here kDevice + 14401.
    EXPECT_EQ(tm.ElapsedTimeForKey(kDaily), l->device);
}

TEST_F(TimeManagerTest, StampsKeepWorkingPast2038) {
    // One hundred seconds below the largest 32-bit value, so the first launch stores ints, and a
    // day later the second launch is past the limit.
    const std::int64_t before = std::numeric_limits<std::int32_t>::max() - 100;
    {
        // The scope ends this launch before the next one opens the same file; the reset has
        // flushed the stamp by then.
        auto l = Start(before);
        l->Offline();
        l->clock->Initialize();
        l->clock->ResetTimeStampForKey(kGift, 0);
    }
    auto l = Start(before + 86400);
    l->Offline();
    l->clock->Initialize();
    EXPECT_EQ(l->clock->CurrentTime(), before + 86400);
    EXPECT_EQ(l->clock->ElapsedTimeForKey(kGift), 86400) << "an int stamp of before 2038 still reads";
    l->clock->ResetTimeStampForKey(kDaily, 0);
    l->device += 30;
    EXPECT_EQ(l->clock->ElapsedTimeForKey(kDaily), 30);
    // The mark no longer fits in an int, so it is stored as text and has to be read with
    // GetString.
    EXPECT_EQ(OnDisk().GetString("qb.tm.kdt", ""), std::to_string(before + 86400));
    // Shifting has to read and write the text form too: 30 seconds had elapsed, and moving the
    // stamp back by 30 makes it 60.
    l->clock->ShiftTimestampForKey(-30, kDaily);
    EXPECT_EQ(l->clock->ElapsedTimeForKey(kDaily), 60);
}

// ---- network time ----------------------------------------------------------------------------

TEST_F(TimeManagerTest, TheFirstAnswerIsConfirmedByTheNextServerAndTheClockIsReadyThen) {
    // An hour, two minutes and five seconds ahead, so that a result can't be mistaken for device
    // time or for a whole-hour offset.
    const std::int64_t network = kDevice + 3725;
    NtpResponder good;
    good.SetFixedTime(network * 1000);
    NtpResponder second;
    second.SetFixedTime((network + 1) * 1000); // a second later: agreeing
    auto l = Start(kDevice);
    l->Servers(good.Address() + " " + second.Address());
    l->clock->Initialize();
    EXPECT_FALSE(l->clock->IsReady());
    EXPECT_TRUE(l->clock->IsUpdating());
    l->Settle();
    EXPECT_EQ(good.Requests(), 1) << "the first server is asked inside Initialize";

    // Held back until ready, and written with the trusted time of that moment.
    l->clock->ResetTimeStampForKey(kGift, -500);
    l->clock->ResetTimeStampForKey(kGift, 0);
    l->clock->ResetTimeStampForKey(kDaily, 0);
    EXPECT_FALSE(l->clock->HasKey(kGift));
    EXPECT_EQ(l->clock->ElapsedTimeForKey(kGift), -1);
    // While the clock isn't ready a timer reports its full interval, so nothing can be claimed
    // early.
    EXPECT_EQ(l->clock->FireTimeWithTimeInterval(14400, kGift), 14400);
    // The list records calls and not distinct keys: the gift key is in it twice and the daily key
    // once.
    EXPECT_EQ(l->clock->DelayedResetKeys().size(), 3u);

    // The reply is read in the next frame, so the device time of that frame goes with it.
    l->device += 2; // time passes on the device before the next frame
    l->Frames(1);
    EXPECT_FALSE(l->clock->IsReady()) << "the next server is asked to confirm it";
    EXPECT_EQ(second.Requests(), 1);
    l->Frames(1);
    ASSERT_TRUE(l->clock->IsReady());
    // The delta is taken against the device time of the frame that read the reply: 3725 - 2 =
    // 3723. It comes from the first server; the second, one second later, only confirms it.
    EXPECT_EQ(l->clock->ServerTimeDelta(), network - (kDevice + 2));
    l->device += 3;
    EXPECT_EQ(l->clock->CurrentTime(), network + 3);
    // The mark holds the device's own time, not the network's, since a later launch compares it
    // with the device clock again.
    EXPECT_EQ(*l->Stored("qb.tm.kdt"), kDevice + 2);
    EXPECT_EQ(*l->Stored(StampKey(kGift)), network) << "the correction of a held-back reset is dropped";
    EXPECT_EQ(*l->Stored(StampKey(kDaily)), network);
    EXPECT_EQ(OnDisk().GetInt(StampKey(kGift), 0), network);
    EXPECT_TRUE(l->clock->DelayedResetKeys().empty());
    EXPECT_EQ(l->seen.updated, 1);
    EXPECT_TRUE(l->seen.network);
    EXPECT_EQ(l->seen.delta, network - (kDevice + 2));
    EXPECT_EQ(l->seen.server, good.Address());
    EXPECT_EQ(second.Requests(), 1) << "no more servers are asked once two agree";

    // Frames after the clock is ready must not announce it again.
    l->Frames(3);
    EXPECT_EQ(l->seen.updated, 1);
}

// Network time is believed only inside a sane window, from a reply to the request sent, and
// from a server the others do not contradict; otherwise the device's clock is used.
TEST_F(TimeManagerTest, ANetworkTimeIsBelievedOnlyWhenSaneAnsweredAndAgreedWith) {
    // Set from the source's own date, so that the real lower bound for network time can be used
    // below. An offset of -(40 + 365) days then lands a year before that date, while three days
    // either way stays inside the window.
    const std::int64_t device = TimeManager::SourceTime() + 40 * 86400;
    constexpr std::int64_t kDays3 = 3 * 86400;
    struct Server {
        std::int64_t offset; // seconds its time is ahead of the device's
        NtpResponder::Mode mode = NtpResponder::Mode::Answer;
    };
    // A lone answer is accepted once nobody is left to ask. Two answers that disagree leave device
    // time in use, and a third can settle it: with offsets of three days, 2 and 3 seconds, the
    // last two agree and the earlier of them gives the delta, 2. An answer outside the window is
    // dropped and doesn't count against a later one.
    const struct {
        const char* what;
        std::vector<Server> servers;
        bool network; // network time is used
        std::int64_t delta;
        const char* logged; // part of a line the log must hold ("" for none)
    } cases[] = {
        {"one honest server", {{5}}, true, 5, ""},
        {"a reply to another request, as sent from off the path",
         {{kDays3, NtpResponder::Mode::WrongOrigin}},
         false,
         0,
         ""},
        {"thirty years ahead", {{30LL * 365 * 86400}}, false, 0, "too far ahead"},
        {"1970", {{-device}}, false, 0, "before this game was written"},
        {"a year before this source", {{-(40 + 365) * 86400LL}}, false, 0, "before this game was written"},
        {"three days ahead, then an honest server", {{kDays3}, {0}}, false, 0, "disagree with each other"},
        {"three days ahead, then two honest servers", {{kDays3}, {2}, {3}}, true, 2, "disagrees"},
        {"honest, three days ahead, honest", {{1}, {kDays3}, {0}}, true, 1, "disagrees"},
        {"a sane answer after one out of the window", {{30LL * 365 * 86400}, {7}}, true, 7, "too far ahead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a file without a mark, as a mark left by another launch can change the
        // resulting time.
        TempDirReset();
        std::vector<std::unique_ptr<NtpResponder>> servers;
        std::string list;
        for (const Server& s : c.servers) {
            servers.push_back(std::make_unique<NtpResponder>(s.mode));
            servers.back()->SetFixedTime((device + s.offset) * 1000);
            list += (list.empty() ? "" : " ") + servers.back()->Address();
        }
        auto l = Start(device);
        // Replaces the looser limit that Launch sets for the 2023 clocks, because the cases about
        // old times test this very bound.
        l->clock->earliestNetworkTime = TimeManager::SourceTime() - TimeManager::kSourceTimeSlack;
        std::vector<std::string> lines;
        l->e.log.onLine.Subscribe([&lines](engine::LogLevel, const std::string& t) { lines.push_back(t); });
        l->Servers(list);
        l->clock->Initialize();
        // The number of frames depends on how many servers are asked, so the loop stops at
        // readiness, and at 20 frames if that doesn't come.
        for (int i = 0; i < 20 && !l->clock->IsReady(); ++i) l->Frames(1);
        ASSERT_TRUE(l->clock->IsReady());
        EXPECT_EQ(l->seen.network, c.network);
        EXPECT_EQ(l->clock->ServerTimeDelta(), c.delta);
        if (*c.logged) {
            bool found = false;
            for (const auto& line : lines) found |= line.find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << c.logged;
        }
    }
}

// A stamp further ahead than its interval was left by a wrong clock: it is set to now, so the
// timer waits its whole interval again (never less), and the log says so.
TEST_F(TimeManagerTest, AStampFurtherAheadThanItsIntervalIsSetToNow) {
    const struct {
        const char* what;
        std::int64_t ahead; // seconds the stamp is ahead of now
        bool reset;
    } cases[] = {
        {"thirty years ahead", 30LL * 365 * 86400, true},
        {"a second more than the interval", 14401, true},
        {"exactly the interval", 14400, false},
        {"a little ahead (a clock a bit fast)", 60, false},
        {"in the past", -5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirReset();
        auto l = Start(kDevice);
        l->Offline();
        std::vector<std::string> lines;
        l->e.log.onLine.Subscribe([&lines](engine::LogLevel, const std::string& t) { lines.push_back(t); });
        EXPECT_FALSE(l->clock->ResetStampIfAhead(kGift, 14400)) << "nothing before the clock is ready";
        l->clock->Initialize();
        // Written straight to the preferences, since ResetTimeStampForKey ignores positive
        // corrections and could not make a stamp in the future.
        l->e.prefs().SetString(StampKey(kGift), std::to_string(kDevice + c.ahead));
        // Only a stamp more than the interval ahead is changed: 14401 is, exactly 14400 is not.
        EXPECT_EQ(l->clock->ResetStampIfAhead(kGift, 14400), c.reset);
        EXPECT_EQ(*l->Stored(StampKey(kGift)), c.reset ? kDevice : kDevice + c.ahead);
        // For the stamp in the past 14400 - 5000 = 9400 seconds remain. The other rows show the
        // full interval, either because the stamp is now or because the remaining time is capped.
        EXPECT_EQ(l->clock->FireTimeWithTimeInterval(14400, kGift), c.reset ? 14400 : c.ahead < 0 ? 9400 : 14400);
        bool logged = false;
        for (const auto& line : lines) logged |= line.find("set to now") != std::string::npos;
        EXPECT_EQ(logged, c.reset);
        if (c.reset) {
            EXPECT_EQ(OnDisk().GetInt(StampKey(kGift), 0), kDevice) << "saved";
        }
    }
}

TEST_F(TimeManagerTest, BadAndSilentServersAreSkippedOnePerFrame) {
    const std::int64_t network = kDevice - 7200; // the device runs two hours fast
    NtpResponder bad(NtpResponder::Mode::Malformed);
    // 48 bytes is the size of a plain NTP packet, so the length is right and it is the content
    // that has to be refused.
    bad.SetReply(std::vector<std::uint8_t>(48, 0)); // all zero
    NtpResponder silent(NtpResponder::Mode::Silent);
    NtpResponder good;
    good.SetFixedTime(network * 1000);
    auto l = Start(kDevice);
    // The third entry can't be used as an address, yet it takes a frame of its own like a server
    // that fails.
    l->Servers(bad.Address() + " " + silent.Address() + " nohost:0 " + good.Address());
    l->clock->Initialize();
    // Lets the first request reach its server without stepping a frame, which would already move
    // on to the next entry.
    l->Settle();
    EXPECT_EQ(bad.Requests(), 1);
    EXPECT_EQ(silent.Requests(), 0);
    l->Frames(1);
    EXPECT_EQ(silent.Requests(), 1);
    EXPECT_EQ(good.Requests(), 0);
    EXPECT_FALSE(l->clock->IsReady());
    l->Frames(1); // the malformed entry
    EXPECT_EQ(good.Requests(), 0);
    l->Frames(1);
    EXPECT_EQ(good.Requests(), 1);
    EXPECT_FALSE(l->clock->IsReady());
    // The good server is last in the list, so its answer is used without a second one to confirm
    // it.
    l->Frames(1);
    ASSERT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->clock->CurrentTime(), network);
    EXPECT_EQ(l->seen.server, good.Address());
}

// A name server that never answers: the frames go on while the name is looked up elsewhere,
// and once the lookup's deadline is past the next server is asked.
TEST_F(TimeManagerTest, ANameServerThatNeverAnswersHoldsUpNoFrame) {
    const std::int64_t network = kDevice + 60;
    NtpResponder good;
    good.SetFixedTime(network * 1000);
    std::promise<void> release;
    // A shared future can be copied into the lookup function, which then waits on its own copy.
    std::shared_future<void> released = release.get_future().share();
    auto l = Start(kDevice);
    // Stands in for a name lookup that hangs: it returns only when the test releases it, and then
    // reports failure.
    l->clock->resolveName = [released](const std::string&, platform::NtpPeer&, std::string& error) {
        released.wait();
        error = "released";
        return false;
    };
    l->clock->resolveTimeoutMs = 100;
    l->Servers("time.example " + good.Address());
    l->clock->Initialize();
    // Steps the engine directly, because Frames would call Settle and wait for the network between
    // steps, hiding a frame that blocks.
    for (int i = 0; i < 3; ++i) l->e.Step(1.0f / 60.0f); // would hang here if a frame waited for the name
    EXPECT_FALSE(l->clock->IsReady());
    EXPECT_EQ(good.Requests(), 0);
    l->Frames(3); // past the lookup's deadline, then the next server's reply
    ASSERT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->clock->ServerTimeDelta(), network - kDevice);
    EXPECT_EQ(l->seen.server, good.Address());
    // Ends the lookup that is still blocked; without it that wait would outlast the checks.
    release.set_value();
}

TEST_F(TimeManagerTest, WhenEveryServerFailsTheClockRunsOnDeviceTime) {
    struct Case {
        const char* label;
        std::function<std::string(const std::string&)> list; // from a malformed server's address
        // One frame for each entry, the blank one between the two spaces included: a bad server, a
        // blank and a bad server make 3. With an empty list the clock is ready inside Initialize,
        // hence 0.
        int framesToReady;
    };
    const std::vector<Case> cases = {
        {"empty list", [](const std::string&) { return std::string(); }, 0},
        {"one bad server", [](const std::string& bad) { return bad; }, 1},
        {"bad server and a blank entry", [](const std::string& bad) { return bad + "  " + bad; }, 3},
    };
    for (const auto& c : cases) {
        NtpResponder bad(NtpResponder::Mode::Malformed);
        auto stratum16 = NtpResponder::GoodReply(3913056000u, 0);
        // The second byte of an NTP packet is the stratum, and 16 marks a server that is not
        // synchronised. The reply is otherwise well formed, so this byte alone has to get it
        // refused.
        stratum16[1] = 16;
        bad.SetReply(stratum16);
        TempDirReset();
        auto l = Start(kDevice);
        l->Servers(c.list(bad.Address()));
        l->clock->Initialize();
        // Runs up to the frame before the expected one, so that the check below catches a clock
        // that is ready too early. With 0 frames expected both calls only settle.
        l->Frames(c.framesToReady - (c.framesToReady > 0 ? 1 : 0));
        if (c.framesToReady > 0) {
            EXPECT_FALSE(l->clock->IsReady()) << c.label;
        }
        l->Frames(c.framesToReady > 0 ? 1 : 0);
        ASSERT_TRUE(l->clock->IsReady()) << c.label;
        EXPECT_EQ(l->clock->CurrentTime(), kDevice) << c.label;
        EXPECT_FALSE(l->seen.network) << c.label;
        EXPECT_EQ(l->seen.server, "") << c.label;
        EXPECT_EQ(l->seen.updated, 1) << c.label;
    }
}

TEST_F(TimeManagerTest, ADeviceClockSetBackGainsNothing) {
    const std::int64_t network = kDevice + 100;
    NtpResponder server;
    server.SetFixedTime(network * 1000);
    {
        auto l = Start(kDevice + 3600); // an earlier launch saw the clock an hour ahead
        l->Offline();
        l->clock->Initialize();
    }
    auto l = Start(kDevice);
    l->Servers(server.Address());
    l->clock->Initialize();
    l->Frames(1);
    ASSERT_TRUE(l->clock->IsReady());
    // The device is 3600 seconds behind the stored mark, and that gap is taken off the network
    // time: kDevice + 100 - 3600 = kDevice - 3500.
    EXPECT_EQ(l->clock->CurrentTime(), network - 3600);
    l->device += 10;
    EXPECT_EQ(l->clock->CurrentTime(), network - 3590) << "then it advances with the device";
    EXPECT_EQ(*l->Stored("qb.tm.kdt"), kDevice + 3600) << "the mark never goes back";
}

TEST_F(TimeManagerTest, ADayForwardOfflineCompletesADailyTimerAndIsRepaidOnline) {
    const std::int64_t real = kDevice; // the true time when the stamp was set
    {
        auto l = Start(real);
        l->Offline();
        l->clock->Initialize();
        l->clock->ResetTimeStampForKey(kDaily, 0);
    }
    {
        // The first launch left its mark at real, so this jump forward raises the mark to real +
        // 86460.
        auto l = Start(real + 60 + 86400); // a minute later, with the clock pushed a day ahead
        l->Offline();
        l->clock->Initialize();
        EXPECT_EQ(l->clock->CurrentTime(), real + 60 + 86400);
        EXPECT_EQ(l->clock->FireTimeWithTimeInterval(86400, kDaily), 0) << "the daily timer completes";
        EXPECT_EQ(*l->Stored("qb.tm.kdt"), real + 60 + 86400);
        // Puts the daily stamp at real + 86460, which is ahead of the time the next launch will
        // settle on.
        l->clock->ResetTimeStampForKey(kDaily, 0); // the allowance is claimed
    }
    NtpResponder server;
    server.SetFixedTime((real + 3600) * 1000);
    auto l = Start(real + 3600); // an hour after the start, clock set right, network back
    l->Servers(server.Address());
    l->clock->Initialize();
    l->Frames(1);
    ASSERT_TRUE(l->clock->IsReady());
    // The mark is 86460 - 3600 = 82860 seconds ahead of the device, so the clock reads real + 3600
    // - 82860 = real - 79260.
    EXPECT_EQ(l->clock->CurrentTime(), real + 3600 - (86400 + 60 - 3600)) << "lags by the day less the time passed";
    // The stamp lies 165720 seconds ahead of that time, and the cap makes the timer show one full
    // day.
    EXPECT_EQ(l->clock->FireTimeWithTimeInterval(86400, kDaily), 86400) << "the next allowance is not given early";
}

TEST_F(TimeManagerTest, InitializeIsIgnoredWhileUpdatingAndReadServerTimeKeepsTheFlags) {
    NtpResponder first(NtpResponder::Mode::Malformed);
    first.SetReply({});
    NtpResponder second;
    second.SetFixedTime((kDevice + 50) * 1000);
    auto l = Start(kDevice);
    l->Servers(first.Address() + " " + second.Address());
    l->clock->Initialize();
    l->clock->Initialize();
    l->Settle();
    EXPECT_EQ(first.Requests(), 1) << "a second Initialize while updating starts nothing";
    // The first frame refuses the empty reply and asks the second server; the second frame reads
    // that server's answer.
    l->Frames(2);
    ASSERT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->clock->ServerTimeDelta(), 50);

    // A different time, so that a delta which was replaced would show up as 999.
    second.SetFixedTime((kDevice + 999) * 1000);
    l->clock->ReadServerTime();
    l->Frames(3);
    // The read starts again from the head of the list, so the first server gets its second
    // request.
    EXPECT_EQ(first.Requests(), 2);
    EXPECT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->clock->ServerTimeDelta(), 50) << "a ready clock keeps its delta";
    EXPECT_EQ(l->seen.updated, 1);
}

TEST_F(TimeManagerTest, DestroyingTheClockStopsItsRoutine) {
    NtpResponder first(NtpResponder::Mode::Malformed);
    first.SetReply({});
    NtpResponder second(NtpResponder::Mode::Malformed);
    second.SetReply({});
    NtpResponder third;
    auto l = Start(kDevice);
    l->Servers(first.Address() + " " + second.Address() + " " + third.Address());
    l->clock->Initialize();
    // Destruction is deferred to the end of the frame, so the routine still runs once in the next
    // frame, refuses the first reply and asks the second server.
    l->e.Destroy(&l->clock->gameObject());
    l->Frames(1); // it goes at the end of this frame
    // The request went out before the clock went; give the test server a moment to see it.
    for (int i = 0; i < 2000 && second.Requests() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(second.Requests(), 1);
    // The clock is gone, so Settle skips the wait. Had the routine survived, one of these frames
    // would have asked the third server.
    l->Frames(3);
    EXPECT_EQ(third.Requests(), 0);
    EXPECT_EQ(l->seen.updated, 0);
    EXPECT_EQ(TimeManager::Instance(), nullptr);
}

// ---- HTTP time -------------------------------------------------------------------------------

// Serves one HTTP request on 127.0.0.1 with a canned reply, or holds the connection open
// without answering until it is destroyed.
class HttpOnce {
public:
    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once, even if the thread hasn't run yet.
    explicit HttpOnce(std::string reply, bool answer = true)
        : _reply(std::move(reply)),
          _answer(answer) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which lets the system pick a free one, so tests
        // running side by side do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_fd, 1);
        // Reads back the port the system picked; Url needs it.
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
        _port = ntohs(a.sin_port);
        // Started last, since Run uses the socket and the other members.
        _thread = std::thread([this] { Run(); });
    }
    ~HttpOnce() {
        // The flag has to be set before the join: Run may be waiting for a client that never comes
        // or holding a connection open. The listening socket is closed only after the thread is
        // done with it.
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/cgi-bin/time1.cgi"; }
    std::string request; // what the client sent (read after the reply)

private:
    // Polls in slices of 10 ms so that a stop is noticed soon; a blocking accept or recv could
    // keep the destructor waiting for good. Returns false only when stopping.
    bool Wait(int fd) {
        while (!_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }
    void Run() {
        if (!Wait(_fd)) return;
        const int c = ::accept(_fd, nullptr, nullptr);
        if (c < 0) return;
        std::string got;
        char buf[1024];
        // A request may arrive in pieces, so it reads on until the blank line that ends the
        // headers. A GET has no body to wait for.
        while (got.find("\r\n\r\n") == std::string::npos && Wait(c)) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        // Stored before the reply is sent, so a client that has the reply can count on the request
        // being there.
        request = got;
        if (_answer) {
            ::send(c, _reply.data(), _reply.size(), MSG_NOSIGNAL);
        } else {
            while (!_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(c);
    }
    std::string _reply;
    bool _answer;
    int _fd = -1;
    std::uint16_t _port = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Takes the length from the body so the client knows where it ends, and adds a Date header only
// when one is given, so the cases can test either source of time alone.
std::string Reply(const std::string& status, const std::string& body, const std::string& date = "") {
    std::string r =
        "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
    if (!date.empty()) r += "Date: " + date + "\r\n";
    return r + "\r\n" + body;
}

TEST(TimeManagerHttpTime, ParsesTheBodyOrTheDateHeader) {
    struct Case {
        const char* label;
        bool ok;
        std::string body, date;
        std::int64_t expected; // -1: no time
    };
    // A body that is a positive number wins, and a body that isn't leaves the header to decide. 29
    // February 2000 covers the leap year rule for centuries: 951868799 is one second before 1
    // March. The impossible dates must give no time and not roll over into the next day.
    const std::vector<Case> cases = {
        {"decimal body", true, "1700000000", "", 1700000000},
        {"body with a newline", true, " 1700000000\n", "", 1700000000},
        {"body past 2038", true, "4102444800", "", 4102444800},
        {"body wins over the header", true, "1700000000", "Sun, 06 Nov 1994 08:49:37 GMT", 1700000000},
        {"text body, header used", true, "ok", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"empty body, header used", true, "", "Tue, 29 Feb 2000 23:59:59 GMT", 951868799},
        {"zero body and no header", true, "0", "", -1},
        {"negative body", true, "-5", "", -1},
        {"number then text", true, "17x", "", -1},
        {"header in another form", true, "", "Sunday, 06-Nov-94 08:49:37 GMT", -1},
        {"29 February of a common year", true, "", "Wed, 29 Feb 2023 10:00:00 GMT", -1},
        {"hour 24", true, "", "Sun, 06 Nov 1994 24:00:00 GMT", -1},
        {"failed request", false, "1700000000", "Sun, 06 Nov 1994 08:49:37 GMT", -1},
    };
    for (const auto& c : cases) {
        platform::HttpResult reply;
        reply.ok = c.ok;
        reply.body = c.body;
        reply.date = c.date;
        const auto r = platform::ReadHttpTime(reply);
        EXPECT_EQ(r.ok, c.expected > 0) << c.label << ": " << r.error;
        if (r.ok) {
            EXPECT_EQ(r.unixSeconds, c.expected) << c.label;
        }
    }
}

TEST_F(TimeManagerTest, HttpTimeRoutineUsesTheEndpointsAnswer) {
    struct Case {
        const char* label;
        std::string reply;
        std::int64_t delta; // 0: device time
    };
    // The header's 22:13:40 is 20 seconds after kDevice, so the second row expects a delta of 20.
    // The error row carries a usable body, which shows that the status is checked first.
    const std::vector<Case> cases = {
        {"decimal body", Reply("200 OK", std::to_string(kDevice + 42)), 42},
        {"Date header", Reply("200 OK", "", "Tue, 14 Nov 2023 22:13:40 GMT"), 1700000020 - kDevice},
        {"server error", Reply("500 Internal Server Error", std::to_string(kDevice + 42)), 0},
        {"zero", Reply("200 OK", "0"), 0},
    };
    for (const auto& c : cases) {
        // Serves a single request, so each case needs a server of its own.
        HttpOnce server(c.reply);
        TempDirReset();
        auto l = Start(kDevice);
        auto request = platform::HttpTimeRequest::Start(server.Url());
        // Waits in real time until the request has finished. GetServerTime can then read it within
        // the call, and no frame has to be stepped.
        ASSERT_TRUE(request->WaitFor(std::chrono::seconds(10))) << c.label;
        l->clock->GetServerTime(request);
        ASSERT_TRUE(l->clock->IsReady()) << c.label << ": a finished request is read at once";
        EXPECT_EQ(l->clock->ServerTimeDelta(), c.delta) << c.label;
        EXPECT_EQ(l->seen.network, c.delta != 0) << c.label;
        EXPECT_NE(server.request.find("GET /cgi-bin/time1.cgi"), std::string::npos) << c.label;
    }
}

TEST_F(TimeManagerTest, HttpTimeRoutineGivesUpAfterItsBudget) {
    HttpOnce server("", /*answer=*/false);
    auto l = Start(kDevice);
    l->clock->serverAddress = server.Url();
    // Called without a request it starts its own, to serverAddress, so the address has to be set
    // first.
    l->clock->GetServerTime();
    l->Frames(6); // 0.1 s of game time
    EXPECT_FALSE(l->clock->IsReady()) << "the budget is 0.2 s";
    // 18 frames in total make 0.3 s of game time, which is past the budget although the server
    // still holds the connection open.
    l->Frames(12);
    ASSERT_TRUE(l->clock->IsReady());
    EXPECT_EQ(l->clock->CurrentTime(), kDevice);
    EXPECT_FALSE(l->seen.network);
}

TEST(TimeManagerHttpTime, DefaultEndpointIsTheMakersTimePage) {
    // Wrapping both sides in std::string compares the text; two plain C strings would be compared
    // as pointers.
    EXPECT_EQ(std::string(TimeManager::kServerAddress), std::string(Constants::kMakerSiteHost) + "/cgi-bin/time1.cgi");
}

} // namespace
