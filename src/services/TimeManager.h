// The trusted clock for reward timers.
//
// At start it asks NTP servers for the time (one server per frame) and keeps the difference
// between network time and device time; "now" is then device time plus that difference. Time
// stamps live in the preferences store, so a timer (the free gift, the daily coin allowance)
// survives restarts. The store also keeps the greatest device time seen at any start: while the
// device clock reads earlier than that, trusted time lags network time by the difference, so a
// clock set forward and back again gains nothing.
//
// Time from a server the player may control can never be fully trusted, so the clock believes
// it only within bounds. A time before this source was written, or further ahead than the game
// can live, is refused. Once one server has answered the next one is asked as well: two that
// disagree are not believed unless a third agrees with one of them (none agreeing: device
// time). A stamp found further ahead of now than its interval (left by a clock that was wrong)
// is set to trusted now, so one bad clock never locks a timer for years, and the reset never
// pays sooner than waiting would.
//
// Until it is ready, elapsed times read -1 (a timer shows its whole length) and stamp resets
// are held back and written with the trusted time of the moment it becomes ready.
//
// Times are whole seconds since 1970 in 64-bit integers. A stamp is stored as an int while it
// fits one (as stores written so far hold it) and as decimal text beyond 2038.
//
// The NTP exchange runs on the main thread inside a frame: name resolution plus at most
// SERVER_TIMEOUT ms per server tried. The HTTP time routine (GetServerTime) fetches on a
// worker thread and is polled here; the game starts it only where NTP cannot be sent
// (`timeOverHttp`, the browser).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/Singleton.h"
#include "core/Toolbox.h"
#include "engine/Event.h"
#include "platform/Ntp.h"

namespace engine {
class PrefsStore;
}
namespace platform {
class HttpTimeRequest;
}

namespace QB {

class TimeManager : public QBSingleton<TimeManager> {
public:
    static const char* FullTypeName() { return "QB.TimeManager"; }
    bool WantsUpdate() const override { return false; }

    using Clock = std::chrono::system_clock;

    static constexpr bool USE_SERVER_TIME = Constants::kUseServerTimeDefaultValue;
    static constexpr const char* IOS_NTP_LIST = Constants::kNtpServersIDefaultValue;
    static constexpr const char* ANDROID_NTP_LIST = Constants::kNtpServersADefaultValue;
    static constexpr int SERVER_TIMEOUT = 200;                           // ms, receive time-out of one NTP exchange
    static constexpr std::int64_t kServersAgreeWithin = 10;              // seconds between two servers' times
    static constexpr std::int64_t kNetworkTimeSpan = 20LL * 365 * 86400; // seconds after the source's time
    static constexpr std::int64_t kSourceTimeSlack = 2 * 86400;          // seconds: a commit's clock may run fast
    // The time this source was written (its commit time), or a floor of the clock's own.
    static std::int64_t SourceTime();
    static constexpr const char* kUseServerTime = Constants::kUseServerTimeParseKey;
    static constexpr const char* kNtpServersI = Constants::kNtpServersIParseKey;
    static constexpr const char* kNtpServersA = Constants::kNtpServersAParseKey; // the one this build reads
    static constexpr const char* kDeviceTime = "qb.tm.kdt";      // store key: device-time high-water mark
    static constexpr const char* kDeviceTimestamp = "qb.tm.kts"; // store key prefix of the stamps
    static constexpr char kServerPath[] = "/cgi-bin/time1.cgi";  // the web-time path on a server
    static constexpr auto kServerAddressText = JoinText(Constants::kMakerSiteHost, kServerPath);
    static constexpr const char* kServerAddress = kServerAddressText.chars; // HTTP time source

    // Raised once initialisation has finished, with the clock.
    // Kept in the running engine's Toolbox, so a new engine starts with no listeners.
    static engine::Event<TimeManager&>& OnTimeManagerUpdated() {
        return Toolbox::Instance()->Slot<engine::Event<TimeManager&>>();
    }
    // Raised at the same moment for the trace: whether network time was used, trusted minus
    // device time in seconds, and the server that answered ("" when none did).
    engine::Event<bool, std::int64_t, const std::string&> onClockReady;

    // Device clock; replaceable for tests.
    std::function<Clock::time_point()> deviceClock = [] { return Clock::now(); };
    // How a server's host name becomes an address, on a thread of its own; replaceable for
    // tests (a name server that never answers), and how long a name may take.
    platform::NtpResolveFn resolveName = platform::ResolveNtpHost;
    int resolveTimeoutMs = platform::kNtpResolveTimeoutMs;
    // Network time outside these bounds (seconds since 1970) is not believed; replaceable for
    // tests whose clocks are set in other years.
    std::int64_t earliestNetworkTime = SourceTime() - kSourceTimeSlack;
    std::int64_t latestNetworkTime = SourceTime() + kNetworkTimeSpan;
    // Whether a network time falls inside the bounds; `why` says how it does not.
    bool BelievableNetworkTime(std::int64_t unixSeconds, std::string& why) const;
    // Address GetServerTime fetches.
    std::string serverAddress = kServerAddress;
    // Browsers cannot send NTP: there the clock asks `serverAddress` over HTTP instead (the
    // page's own server, whose Date header is the time).
    bool timeOverHttp = false;
    // How long the HTTP time routine waits for its reply, in polls of 0.1 s of real time. A page
    // that is still starting up answers its own fetches late, so the browser waits longer.
    int httpPollTenths = 2;

    // ---- operations ------------------------------------------------------------------------
    void Initialize();
    bool IsReady() const { return _timeManagerUpdated; }
    std::int64_t CurrentTime() const;           // trusted time
    std::int64_t TimeIntervalSince1970() const; // device time
    std::int64_t CurrentDay() const;            // trusted time / 86400
    // Seconds since 1970, rounded to the nearest second, halves to even.
    static std::int64_t UnixTimeStamp(Clock::time_point t);
    static std::string GetKeyForDeviceTimeStamp(const std::string& name) { return kDeviceTimestamp + name; }
    bool HasKey(const std::string& name) const;
    void RemoveKey(const std::string& name);
    // Sets the stamp to now; a negative correction moves it into the past, a positive one is
    // ignored. Held back (correction dropped) until the clock is ready.
    void ResetTimeStampForKey(const std::string& name, std::int64_t correction = 0);
    // Seconds since the stamp; -1 before ready; device time when there is no stamp.
    std::int64_t ElapsedTimeForKey(const std::string& name) const;
    // Adds the interval to an existing stamp; does not flush the store.
    void ShiftTimestampForKey(std::int64_t interval, const std::string& name);
    // A stamp further ahead of trusted now than `interval` cannot have been set by a right
    // clock: it is set to trusted now (a whole interval to wait), saved and logged. Nothing
    // before the clock is ready. Returns whether it was reset.
    bool ResetStampIfAhead(const std::string& name, std::int64_t interval);
    // Seconds left until `interval` since the stamp is over; the whole interval before ready.
    std::int64_t FireTimeWithTimeInterval(std::int64_t interval, const std::string& name) const;
    static std::uint32_t SwapEndianness(std::uint32_t x);
    // Starts the NTP routine again without touching the flags (the game does not call it).
    void ReadServerTime();
    // The HTTP time routine against `serverAddress` (the game does not start it).
    void GetServerTime();
    // The same routine over a request already under way (tests, tools).
    void GetServerTime(std::shared_ptr<platform::HttpTimeRequest> request);
    void InitTimeManagerWithServerTimeValue(std::int64_t serverTimestamp, std::int64_t deviceTimestamp);
    void DebugLog(const std::string&) const {}

    // Waits until the network exchange under way may have moved on, at most until its deadline
    // (a name lookup's or a reply's). Frames never wait on the network; headless runs and tools
    // call this between frames so that a run plays the same however fast it steps.
    void WaitForNetwork();

    std::int64_t ServerTimeDelta() const { return _serverTimeDelta; }
    bool IsUpdating() const { return _timeManagerUpdating; }
    const std::vector<std::string>& DelayedResetKeys() const { return _delayedResetKeys; }

    // The clock's keys present in a store (the high-water mark and every stamp), sorted.
    static std::vector<std::string> StoreKeys(const engine::PrefsStore& store);

private:
    engine::Routine NtpRoutine();
    engine::Routine HttpTimeRoutine(std::shared_ptr<platform::HttpTimeRequest> request);
    engine::PrefsStore& Prefs() const;
    void SaveStamps();
    std::int64_t ReadStoredTime(const std::string& key, std::int64_t missing) const;
    void WriteStoredTime(const std::string& key, std::int64_t value);
    static void RegisterDefaults();

    bool _timeManagerUpdated = false;           // initialised; reported by IsReady
    bool _timeManagerUpdating = false;          // an initialisation is running
    std::int64_t _serverTimeDelta = 0;          // seconds, trusted time minus device time
    std::vector<std::string> _delayedResetKeys; // resets asked before ready, in order
    std::string _answeredServer;                // the NTP server whose reply was used
    std::uint64_t _ntpRoutine = 0;              // id of the last NTP routine started, 0 when none
    std::unique_ptr<platform::NtpClient> _ntp;  // the exchange of the NTP routine
};

} // namespace QB
