/*
 * Finds how far the device clock is from network time, then measures reward timers against the
 * corrected time, with the stamps kept in the preferences store. Initialize picks one of three
 * routes (HTTP, NTP or the bare device clock), and they all end in
 * InitTimeManagerWithServerTimeValue, where the first result to arrive fixes the delta and later
 * ones are ignored. Until then stamp resets queue up and elapsed times read -1. That same function
 * writes the queued stamps, marks the clock ready and only then tells the listeners, so a listener
 * can use the stamp methods at once.
 */
#include "services/TimeManager.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/RSettings.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/storage/PrefsStore.h"
#include "platform/HttpTime.h"
#include "platform/Ntp.h"

namespace QB {

namespace {} // namespace

engine::PrefsStore& TimeManager::Prefs() const { return engine().prefs(); }

// The stamps belong to the player's state: a stamp set by an action (a claim that starts the
// countdown again) reaches the disk in that action's one save, not in one of its own.
void TimeManager::SaveStamps() {
    // With no Toolbox, or no persister in it, the preferences are saved directly, so stamps still
    // reach the store.
    Toolbox* tb = Toolbox::Instance();
    if (StatePersister* sp = tb ? tb->statePersister.Get() : nullptr) sp->Save();
    else Prefs().Save();
}

#ifndef TL_SOURCE_EPOCH
// With this value the believable window runs from 1798588800 (two days of slack earlier) to
// 2429481600 (20 years of 365 days later).
#define TL_SOURCE_EPOCH 1798761600 // 2027-01-01, when the build knows no better
#endif

std::int64_t TimeManager::SourceTime() { return TL_SOURCE_EPOCH; }

// Both bounds are inclusive, and `why` is written only on refusal. The NTP and HTTP routines both
// ask here before using a time.
bool TimeManager::BelievableNetworkTime(std::int64_t t, std::string& why) const {
    if (t < earliestNetworkTime) {
        why = "before this game was written (" + std::to_string(earliestNetworkTime) + ")";
        return false;
    }
    if (t > latestNetworkTime) {
        why = "too far ahead (after " + std::to_string(latestNetworkTime) + ")";
        return false;
    }
    return true;
}

void TimeManager::RegisterDefaults() {
    RSettings::SetDefault(kUseServerTime, USE_SERVER_TIME);
    RSettings::SetDefault(kNtpServersI, IOS_NTP_LIST);
    RSettings::SetDefault(kNtpServersA, ANDROID_NTP_LIST);
}

void TimeManager::Initialize() {
    if (_timeManagerUpdating) return;
    RegisterDefaults();
    // Once ready the clock stays ready for the rest of the process: a second start only
    // registers the defaults again (same values) and keeps the delta it has.
    if (_timeManagerUpdated) return;
    // Set before a route is chosen, because the device-clock route finishes inside this call and
    // clears the flag again; set afterwards, it would stay true.
    _timeManagerUpdating = true;
    if (RSettings::GetBool(kUseServerTime) && timeOverHttp) GetServerTime();
    else if (RSettings::GetBool(kUseServerTime)) _ntpRoutine = StartCoroutine(NtpRoutine());
    else InitTimeManagerWithServerTimeValue(-1, -1);
}

void TimeManager::ReadServerTime() {
    // Stopping the earlier routine leaves one exchange using `_ntp`. On a clock that is already
    // ready the new run changes neither the delta nor the server name.
    if (_ntpRoutine) StopCoroutine(_ntpRoutine);
    _ntpRoutine = StartCoroutine(NtpRoutine());
}

namespace {
// One server's answer: its time, and the device time it went with.
struct NtpAnswer {
    std::int64_t network = 0;
    std::int64_t device = 0;
    std::string server;
    // Answers arrive at different moments, so they are compared by delta, which cancels the time
    // between them: 1000 at device time 990 and 1003 at 993 both give 10.
    std::int64_t Delta() const { return network - device; }
};
} // namespace

engine::Routine TimeManager::NtpRoutine() {
    // A value of -1 that survives to the end tells the final call that there is no network time.
    std::int64_t networkTime = -1;
    std::int64_t deviceTimeAtReply = -1;
    bool done = false;
    std::string answered;
    std::vector<NtpAnswer> answers;
    int agreed = -1; // the answer another one agreed with
    const auto servers = RSettings::GetStringsArray(kNtpServersA);
    if (!servers) {
        InitTimeManagerWithServerTimeValue(-1, -1);
        co_return;
    }
    // One server at a time, in order. Its exchange goes on over as many frames as it takes (the
    // name looked up on another thread, the reply looked for once a frame), so no frame waits.
    _ntp = std::make_unique<platform::NtpClient>(resolveName, resolveTimeoutMs);
    for (std::size_t i = 0;; ++i) {
        if (i >= servers->size() || done) break;
        const std::string& server = (*servers)[i];
        DebugLog("TM: GetNtpTime from server: " + server);
        _ntp->Begin(server, SERVER_TIMEOUT);
        // Polled at once, so an exchange that fails or finishes immediately is handled without
        // waiting for it; `waited` then stays false and the frame is spent at the bottom of the
        // loop.
        std::optional<platform::NtpResult> polled = _ntp->Poll();
        bool waited = false; // a frame has passed during this server's exchange
        while (!polled) {
            co_await engine::NextFrame();
            waited = true;
            polled = _ntp->Poll();
        }
        const platform::NtpResult& r = *polled;
        if (r.ok) {
            const std::int64_t t = UnixTimeStamp(Clock::time_point(std::chrono::milliseconds(r.unixMilliseconds)));
            std::string why;
            if (!BelievableNetworkTime(t, why)) {
                engine().log.Warning("TM: " + server + " answered " + std::to_string(t) + ", " + why + "; not used");
            } else {
                // The device clock is read in the same step that receives the reply. Reading it
                // after the loop would add the time spent on later servers to the difference.
                const NtpAnswer answer{t, TimeIntervalSince1970(), server};
                // The new answer is held against the earlier ones, and the first within 10 s wins.
                // With deltas 0, 500 and 4, the second matches nothing, the third matches the
                // first, `agreed` becomes 0 and no further server is asked.
                for (std::size_t k = 0; k < answers.size() && agreed < 0; ++k)
                    if (std::llabs(answers[k].Delta() - answer.Delta()) <= kServersAgreeWithin)
                        agreed = static_cast<int>(k);
                answers.push_back(answer);
                done = agreed >= 0;
            }
        } else {
            DebugLog("TM: GetNtpTime exception: " + r.error);
        }
        // Every server takes a frame at least: one whose exchange spanned frames has had it.
        if (!waited) co_await engine::NextFrame();
    }
    _ntp.reset();
    // One answer alone is taken (there is nothing to hold it against); of several, one that
    // another agrees with; several that all disagree are none of them believed.
    const NtpAnswer* used = agreed >= 0           ? &answers[static_cast<std::size_t>(agreed)]
                            : answers.size() == 1 ? &answers[0]
                                                  : nullptr;
    // Names the outvoted servers: with deltas 0, 500 and 4 only the second is logged, as 500 s
    // off. A lone answer differs from itself by 0 and logs nothing.
    for (const NtpAnswer& a : answers)
        if (used && std::llabs(a.Delta() - used->Delta()) > kServersAgreeWithin)
            engine().log.Warning("TM: " + a.server + " disagrees with the other servers by " +
                                 std::to_string(a.Delta() - used->Delta()) + " s; not used");
    if (!used && !answers.empty())
        engine().log.Warning("TM: the " + std::to_string(answers.size()) +
                             " servers that answered disagree with each other; using the device's clock");
    if (used) {
        networkTime = used->network;
        deviceTimeAtReply = used->device;
        answered = used->server;
    }
    // Once the clock is ready its delta no longer changes, so a repeated run must not replace the
    // name of the server that delta came from.
    if (!_timeManagerUpdated) _answeredServer = answered;
    InitTimeManagerWithServerTimeValue(networkTime, deviceTimeAtReply);
}

void TimeManager::WaitForNetwork() {
    // Concerns only the NTP exchange; it returns at once when none is under way, and during the
    // HTTP route.
    if (_ntp && _ntp->Busy()) _ntp->Wait();
}

void TimeManager::GetServerTime() { GetServerTime(platform::HttpTimeRequest::Start(serverAddress)); }

void TimeManager::GetServerTime(std::shared_ptr<platform::HttpTimeRequest> request) {
    StartCoroutine(HttpTimeRoutine(std::move(request)));
}

// The request is taken by value because the coroutine outlives the call that started it; its own
// shared pointer keeps the request alive across the waits.
engine::Routine TimeManager::HttpTimeRoutine(std::shared_ptr<platform::HttpTimeRequest> request) {
    std::int64_t serverTime = -1;
    std::int64_t deviceTime = -1;
    // Each wait costs one unit, so the default of 2 gives up after about 0.2 s. Without a result
    // both times stay -1 and the clock falls back to device time.
    int budget = httpPollTenths;
    // Real time: the wait must not stand still while the game is paused.
    while (!request->Done() && budget > 0) {
        co_await engine::WaitForSecondsRealtime(0.1f);
        --budget;
    }
    if (const auto result = request->Result()) {
        if (result->ok) {
            DebugLog("TM: Got server time: " + result->body);
            serverTime = result->unixSeconds > 0 ? result->unixSeconds : -1;
            deviceTime = TimeIntervalSince1970();
            if (std::string why; serverTime > 0 && !BelievableNetworkTime(serverTime, why)) {
                engine().log.Warning("TM: " + serverAddress + " answered " + std::to_string(serverTime) + ", " + why +
                                     "; not used");
                serverTime = -1;
            }
        } else {
            DebugLog("TM: Canot get server time, error: " + result->error);
        }
    }
    if (!_timeManagerUpdated) _answeredServer = serverTime > 0 ? serverAddress : std::string();
    InitTimeManagerWithServerTimeValue(serverTime, deviceTime);
}

void TimeManager::InitTimeManagerWithServerTimeValue(std::int64_t serverTimestamp, std::int64_t deviceTimestamp) {
    if (_timeManagerUpdated) return;
    // A negative device time means the caller has none to pair with the server's, so the present
    // one is read.
    if (deviceTimestamp < 0) deviceTimestamp = TimeIntervalSince1970();
    std::int64_t mark = ReadStoredTime(kDeviceTime, 0);
    // The stored mark only ever rises here; a device clock set back leaves it alone.
    if (mark < deviceTimestamp) {
        WriteStoredTime(kDeviceTime, deviceTimestamp);
        mark = deviceTimestamp;
    }
    // Measured from the mark, not from the present device time. With mark 5000, device 4000 and
    // network 4010 the delta is -990, so corrected time reads 3010, lagging the network by the
    // 1000 s the device was set back. Without network time the delta is 0.
    _serverTimeDelta = serverTimestamp < 0 ? 0 : serverTimestamp - mark;
    const std::int64_t now = TimeIntervalSince1970() + _serverTimeDelta;
    // Written directly, since ResetTimeStampForKey would append to this same list while the clock
    // is not yet ready. Every queued name gets the same moment, so a name queued twice does no
    // harm.
    for (const auto& name : _delayedResetKeys) WriteStoredTime(GetKeyForDeviceTimeStamp(name), now);
    _delayedResetKeys.clear();
    SaveStamps();
    // Must come before the events below: a listener that asks for an elapsed time would otherwise
    // get -1, and a reset it makes would be queued with nothing left to write it.
    _timeManagerUpdated = true;
    _timeManagerUpdating = false;
    if (serverTimestamp < 0) _answeredServer.clear();
    DebugLog("TM: currentDay: " + std::to_string(CurrentDay()));
    onClockReady.Raise(serverTimestamp >= 0, _serverTimeDelta, _answeredServer);
    OnTimeManagerUpdated().Raise(*this);
}

// ---- time ----------------------------------------------------------------------------------

std::int64_t TimeManager::UnixTimeStamp(Clock::time_point t) {
    return std::chrono::round<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::int64_t TimeManager::TimeIntervalSince1970() const { return UnixTimeStamp(deviceClock()); }
std::int64_t TimeManager::CurrentTime() const { return TimeIntervalSince1970() + _serverTimeDelta; }
// Whole days since 1970, so the day changes at midnight UTC, not local midnight.
std::int64_t TimeManager::CurrentDay() const { return CurrentTime() / 86400; }

std::uint32_t TimeManager::SwapEndianness(std::uint32_t x) {
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((x & 0x000000FFu) << 24) | ((x & 0x0000FF00u) << 8) | ((x & 0x00FF0000u) >> 8) | ((x & 0xFF000000u) >> 24);
}

// ---- stamps --------------------------------------------------------------------------------

std::int64_t TimeManager::ReadStoredTime(const std::string& key, std::int64_t missing) const {
    const auto& values = Prefs().Values();
    const auto it = values.find(key);
    if (it == values.end()) return missing;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    if (const auto* s = std::get_if<std::string>(&it->second)) {
        std::int64_t v = 0;
        const auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        // The whole text has to be a number that fits: "12x", an empty text or an overflowing
        // value counts as missing.
        if (!s->empty() && ec == std::errc() && p == s->data() + s->size()) return v;
    }
    return missing; // another type: as if there were none
}

void TimeManager::WriteStoredTime(const std::string& key, std::int64_t value) {
    // 2147483647 is the last value kept as an int; 2147483648 goes in as text. ReadStoredTime
    // accepts both forms, so the two methods must change together.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        Prefs().SetInt(key, static_cast<int>(value));
    else Prefs().SetString(key, std::to_string(value));
}

bool TimeManager::HasKey(const std::string& name) const { return Prefs().HasKey(GetKeyForDeviceTimeStamp(name)); }

void TimeManager::RemoveKey(const std::string& name) { Prefs().DeleteKey(GetKeyForDeviceTimeStamp(name)); }

void TimeManager::ResetTimeStampForKey(const std::string& name, std::int64_t correction) {
    if (!_timeManagerUpdated) {
        _delayedResetKeys.push_back(name);
        return;
    }
    // A correction of -60 at corrected time 1000 stores 940, so 60 s have already passed for that
    // timer.
    WriteStoredTime(GetKeyForDeviceTimeStamp(name),
                    TimeIntervalSince1970() + std::min<std::int64_t>(correction, 0) + _serverTimeDelta);
    SaveStamps();
}

std::int64_t TimeManager::ElapsedTimeForKey(const std::string& name) const {
    if (!_timeManagerUpdated) return -1;
    const std::string key = GetKeyForDeviceTimeStamp(name);
    const std::int64_t device = TimeIntervalSince1970();
    // With no stamp the result is the seconds since 1970, so a timer of ordinary length counts as
    // already over.
    if (!Prefs().HasKey(key)) return device;
    // Negative when the stamp lies ahead of now, so a negative result does not by itself mean that
    // the clock is not ready.
    return device + _serverTimeDelta - ReadStoredTime(key, 0);
}

void TimeManager::ShiftTimestampForKey(std::int64_t interval, const std::string& name) {
    const std::string key = GetKeyForDeviceTimeStamp(name);
    if (!Prefs().HasKey(key)) return;
    // A positive interval moves the stamp later and so lengthens the wait. Unlike a reset, this
    // works before the clock is ready.
    WriteStoredTime(key, ReadStoredTime(key, 0) + interval);
}

bool TimeManager::ResetStampIfAhead(const std::string& name, std::int64_t interval) {
    if (!_timeManagerUpdated || !HasKey(name)) return false;
    const std::string key = GetKeyForDeviceTimeStamp(name);
    const std::int64_t now = CurrentTime();
    // An unreadable stamp reads as now, giving a lead of 0, and is left as it is.
    const std::int64_t stamp = ReadStoredTime(key, now);
    // The limit itself is allowed: with an interval of 3600 a stamp 3600 s ahead stays and one
    // 3601 s ahead is reset. A negative interval counts as 0.
    if (stamp - now <= std::max<std::int64_t>(interval, 0)) return false;
    engine().log.Warning("TM: the stamp " + name + " reads " + std::to_string(stamp) + ", " +
                         std::to_string(stamp - now) + " s ahead of now (more than its " + std::to_string(interval) +
                         " s); set to now");
    WriteStoredTime(key, now);
    SaveStamps();
    return true;
}

std::int64_t TimeManager::FireTimeWithTimeInterval(std::int64_t interval, const std::string& name) const {
    const std::int64_t e = ElapsedTimeForKey(name);
    // Covers a stamp ahead of now as well as a clock not yet ready, so the wait shown never
    // exceeds the interval. For an interval of 100, elapsed 30 leaves 70 and elapsed 100 leaves 0.
    if (e < 0) return interval;
    if (e < interval) return interval - e;
    return 0;
}

std::vector<std::string> TimeManager::StoreKeys(const engine::PrefsStore& store) {
    std::vector<std::string> out;
    const std::string prefix = kDeviceTimestamp;
    for (const auto& key : store.Keys())
        if (key == kDeviceTime || key.rfind(prefix, 0) == 0) out.push_back(key);
    return out;
}

} // namespace QB
