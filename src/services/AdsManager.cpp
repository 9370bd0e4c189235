/*
 * Runs a cycle of load, show and reload around the network's events. Start settles consent and
 * hooks the handlers, then the network's initialized event asks for the first video; a failed load
 * comes back through a delayed retry, and a closed or failed video asks for the next one. Two
 * flags tie the handlers together: one says a video is showing, the other that its reward has been
 * granted. The reward handler only sets the second flag, and the close handler turns it into the
 * callback.
 */
#include "services/AdsManager.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "engine/CharsCompat.h"
#include "engine/storage/PrefsStore.h"

namespace {

// A double in its shortest exact text form ("0.012", "1e-05").
std::string DoubleText(double v) {
    const std::string text = engine::ShortestText(v);
    return text.empty() ? std::string("0") : text;
}

} // namespace

AdsManager::AdsManager()
    : _network(std::make_unique<platform::LocalAdNetwork>()) {}

void AdsManager::SetNetwork(std::unique_ptr<platform::AdNetwork> network) {
    // A null network is ignored, which keeps _network non-null for the calls here that use it
    // unchecked.
    if (!network) return;
    _network = std::move(network);
    _callbacksHooked = false; // the old network's hooks went with it
}

bool AdsManager::ConsentAsked() const {
    const auto& prefs = engine().prefs();
    // An older store may hold the flag as a number.
    return prefs.GetBool(kConsentSetKey, prefs.GetInt(kConsentSetKey, 0) != 0);
}

void AdsManager::SetConsentAsked(bool value) { engine().prefs().SetBool(kConsentSetKey, value); }

void AdsManager::Start() {
    // Has to come before Initialize, which reads the flag to decide whether consent goes to the
    // network.
    if (engine().development && _setDebugConsent && !ConsentAsked()) SetConsentAsked(true);
    gameObject().MarkDontDestroyOnLoad();
    Initialize();
}

// Unscaled time keeps the network moving while the game's clock is stopped for a video.
void AdsManager::Update() { _network->Tick(engine().time.unscaledDeltaTime); }

void AdsManager::Initialize() {
    if (ConsentAsked()) SetUserConsent();
    StartMediation();
}

void AdsManager::SetUserConsent() {
    _network->SetHasUserConsent(true);
    SetConsentAsked(true);
}

void AdsManager::StartMediation() {
    // Hooked before the network's Initialize, so an initialized event raised during that call
    // still reaches the handler that loads the first video.
    InitSdkCallbacks();
    // Lends the local network the engine's random source only when it has none, so one set
    // beforehand stays.
    if (auto* local = localNetwork(); local && !local->random) local->random = &engine().random;
    _network->SetSdkKey(sdkKey);
    _network->SetVerboseLogging(kShowDebugInfo);
    _network->Initialize();
}

// The handlers die with the network, which dies with this component.
void AdsManager::InitSdkCallbacks() {
    // Initialize is public and may run again; a second set of handlers on the same network would
    // handle each event twice.
    if (_callbacksHooked) return;
    _callbacksHooked = true;
    platform::AdNetwork& n = *_network;
    n.onSdkInitialized.Subscribe([this] { OnSdkInitialized(); });
    n.onRewardedAdLoaded.Subscribe(
        [this](const std::string& u, const platform::AdInfo& i) { OnRewardedAdLoadedEvent(u, i); });
    n.onRewardedAdLoadFailed.Subscribe(
        [this](const std::string& u, const std::string& err) { OnRewardedAdFailedEvent(u, err); });
    n.onRewardedAdFailedToDisplay.Subscribe(
        [this](const std::string& u, const std::string& err, const platform::AdInfo& i) {
            OnRewardedAdFailedToDisplayEvent(u, err, i);
        });
    n.onRewardedAdDisplayed.Subscribe(
        [this](const std::string& u, const platform::AdInfo& i) { OnRewardedAdDisplayedEvent(u, i); });
    n.onRewardedAdClicked.Subscribe(
        [this](const std::string& u, const platform::AdInfo& i) { OnRewardedAdClickedEvent(u, i); });
    n.onRewardedAdHidden.Subscribe(
        [this](const std::string& u, const platform::AdInfo& i) { OnRewardedAdDismissedEvent(u, i); });
    n.onRewardedAdReceivedReward.Subscribe(
        [this](const std::string& u, const platform::AdReward& r, const platform::AdInfo& i) {
            OnRewardedAdReceivedRewardEvent(u, r, i);
        });
    n.onAdRevenuePaid.Subscribe(
        [this](const std::string& u, const platform::AdInfo& i) { OnAdRevenuePaidEvent(u, i); });
}

void AdsManager::OnSdkInitialized() { LoadRewardedAd(); }

void AdsManager::LoadRewardedAd() {
    onAdEvent.Raise("load", 0);
    _network->LoadRewardedAd(kRewardAdId);
}

bool AdsManager::IsRewardedAdAvailable() const { return _network->IsRewardedAdReady(kRewardAdId); }

bool AdsManager::ShowRewardedVideo(std::function<void(bool)> callback) {
    _rewardedVideoCallback = std::move(callback);
    if (!IsRewardedAdAvailable()) return false;
    // A reward is only ever credited to the video it came with.
    _rewardApprovedWaitForVideoFinish = false;
    // Set before the network is asked to show: the reward handler drops rewards while this is
    // false, and the display failure handler announces an end only while it is true.
    _videoShowing = true;
    OnAdVideoStarted().Raise();
    onAdEvent.Raise("show", 0);
    _network->ShowRewardedAd(kRewardAdId);
    return true;
}

void AdsManager::OnRewardedAdLoadedEvent(const std::string&, const platform::AdInfo&) {
    _retryAttemptRewarded = 0;
    onAdEvent.Raise("loaded", 0);
}

void AdsManager::OnRewardedAdFailedEvent(const std::string&, const std::string& error) {
    AdsDebug("Rewarded load failed: " + error);
    ++_retryAttemptRewarded;
    // The counter is raised first, so the first failure waits 1 << 1 = 2 s and the fifth 32 s.
    // From the sixth on the shift stays at 6, which gives 64 s and keeps the shift within range
    // however long the failures go on.
    const float delay = static_cast<float>(1 << std::min(6, _retryAttemptRewarded)); // 2 … 64 s
    Invoke([this] { LoadRewardedAd(); }, delay, true);
    onAdEvent.Raise("failed", delay);
}

void AdsManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const std::string& error,
                                                  const platform::AdInfo&) {
    AdsDebug("Rewarded failed to display: " + error);
    onAdEvent.Raise("display_failed", 0);
    // The start was announced, so the end is too: the game's clock and whoever waits for the
    // close are released. No reward comes with it.
    if (_videoShowing) {
        _videoShowing = false;
        _rewardApprovedWaitForVideoFinish = false;
        OnAdVideoFinished().Raise();
        onAdEvent.Raise("finished", 0);
    }
    LoadRewardedAd();
}

void AdsManager::OnRewardedAdDismissedEvent(const std::string&, const platform::AdInfo&) {
    _videoShowing = false;
    OnAdVideoFinished().Raise();
    onAdEvent.Raise("finished", 0);
    // A reward followed by the close calls the callback with true; a close alone leaves the
    // callback stored and uncalled until the next ShowRewardedVideo replaces it.
    if (_rewardApprovedWaitForVideoFinish) {
        _rewardApprovedWaitForVideoFinish = false;
        // Taken out first: the callback may ask for the next video and leave a new callback.
        auto callback = std::exchange(_rewardedVideoCallback, nullptr);
        if (callback) callback(true);
    }
    LoadRewardedAd();
}

void AdsManager::OnRewardedAdReceivedRewardEvent(const std::string&, const platform::AdReward&,
                                                 const platform::AdInfo&) {
    if (!_videoShowing) {
        // Its video has closed already; holding it would hand it to the next one instead.
        AdsDebug("Reward arrived after its video closed; not credited");
        return;
    }
    _rewardApprovedWaitForVideoFinish = true;
    onAdEvent.Raise("reward", 0);
}

void AdsManager::OnAdRevenuePaidEvent(const std::string&, const platform::AdInfo& info) {
    engine().log.Info("Ad reward paid: " + DoubleText(info.revenue));
    if (analytics) analytics->Track("ad_revenue", {{"revenue", info.revenue}, {"currency", "USD"}});
}

void AdsManager::TrackEvent(const std::string& name, const nlohmann::json& parameters) {
    // Strings are copied as they are because dump() would put quotes around them; a number or a
    // flag goes as its JSON text. Parameters that are not an object leave the map empty, and the
    // event is still sent.
    std::map<std::string, std::string> texts;
    if (parameters.is_object())
        for (const auto& [key, value] : parameters.items())
            texts[key] = value.is_string() ? value.get<std::string>() : value.dump();
    _network->TrackEvent(name, texts);
    onTrackEvent.Raise(name);
}

void AdsManager::ShowMediationDebugger() { engine().log.Info("[AdsManager] " + _network->MediationDebugInfo()); }

void AdsManager::AdsDebug(const std::string&) {}
