/*
 * Plays the part of a rewarded-video SDK with per-unit state and the time passed to Tick. A load
 * marks its unit and Tick counts it down to ready or failed; a show uses up the ready video and
 * gives the presenter two callbacks that lead back to Completed and Closed. Outcomes that must not
 * arrive inside the asking call wait in _due, which Tick drains before it advances the loads.
 * Loads are refused until a Tick after Initialize has run.
 */
#include "platform/LocalAdNetwork.h"

#include <sstream>
#include <utility>

namespace platform {

bool ParseAdFill(const std::string& text, AdFill& out) {
    if (text == "always") out = AdFill::Always;
    else if (text == "never") out = AdFill::Never;
    else if (text == "flaky") out = AdFill::Flaky;
    else return false;
    return true;
}

const char* AdFillName(AdFill fill) {
    switch (fill) {
    case AdFill::Always: return "always";
    case AdFill::Never: return "never";
    case AdFill::Flaky: return "flaky";
    }
    return "always";
}

// Playbacks hold weak references to this shared cell, so once the network is gone lock() gives
// null and a late callback does nothing.
LocalAdNetwork::LocalAdNetwork()
    : _self(std::make_shared<LocalAdNetwork*>(this)) {}

LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::Initialize() {
    if (_initialized || _initializing) return;
    _initializing = true;
    Later([this] {
        // Both flags change before the event, so a handler can start a load straight away.
        _initializing = false;
        _initialized = true;
        onSdkInitialized.Raise();
    });
}

void LocalAdNetwork::LoadRewardedAd(const std::string& adUnitId) {
    if (!_initialized) {
        Later([this, adUnitId] { onRewardedAdLoadFailed.Raise(adUnitId, "SDK not initialised"); });
        return;
    }
    Unit& u = _units[adUnitId];
    if (u.loading || u.ready) return;
    u.loading = true;
    u.loadLeft = loadSeconds;
}

bool LocalAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = _units.find(adUnitId);
    return it != _units.end() && it->second.ready;
}

bool LocalAdNetwork::IsLoading(const std::string& adUnitId) const {
    auto it = _units.find(adUnitId);
    return it != _units.end() && it->second.loading;
}

void LocalAdNetwork::ShowRewardedAd(const std::string& adUnitId) {
    AdInfo info{adUnitId, "Local", revenuePerVideo};
    // `why` is kept as a bare pointer until the next Tick, so pass string literals only.
    auto fail = [this, adUnitId, info](const char* why) {
        Later([this, adUnitId, info, why] { onRewardedAdFailedToDisplay.Raise(adUnitId, why, info); });
    };
    if (_showing) return fail("Another video is on screen");
    auto it = _units.find(adUnitId);
    if (it == _units.end() || !it->second.ready) return fail("No video loaded");
    it->second.ready = false; // a video is shown once
    if (!presenter) return fail("No video player");

    // The serial ties callbacks to one showing: after video 1 closes and video 2 starts, a late
    // call carrying 1 no longer matches _show.
    const uint64_t show = ++_show;
    std::weak_ptr<LocalAdNetwork*> self = _self;
    AdPlayback playback;
    playback.completed = [self, show] {
        if (auto s = self.lock()) (*s)->Completed(show);
    };
    playback.closed = [self, show] {
        if (auto s = self.lock()) (*s)->Closed(show);
    };
    if (!presenter(info, std::move(playback))) return fail("The video player is busy");
    // Set only once the presenter has accepted; until then Completed and Closed ignore their
    // calls.
    _showing = true;
    _rewarded = false;
    _current = info;
    onRewardedAdDisplayed.Raise(adUnitId, info);
    onAdRevenuePaid.Raise(adUnitId, info);
}

// Only the video on screen can earn a reward or be closed; a stale playback is ignored.
void LocalAdNetwork::Completed(uint64_t show) {
    if (!_showing || show != _show || _rewarded) return;
    _rewarded = true;
    const AdInfo info = _current;
    onRewardedAdReceivedReward.Raise(info.adUnitId, AdReward{"reward", 1}, info);
}

void LocalAdNetwork::Closed(uint64_t show) {
    if (!_showing || show != _show) return;
    _showing = false;
    // A copy, because a handler may show the next video and overwrite _current while the event is
    // still being delivered.
    const AdInfo info = _current;
    onRewardedAdHidden.Raise(info.adUnitId, info);
}

void LocalAdNetwork::TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    onEventTracked.Raise(name, parameters);
}

std::string LocalAdNetwork::MediationDebugInfo() const {
    std::ostringstream out;
    out << "Local ad network: " << (_initialized ? "initialised" : "not initialised") << ", fill " << AdFillName(fill)
        << ", consent " << (_consent ? "yes" : "no") << ", sdk key " << (_hasSdkKey ? "set" : "not set");
    for (const auto& [unit, u] : _units)
        out << "; unit " << unit << ": " << (u.ready ? "ready" : u.loading ? "loading" : "empty");
    if (_showing) out << "; a video is on screen";
    return out.str();
}

void LocalAdNetwork::Tick(float realSeconds) {
    // Events queued before this tick first; those they queue wait for the next one.
    std::vector<std::function<void()>> due;
    due.swap(_due);
    for (auto& ev : due) ev();

    // Loads that resolve now are announced after the walk, so a handler may start another.
    std::vector<std::pair<std::string, bool>> resolved;
    // A load started by a queued event above is already part of this walk and is charged this
    // tick's time.
    for (auto& [unit, u] : _units) {
        if (!u.loading) continue;
        // With 0.5 s to load and ticks of 0.2 s, 0.3 and then 0.1 remain, and the third tick
        // resolves it.
        u.loadLeft -= realSeconds;
        if (u.loadLeft > 0) continue;
        u.loading = false;
        bool ok = fill == AdFill::Always;
        // Draws below the chance fail: at 0.25, a draw of 0.1 fails and one of exactly 0.25
        // succeeds.
        if (fill == AdFill::Flaky) ok = !random || random->Value() >= flakyFailChance;
        u.ready = ok;
        resolved.emplace_back(unit, ok);
    }
    for (const auto& [unit, ok] : resolved) {
        if (ok) onRewardedAdLoaded.Raise(unit, AdInfo{unit, "Local", revenuePerVideo});
        else onRewardedAdLoadFailed.Raise(unit, "No fill");
    }
}

} // namespace platform
