// The game's only door to rewarded videos. It starts the ad network with the player's consent,
// keeps one video loaded (reloading after a failure with growing delays: 2, 4, 8 … 64 seconds,
// then 64 for every further failure), shows it on request, and tells the caller whether the
// reward was earned.
//
// What callers rely on: ask IsRewardedAdAvailable before offering a video. ShowRewardedVideo
// returns false and calls nothing when none is ready; otherwise OnAdVideoStarted comes first,
// then, when the video closes, OnAdVideoFinished, and after it the callback with true exactly
// when the reward was earned (a video closed early calls no callback at all). A video that
// fails to display also raises OnAdVideoFinished, so the game's clock, stopped at the start,
// runs again.
//
// The network's events arrive on the main thread (see platform/LocalAdNetwork.h), so nothing
// here takes a lock. The retry waits run on real time: they are about the network, not the
// game, and must not stand still while something else has stopped the game's clock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Singleton.h"
#include "core/Toolbox.h"
#include "engine/Event.h"
#include "platform/Analytics.h"
#include "platform/LocalAdNetwork.h"

class AdsManager : public QB::QBSingleton<AdsManager> {
public:
    static const char* FullTypeName() { return "AdsManager"; }

    static constexpr bool kShowDebugInfo = false;                  // verbose network logging
    static constexpr const char* kConsentSetKey = "ConsentSet";    // store key of the consent flag
    static constexpr const char* kRewardAdId = "7c41e9a2b05d3f68"; // the rewarded-video ad unit

    AdsManager();

    bool _setDebugConsent = false;            // development builds: record consent at start
    platform::Analytics* analytics = nullptr; // where ad revenue is reported; null: nowhere
    // The account key of the mediation service, handed to the network at start and never
    // logged. The local network needs none.
    std::string sdkKey;

    // Raised just before a video is shown, and when a shown video has closed (or failed). They
    // belong to the running engine (its Toolbox): a new engine starts with no listeners.
    static engine::Event<>& OnAdVideoStarted() { return Toolbox::Instance()->onAdVideoStarted; }
    static engine::Event<>& OnAdVideoFinished() { return Toolbox::Instance()->onAdVideoFinished; }

    // What the service does, for the trace: "load", "loaded", "failed" (a load failed; the
    // reload follows after `retryIn` seconds), "show", "reward" (the network granted the
    // reward), "display_failed", "finished" (the video closed). `retryIn` is 0 except on "failed".
    engine::Event<const std::string& /*op*/, float /*retryIn, seconds*/> onAdEvent;
    // An event sent through TrackEvent, by its name (for the trace).
    engine::Event<const std::string&> onTrackEvent;

    // Read from the store ("ConsentSet", false when missing); writing does not save the store.
    bool ConsentAsked() const;
    void SetConsentAsked(bool value);

    void Initialize();
    void SetUserConsent();
    void LoadRewardedAd();
    bool IsRewardedAdAvailable() const;
    bool IsRewardedVideoAvailable() const { return IsRewardedAdAvailable(); }
    // True when a video is being shown; the callback then hears of the reward (see above).
    bool ShowRewardedVideo(std::function<void(bool)> callback);
    // Sends a named event to the network's event tracking; each parameter goes as its text.
    void TrackEvent(const std::string& name, const nlohmann::json& parameters = nlohmann::json::object());
    void ShowMediationDebugger();
    void AdsDebug(const std::string& text);

    // The network in use: the local one unless another was set before Start.
    platform::AdNetwork& network() { return *_network; }
    // Null when the network in use is not the local one.
    platform::LocalAdNetwork* localNetwork() { return dynamic_cast<platform::LocalAdNetwork*>(_network.get()); }
    void SetNetwork(std::unique_ptr<platform::AdNetwork> network);

    int retryAttempt() const { return _retryAttemptRewarded; }
    bool videoShowing() const { return _videoShowing; }

    void Start() override;
    void Update() override;

private:
    void StartMediation();
    void InitSdkCallbacks();
    void OnSdkInitialized();
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const platform::AdInfo& info);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, const std::string& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const std::string& error,
                                          const platform::AdInfo& info);
    void OnRewardedAdDisplayedEvent(const std::string&, const platform::AdInfo&) {}
    void OnRewardedAdClickedEvent(const std::string&, const platform::AdInfo&) {}
    void OnRewardedAdDismissedEvent(const std::string& adUnitId, const platform::AdInfo& info);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const platform::AdReward& reward,
                                         const platform::AdInfo& info);
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const platform::AdInfo& info);

    std::function<void(bool)> _rewardedVideoCallback;
    bool _rewardApprovedWaitForVideoFinish = false;
    int _retryAttemptRewarded = 0; // load failures since the last successful load
    bool _videoShowing = false;    // OnAdVideoStarted raised, OnAdVideoFinished not yet
    bool _callbacksHooked = false;
    std::unique_ptr<platform::AdNetwork> _network;
};

namespace QB {
using ::AdsManager;
}
