// The rewarded-video network: the calls the game makes into an ad mediation SDK, the events it
// answers with, and the local network that stands in for it on the desktop.
//
// Every event is raised on the main thread, from inside a call of the game: either Tick (once
// per frame) or the call that caused it. A real SDK that answers on its own threads would queue
// its answers and deliver them in Tick. Answers that a real SDK gives later (initialised, loaded,
// load failed, failed to display) come at a later Tick here too, never inside the call that asked
// for them, so a caller never hears of an outcome before its own call has returned.
//
// The local network keeps one video per ad unit. A load takes `loadSeconds` of real time and
// then succeeds or fails as `fill` says. Showing hands the video to the presenter (the game's
// full-screen overlay); the presenter reports back when the clip ran to its end (the reward is
// earned) and when the player closed it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Random.h"

namespace platform {

// How the local network answers loads.
enum class AdFill {
    Always, // every load succeeds
    Never,  // every load fails ("no fill")
    Flaky,  // a load fails now and then (drawn from the engine's random source)
};

// "always", "never", "flaky"; false (leaving `out` as it is) for anything else.
bool ParseAdFill(const std::string& text, AdFill& out);
const char* AdFillName(AdFill fill);

struct AdInfo {
    std::string adUnitId;
    std::string networkName; // the network that filled the ad
    double revenue = 0;      // USD this impression earned
};

struct AdReward {
    std::string label; // what the network calls the reward; the game does not use it
    int amount = 0;
};

// What the full-screen player of one video reports. Both are called on the main thread.
struct AdPlayback {
    std::function<void()> completed; // the clip ran to its end: the reward is earned (at most once)
    std::function<void()> closed;    // the player closed the video; called once, last
};

// Shows a video full-screen; false when it cannot. Must not call the playback's functions from
// inside this call.
using AdPresenter = std::function<bool(const AdInfo& ad, AdPlayback playback)>;

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetVerboseLogging(bool on) = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    // Answers with onSdkInitialized.
    virtual void Initialize() = 0;
    // Answers with onRewardedAdLoaded or onRewardedAdLoadFailed. A load while one is already
    // loading or loaded for the unit is ignored.
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    // Answers with onRewardedAdDisplayed (and the revenue) or onRewardedAdFailedToDisplay; then,
    // as the player watches, the reward and finally onRewardedAdHidden.
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
    virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
    // A description of the network's state, in place of the SDK's debugging screen.
    virtual std::string MediationDebugInfo() const = 0;
    // Delivers what has become due; called once per frame on the main thread.
    virtual void Tick(float realSeconds) = 0;

    engine::Event<> onSdkInitialized;
    engine::Event<const std::string& /*unit*/, const AdInfo&> onRewardedAdLoaded;
    engine::Event<const std::string& /*unit*/, const std::string& /*error*/> onRewardedAdLoadFailed;
    engine::Event<const std::string& /*unit*/, const std::string& /*error*/, const AdInfo&> onRewardedAdFailedToDisplay;
    engine::Event<const std::string& /*unit*/, const AdInfo&> onRewardedAdDisplayed;
    engine::Event<const std::string& /*unit*/, const AdInfo&> onRewardedAdClicked;
    engine::Event<const std::string& /*unit*/, const AdInfo&> onRewardedAdHidden;
    engine::Event<const std::string& /*unit*/, const AdReward&, const AdInfo&> onRewardedAdReceivedReward;
    engine::Event<const std::string& /*unit*/, const AdInfo&> onAdRevenuePaid;
    engine::Event<const std::string& /*name*/, const std::map<std::string, std::string>&> onEventTracked;
};

class LocalAdNetwork : public AdNetwork {
public:
    LocalAdNetwork();
    ~LocalAdNetwork() override;

    AdFill fill = AdFill::Always;
    float loadSeconds = 0.5f;         // real seconds a load takes
    float flakyFailChance = 0.5f;     // share of loads that fail in flaky mode, 0..1
    double revenuePerVideo = 0.012;   // USD reported for every video shown
    engine::Random* random = nullptr; // draws of flaky mode; with none, flaky loads succeed
    AdPresenter presenter;            // shows the video; with none, showing fails

    void SetSdkKey(const std::string& key) override { _hasSdkKey = !key.empty(); }
    void SetVerboseLogging(bool on) override { _verbose = on; }
    void SetHasUserConsent(bool consent) override { _consent = consent; }
    void Initialize() override;
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override;
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override;
    std::string MediationDebugInfo() const override;
    void Tick(float realSeconds) override;

    bool initialized() const { return _initialized; }
    bool hasUserConsent() const { return _consent; }
    bool verboseLogging() const { return _verbose; }
    bool hasSdkKey() const { return _hasSdkKey; }
    bool IsLoading(const std::string& adUnitId) const;
    bool showing() const { return _showing; }

private:
    struct Unit {
        bool loading = false;
        float loadLeft = 0; // real seconds until the load resolves
        bool ready = false;
    };
    void Later(std::function<void()> event) { _due.push_back(std::move(event)); }
    void Completed(uint64_t show);
    void Closed(uint64_t show);

    std::map<std::string, Unit> _units;
    std::vector<std::function<void()>> _due; // events raised at the next Tick
    bool _hasSdkKey = false;
    bool _verbose = false;
    bool _consent = false;
    bool _initializing = false;
    bool _initialized = false;
    bool _showing = false;
    bool _rewarded = false; // the current video's reward has been given
    uint64_t _show = 0;     // serial of the current (or last) video
    AdInfo _current;        // the video on screen
    // Read by the presenter's callbacks, which may outlive the network.
    std::shared_ptr<LocalAdNetwork*> _self;
};

} // namespace platform
