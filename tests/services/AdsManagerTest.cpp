// Rewarded videos as the game sees them: the order of the start and finish events and the
// reward callback, the reload delays after failures, consent, revenue reports, and the local
// network's full-screen player on the real game scene.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/Desktop.h"
#include "content/GameScene.h"
#include "engine/Camera.h"
#include "engine/Renderers.h"
#include "engine/Sprites.h"
#include "platform/Analytics.h"
#include "platform/LocalAdNetwork.h"
#include "services/AdsManager.h"
#include "support/GameFixture.h"
#include "ui/AdOverlay.h"

namespace {

using Seq = std::vector<std::string>;

// Keeps a copy of each call in call order, so the revenue test can compare both the event name and
// the whole JSON value afterwards.
class RecordingAnalytics : public platform::Analytics {
public:
    void Track(const std::string& name, const nlohmann::json& params) override { events.push_back({name, params}); }
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// A network whose events the test raises itself, for orders the local network never produces.
class ScriptedNetwork : public platform::AdNetwork {
public:
    // The answer for every ad unit id. Nothing here resets it after a show, so once it is true a
    // test can ask for several videos in a row without a load between them.
    bool ready = false;
    int shows = 0;
    void SetSdkKey(const std::string&) override {}
    void SetVerboseLogging(bool) override {}
    void SetHasUserConsent(bool) override {}
    void Initialize() override {}
    void LoadRewardedAd(const std::string&) override {}
    bool IsRewardedAdReady(const std::string&) const override { return ready; }
    // Counts the request and raises nothing. The video then stays open until the test raises the
    // hidden event, which lets it put the reward before or after the close.
    void ShowRewardedAd(const std::string&) override { ++shows; }
    void TrackEvent(const std::string&, const std::map<std::string, std::string>&) override {}
    std::string MediationDebugInfo() const override { return {}; }
    void Tick(float) override {}
};

// Records the two static events, the service's own events and the callbacks in one sequence.
class AdsTest : public tltest::EngineFixture {
protected:
    // The tokens are kept because the two events are static and outlive this fixture, while the
    // handlers capture `this`. TearDown needs the tokens to take the handlers off again.
    void SetUp() override {
        _started = AdsManager::OnAdVideoStarted().Subscribe([this] { seq.push_back("started"); });
        _finished = AdsManager::OnAdVideoFinished().Subscribe([this] { seq.push_back("finished"); });
    }
    void TearDown() override {
        // The events are static: nothing of this test may stay subscribed.
        AdsManager::OnAdVideoStarted().Unsubscribe(_started);
        AdsManager::OnAdVideoFinished().Unsubscribe(_finished);
    }

    // Builds a manager on the local network and subscribes before any frame has run, so the very
    // first load is recorded too. The fill mode and the presenter are also in place by then. It
    // may be called again after the previous manager was destroyed; `ads` and `net` then point to
    // the new pair.
    AdsManager* MakeAds(platform::AdFill fill = platform::AdFill::Always) {
        ads = e.CreateObject("Ads")->AddComponent<AdsManager>();
        Watch();
        net = ads->localNetwork();
        net->fill = fill;
        // Takes the place of a real player: it shows nothing and only keeps the playback, so the
        // video lasts until the test calls `completed` or `closed`. Returning false makes the
        // network report a display failure. Refused videos are counted in `presented` as well,
        // because the count comes before the check.
        net->presenter = [this](const platform::AdInfo&, platform::AdPlayback pb) {
            ++presented;
            if (!presenterAccepts) return false;
            playback = std::move(pb);
            return true;
        };
        return ads;
    }
    // Puts the manager's own events into `seq` with the prefix "ad:", so "ad:finished" can be told
    // from the static event's "finished". The delay argument is kept only for "failed". Times are
    // taken from the unscaled clock, which goes on while the time scale is 0.
    void Watch() {
        ads->onAdEvent.Subscribe([this](const std::string& op, float retryIn) {
            seq.push_back("ad:" + op);
            opTimes.push_back({op, e.time.unscaledTime});
            if (op == "failed") retries.push_back(retryIn);
        });
    }
    // Steps of a tenth of a second.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / 0.1f)), 0.1f); }
    // Gives the load at most 100 steps of 0.1, that is 10 seconds. A failed ASSERT in a helper
    // returns from the helper only; the calling test records the failure and carries on.
    void WaitUntilLoaded() {
        for (int i = 0; i < 100 && !ads->IsRewardedAdAvailable(); ++i) Frames(1, 0.1f);
        ASSERT_TRUE(ads->IsRewardedAdAvailable());
    }
    // Writes into the same sequence as the events, so one comparison of `seq` also proves where
    // the callback falls between them.
    std::function<void(bool)> Callback() {
        return [this](bool r) { seq.push_back(r ? "callback:true" : "callback:false"); };
    }
    int Count(const std::string& item) const { return static_cast<int>(std::count(seq.begin(), seq.end(), item)); }

    // Null until MakeAds or a test sets it, which some loops use to create the manager only on
    // their first turn. The component belongs to its game object, so it is removed with
    // `e.Destroy` and not through this pointer.
    AdsManager* ads = nullptr;
    platform::LocalAdNetwork* net = nullptr;
    bool presenterAccepts = true;
    int presented = 0;
    // The playback of the last accepted video. The next accepted video overwrites it, so a test
    // that needs an older one has to copy it first.
    platform::AdPlayback playback;
    Seq seq;
    std::vector<float> retries;
    // Each operation with its unscaled time. Clearing `seq` does not touch this list, so it covers
    // the whole life of the test.
    std::vector<std::pair<std::string, double>> opTimes;

private:
    engine::Event<>::Token _started = 0, _finished = 0;
};

// ---- the contract callers rely on ------------------------------------------------------------

TEST_F(AdsTest, AdsVideoEventsComeInTheOrderCallersRelyOn) {
    struct Case {
        const char* name;
        bool watchedToEnd;
        Seq afterClose;
    };
    // The rows fix three rules: the reward is noted before the video finishes, the callback runs
    // after both finish events, and the next load is asked for last. A video closed early calls
    // the callback not at all, rather than with false.
    const Case cases[] = {
        {"watched to the end", true, {"ad:reward", "finished", "ad:finished", "callback:true", "ad:load"}},
        {"closed early", false, {"finished", "ad:finished", "ad:load"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is made once and serves both cases, so the second case also shows that
        // nothing is left over from the rewarded video before it.
        if (!ads) MakeAds();
        WaitUntilLoaded();
        seq.clear();
        ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
        EXPECT_EQ(seq, (Seq{"started", "ad:show"}));
        EXPECT_TRUE(ads->videoShowing());
        EXPECT_FALSE(ads->IsRewardedAdAvailable()); // a video is shown once
        seq.clear();
        Frames(3, 0.1f);
        // Completing only earns the reward; the video is still open until `closed` is called. The
        // comparison below covers the events of both calls together.
        if (c.watchedToEnd) playback.completed();
        playback.closed();
        EXPECT_EQ(seq, c.afterClose);
        // Closing twice changes nothing.
        seq.clear();
        // The late calls come in the reverse order, close and then completion, so a completion
        // after the close is shown to pay nothing either.
        playback.closed();
        playback.completed();
        EXPECT_TRUE(seq.empty());
        EXPECT_FALSE(ads->videoShowing());
        WaitUntilLoaded(); // the next video is prepared at once
    }
}

TEST_F(AdsTest, AdsShowWithNothingLoadedRaisesNothing) {
    struct Case {
        const char* name;
        platform::AdFill fill;
        float after; // seconds since the start
    };
    const Case cases[] = {
        {"before the network is up", platform::AdFill::Always, 0},
        {"while the first video loads", platform::AdFill::Always, 0.2f},
        {"a network that never fills", platform::AdFill::Never, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old manager is destroyed and a frame passes before the next is made, so each case
        // starts with a network that has loaded nothing.
        if (ads) e.Destroy(&ads->gameObject());
        Frames(1);
        MakeAds(c.fill);
        // Zero seconds run no step at all, so the first case asks before the manager has had a
        // single frame. 0.2 gives two steps and 30 gives 300.
        Seconds(c.after);
        seq.clear();
        EXPECT_FALSE(ads->IsRewardedAdAvailable());
        EXPECT_FALSE(ads->ShowRewardedVideo(Callback()));
        // One more second after the refusal: in the first two cases a video may finish loading
        // now, and the refused request must not be taken up again when it does.
        Seconds(1);
        EXPECT_EQ(Count("started"), 0);
        EXPECT_EQ(Count("finished"), 0);
        // A refused request does not even answer with false. The caller learns of it from the
        // return value alone.
        EXPECT_EQ(Count("callback:true") + Count("callback:false"), 0);
        EXPECT_EQ(presented, 0);
    }
}

TEST_F(AdsTest, AdsDisplayFailureEndsTheVideoWithoutAReward) {
    MakeAds();
    WaitUntilLoaded();
    presenterAccepts = false;
    seq.clear();
    // The call returns true although the presenter will refuse the video: true means that the
    // request was accepted, not that anything is on screen.
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    // The failure is never heard inside the call that asked for the video.
    EXPECT_EQ(seq, (Seq{"started", "ad:show"}));
    Frames(1);
    // After the display failure come the same steps as for a video closed early, so callers that
    // wait for "finished" are released, no callback runs and the next load is asked for.
    EXPECT_EQ(seq, (Seq{"started", "ad:show", "ad:display_failed", "finished", "ad:finished", "ad:load"}));
    EXPECT_FALSE(ads->videoShowing());
    presenterAccepts = true;
    WaitUntilLoaded();
    EXPECT_TRUE(ads->ShowRewardedVideo(Callback()));
}

TEST_F(AdsTest, AdsRewardIsCreditedOnlyToTheVideoThatEarnedIt) {
    ads = e.CreateObject("Ads")->AddComponent<AdsManager>();
    auto owned = std::make_unique<ScriptedNetwork>();
    // Ownership moves to the manager in the next line, so this raw pointer is what the test raises
    // events through. It is valid as long as the manager keeps that network.
    ScriptedNetwork* fake = owned.get();
    ads->SetNetwork(std::move(owned));
    Watch();
    Frames(1);
    const platform::AdInfo info{AdsManager::kRewardAdId, "Scripted", 0};
    fake->ready = true;

    // The reward of the first video comes only after it has closed.
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    // The close comes before the reward here. If the late reward were remembered as a plain flag,
    // the second video would find it set and be paid although it was closed early.
    fake->onRewardedAdHidden.Raise(info.adUnitId, info);
    fake->onRewardedAdReceivedReward.Raise(info.adUnitId, platform::AdReward{"coins", 1}, info);
    // The second one is closed early: it must not be paid for with the first one's reward.
    seq.clear();
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    fake->onRewardedAdHidden.Raise(info.adUnitId, info);
    EXPECT_EQ(Count("callback:true"), 0) << ::testing::PrintToString(seq);
    // A third one earns its own.
    seq.clear();
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    // The usual order again, reward and then close. It proves that ignoring the late reward did
    // not stop later videos from paying.
    fake->onRewardedAdReceivedReward.Raise(info.adUnitId, platform::AdReward{"coins", 1}, info);
    fake->onRewardedAdHidden.Raise(info.adUnitId, info);
    EXPECT_EQ(seq, (Seq{"started", "ad:show", "ad:reward", "finished", "ad:finished", "callback:true", "ad:load"}));
    EXPECT_EQ(fake->shows, 3);
}

// ---- loading -----------------------------------------------------------------------------------

TEST_F(AdsTest, AdsLoadFailuresRetryAfterDoublingDelaysUpToAMinute) {
    MakeAds(platform::AdFill::Never);
    // The delay doubles with each failure in a row, from 2 seconds to 64, and stays there: the
    // sixth, seventh and eighth failures all wait 64.
    const std::vector<float> expected = {2, 4, 8, 16, 32, 64, 64, 64};
    // The bound is 4000 steps of 0.1, or 400 seconds. The seven waits before the eighth failure
    // add up to 2+4+8+16+32+64+64 = 190 seconds, which leaves ample room for the loads themselves.
    for (int i = 0; i < 4000 && retries.size() < expected.size(); ++i) Frames(1, 0.1f);
    ASSERT_EQ(retries, expected);
    // Each reload is asked for its delay after the failure (within one step).
    std::vector<double> failedAt, loadAt;
    for (const auto& [op, t] : opTimes) {
        if (op == "failed") failedAt.push_back(t);
        if (op == "load") loadAt.push_back(t);
    }
    ASSERT_GE(loadAt.size(), expected.size());
    // The first load has no failure before it, so failure i belongs to load i + 1: for i = 2 the
    // gap between the third failure and the fourth load is 8 seconds. The loop stops one short
    // because the reload after the eighth failure is not due yet. The tolerance is one step of 0.1
    // plus a little for rounding.
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_NEAR(loadAt[i + 1] - failedAt[i], expected[i], 0.11) << "reload " << i + 1;
    EXPECT_FALSE(ads->IsRewardedAdAvailable());

    // A success starts the count afresh: the next failure waits 2 seconds again.
    net->fill = platform::AdFill::Always;
    // The reload after the last failure may be up to 64 seconds away, so 70 seconds cover the wait
    // and the load after it.
    Seconds(70);
    ASSERT_TRUE(ads->IsRewardedAdAvailable());
    EXPECT_EQ(ads->retryAttempt(), 0);
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    // Set before the close, because closing asks for the next video at once and that load has to
    // fail.
    net->fill = platform::AdFill::Never;
    playback.closed();
    retries.clear();
    // Long enough for the load to fail, but shorter than the 2 second wait after it, so exactly
    // one delay is recorded.
    Seconds(1);
    EXPECT_EQ(retries, (std::vector<float>{2}));
}

TEST_F(AdsTest, AdsRetriesRunWhileTheGameClockStandsStill) {
    MakeAds(platform::AdFill::Never);
    // With a time scale of 0 the game time stands still, as it does while a video plays. Retries
    // counted in game time would never come due.
    e.time.timeScale = 0;
    Seconds(1);
    ASSERT_EQ(retries.size(), 1u);
    // 3.5 seconds in all: enough for the 2 second wait and a second failed load, but not for the 4
    // second wait that follows, so the count is exactly two.
    Seconds(2.5f);
    EXPECT_EQ(retries.size(), 2u);
    e.time.timeScale = 1;
}

TEST_F(AdsTest, AdsFlakyNetworkFailsSomeLoadsAndFillsOthers) {
    // A fixed seed makes the order of failed and filled loads the same on every run. Without it
    // the check for at least one failure would depend on luck.
    e.random.Seed(5);
    MakeAds(platform::AdFill::Flaky);
    int filled = 0;
    for (int round = 0; round < 12; ++round) {
        // Up to 300 seconds a round, since several failures in a row add long waits: seven of them
        // already take 190 seconds. If the time runs out, the loop ends and the count of 12 below
        // reports it.
        for (int i = 0; i < 3000 && !ads->IsRewardedAdAvailable(); ++i) Frames(1, 0.1f);
        if (!ads->IsRewardedAdAvailable()) break;
        ++filled;
        ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
        playback.closed();
    }
    EXPECT_EQ(filled, 12);
    EXPECT_GT(retries.size(), 0u); // some loads failed on the way
}

TEST(AdFillTest, AdsFillSettingParsesItsThreeNames) {
    for (auto fill : {platform::AdFill::Always, platform::AdFill::Never, platform::AdFill::Flaky}) {
        // Starts from a value other than the expected one, so a parser that returns true without
        // writing its result is caught.
        platform::AdFill parsed = fill == platform::AdFill::Always ? platform::AdFill::Never : platform::AdFill::Always;
        EXPECT_TRUE(platform::ParseAdFill(platform::AdFillName(fill), parsed));
        EXPECT_EQ(parsed, fill);
    }
    platform::AdFill unchanged = platform::AdFill::Flaky;
    // Names are compared with their case, so "Always" is refused. A refused name leaves the output
    // as it was, which lets a caller keep its default.
    EXPECT_FALSE(platform::ParseAdFill("Always", unchanged));
    EXPECT_FALSE(platform::ParseAdFill("", unchanged));
    EXPECT_EQ(unchanged, platform::AdFill::Flaky);
}

// A playback kept past its video (or past the network) does nothing.
TEST_F(AdsTest, AdsStalePlaybackCannotRewardOrCloseALaterVideo) {
    MakeAds();
    WaitUntilLoaded();
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    // Copied now, because showing the second video overwrites `playback`.
    platform::AdPlayback first = playback;
    first.closed();
    WaitUntilLoaded();
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    seq.clear();
    first.completed();
    first.closed();
    EXPECT_TRUE(seq.empty());
    EXPECT_TRUE(ads->videoShowing());

    // The manager is destroyed while its second video is still open. The playback outlives it in
    // the fixture, so its two functions are called below with no network behind them.
    e.Destroy(&ads->gameObject());
    Frames(1);
    playback.completed(); // the network is gone with its manager
    playback.closed();
    EXPECT_EQ(Count("callback:true"), 0);
}

// ---- consent, revenue, events -------------------------------------------------------------------

TEST_F(AdsTest, AdsConsentReachesTheNetworkOnlyWhenRecorded) {
    struct Case {
        const char* name;
        int stored; // -1: no key; else the stored bool
        bool development;
        bool debugConsent;
        bool expectConsent;
    };
    const Case cases[] = {
        {"nothing stored", -1, false, false, false},
        {"stored true", 1, false, false, true},
        {"stored false", 0, false, false, false},
        {"debug consent in a release build", -1, false, true, false},
        {"debug consent in a development build", -1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e.prefs().DeleteAll();
        // With -1 no key is written, which differs from a stored false. The store was emptied
        // first so that no case sees the value of the one before.
        if (c.stored >= 0) e.prefs().SetBool(AdsManager::kConsentSetKey, c.stored == 1);
        e.development = c.development;
        if (ads) e.Destroy(&ads->gameObject());
        Frames(1);
        MakeAds();
        // Set after the component is added but before its first frame, so the value is in place
        // when that frame runs.
        ads->_setDebugConsent = c.debugConsent;
        Frames(1);
        EXPECT_EQ(net->hasUserConsent(), c.expectConsent);
        // Follows the consent value and not merely the presence of the key: a stored false counts
        // as not asked, just like an empty store.
        EXPECT_EQ(ads->ConsentAsked(), c.expectConsent);
        EXPECT_FALSE(net->verboseLogging());
        EXPECT_TRUE(ads->gameObject().dontDestroyOnLoad());
    }
    e.development = false;
    // Recording consent does not save the store by itself.
    EXPECT_FALSE(OnDisk().HasKey(AdsManager::kConsentSetKey));
}

TEST_F(AdsTest, AdsRevenueGoesToTheLogAndTheAnalyticsSink) {
    for (bool withSink : {true, false}) {
        SCOPED_TRACE(withSink ? "with a sink" : "without one");
        RecordingAnalytics sink;
        if (!ads) MakeAds();
        ads->analytics = withSink ? &sink : nullptr;
        net->revenuePerVideo = 0.0125;
        WaitUntilLoaded();
        log.clear();
        ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
        // The revenue is reported as soon as the video is shown; the playback is neither completed
        // nor closed at this point. The log was cleared just before, so the second turn cannot
        // match the line of the first.
        EXPECT_TRUE(Logged("Ad reward paid: 0.0125"));
        if (withSink) {
            ASSERT_EQ(sink.events.size(), 1u);
            EXPECT_EQ(sink.events[0].first, "ad_revenue");
            EXPECT_EQ(sink.events[0].second, (nlohmann::json{{"revenue", 0.0125}, {"currency", "USD"}}));
        }
        playback.closed();
        // The sink lives for one turn of the loop only, so the manager's pointer is taken off
        // before the sink goes out of scope.
        ads->analytics = nullptr;
    }
}

TEST_F(AdsTest, AdsTrackedEventsCarryTheirParametersAsText) {
    MakeAds();
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> tracked;
    net->onEventTracked.Subscribe([&](const std::string& n, const std::map<std::string, std::string>& p) {
        tracked.push_back({n, p});
    });
    ads->TrackEvent("VideoViewed");
    // One value of each kind: numbers and bools become their plain text, and a string is passed on
    // without JSON quotes.
    ads->TrackEvent("Mixed", {{"coins", 50}, {"where", "shop"}, {"first", true}, {"share", 0.5}});
    // A null JSON value is not a map, yet the event still goes out, only with no parameters.
    ads->TrackEvent("NotAMap", nlohmann::json());
    ASSERT_EQ(tracked.size(), 3u);
    EXPECT_EQ(tracked[0], (std::pair<std::string, std::map<std::string, std::string>>{"VideoViewed", {}}));
    EXPECT_EQ(tracked[1].second, (std::map<std::string, std::string>{
                                     {"coins", "50"}, {"where", "shop"}, {"first", "true"}, {"share", "0.5"}}));
    EXPECT_TRUE(tracked[2].second.empty());
}

// ---- the overlay on the game scene ---------------------------------------------------------------

class AdsOverlayTest : public AdsTest {
protected:
    // Sees the presses that reach the field.
    struct PressProbe : engine::Component {
        int presses = 0;
        int backs = 0;
        void Update() override {
            // The bool adds 1 in each frame in which this component sees the pointer go down. A
            // press taken by the overlay has to be gone before this update, or the counts would
            // rise.
            presses += engine().input.pointerDown;
            backs += engine().input.KeyDown("escape");
        }
    };

    void SetUp() override {
        AdsTest::SetUp();
        e.sprites().LoadFolder(std::string(TL_SOURCE_DIR) + "/assets/art");
        scene = content::BuildGameScene(e, nullptr);
        probe = e.CreateObject("Probe")->AddComponent<PressProbe>();
        // The scene brings its own manager, so MakeAds is not used here: `net` stays null, and the
        // network is reached through `ads`.
        ads = AdsManager::Instance();
        ASSERT_NE(ads, nullptr);
        Watch();
        overlay = AdOverlay::Create(e);
        // Videos now go to the real overlay instead of the presenter that only keeps the playback.
        ads->localNetwork()->presenter = overlay->Presenter();
        WaitUntilLoaded();
        seq.clear();
    }

    // Presses the screen where a world point is.
    void PressAt(engine::Vec2 world) {
        const engine::Camera* cam = e.mainCamera();
        const engine::Vec3 c = cam->gameObject().position();
        e.input.pointerDown = true;
        // Reverses the camera's view into screen fractions from 0 to 1, where the camera's centre
        // is 0.5. With an orthographic size of 9.6, a point 4.8 units above the centre gives 4.8 /
        // 19.2 + 0.5 = 0.75.
        e.input.pointerPos = {(world.x - c.x) / (2 * cam->HalfWidth()) + 0.5f,
                              (world.y - c.y) / (2 * cam->orthographicSize) + 0.5f};
    }

    content::GameScene scene;
    PressProbe* probe = nullptr;
    AdOverlay* overlay = nullptr;
};

TEST_F(AdsOverlayTest, AdsOverlayPaysOnlyForAVideoWatchedToTheEnd) {
    struct Case {
        const char* name;
        float pressAfter;  // seconds into the video; < 0 never
        const char* press; // "close", "beside" (next to the button), "back" (Escape)
        bool rewarded;
    };
    const Case cases[] = {
        {"watched and left to close itself", -1, "", true},
        {"closed with the button halfway", 3, "close", false},
        {"closed with the back key", 1, "back", false},
        {"closed with the button once it ended", 6.5f, "close", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitUntilLoaded();
        seq.clear();
        ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
        ASSERT_TRUE(overlay->playing());
        EXPECT_EQ(e.time.timeScale, 0.0f); // the store stops the game's clock
        const double gameTime = e.time.time;
        const double startedAt = e.time.unscaledTime;
        if (c.pressAfter >= 0) {
            Seconds(c.pressAfter);
            if (std::string(c.press) == "back") e.input.keysDown.push_back("escape");
            else PressAt(overlay->closeButtonCentre());
            Frames(1, 0.1f);
        } else {
            for (int i = 0; i < 200 && overlay->playing(); ++i) Frames(1, 0.1f);
            // Left alone, the overlay closes after the video's length plus its waiting time. The
            // tolerance allows for a step of 0.1, since the end is noticed only between steps.
            EXPECT_NEAR(e.time.unscaledTime - startedAt, overlay->videoSeconds + overlay->autoCloseSeconds, 0.15);
        }
        EXPECT_FALSE(overlay->playing());
        // The overlay is switched off and not destroyed, so the next case plays on the same
        // object.
        EXPECT_FALSE(overlay->gameObject().activeSelf());
        EXPECT_EQ(Count("callback:true"), c.rewarded ? 1 : 0) << ::testing::PrintToString(seq);
        EXPECT_EQ(Count("finished"), 1);
        EXPECT_EQ(e.time.timeScale, 1.0f);
        EXPECT_DOUBLE_EQ(e.time.time, gameTime);     // no game time passed during the video
        // The probe is never reset, so a press that slipped through in an earlier case would still
        // show here.
        EXPECT_EQ(probe->presses + probe->backs, 0); // the field never saw the press
    }
}

TEST_F(AdsOverlayTest, AdsOverlayIgnoresPressesBesideTheCloseButton) {
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    Seconds(1);
    const engine::Vec2 c = overlay->closeButtonCentre(), h = overlay->closeButtonHalfSize();
    ASSERT_GT(h.x, 0.5f); // a thumb-sized button
    // Two points lie 0.1 units outside the button, to its left and below it, and the third is the
    // world's origin.
    for (engine::Vec2 p :
         {engine::Vec2{c.x - h.x - 0.1f, c.y}, engine::Vec2{c.x, c.y - h.y - 0.1f}, engine::Vec2{0, 0}}) {
        PressAt(p);
        Frames(1, 0.1f);
        EXPECT_TRUE(overlay->playing());
    }
    EXPECT_EQ(probe->presses, 0);
    // One second plus the three frames of 0.1 makes 1.3: the missed presses neither stopped the
    // countdown nor hurried it.
    EXPECT_NEAR(overlay->remainingSeconds(), overlay->videoSeconds - 1.3f, 0.05f);
    overlay->Close();
    EXPECT_EQ(Count("callback:true"), 0);
}

TEST_F(AdsOverlayTest, AdsOverlayGoneMidVideoCountsAsClosedEarly) {
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    Seconds(1);
    // The playback is still open when its player disappears. Without a close from the overlay the
    // game would wait for "finished" forever and its clock would stay at 0.
    e.Destroy(&overlay->gameObject());
    Frames(1);
    EXPECT_EQ(Count("finished"), 1);
    EXPECT_EQ(Count("callback:true"), 0);
    EXPECT_EQ(e.time.timeScale, 1.0f);
    // With no player left the next video fails to display, and the clock is released again.
    WaitUntilLoaded();
    seq.clear();
    // The request is still accepted; the failure arrives one frame later, as with a presenter that
    // refuses.
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    Frames(1);
    EXPECT_EQ(Count("ad:display_failed"), 1);
    EXPECT_EQ(e.time.timeScale, 1.0f);
}

// The overlay covers the field: dark all over, the close button coral in the top right corner.
TEST_F(AdsOverlayTest, AdsOverlayScreenshotCoversTheField) {
    ASSERT_TRUE(ads->ShowRewardedVideo(Callback()));
    Seconds(2.3f);
    const std::string path = dir / "ad.png";
    std::string error;
    ASSERT_TRUE(app::WriteScreenshot(e, path, 540, 960, error)) << error;
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    // In this format the bytes lie in the order red, green, blue, alpha on every platform, which
    // the pixel reader below relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by `pitch`, which counts bytes and may include padding, so the width
        // times four would not do.
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Between the clip and the screen's bottom edge: the panel.
    const auto below = pixel(270, 930);
    EXPECT_LT(below[0] + below[1] + below[2], 120);
    // The close button's centre, 1.3 units in from the top right corner (50 px per unit).
    const auto close = pixel(540 - 65, 65 + 22); // below the cross

    // Coral is tested loosely, by much red and limited blue, so small changes of shade or
    // smoothing do not matter.
    EXPECT_GT(close[0], 200);
    EXPECT_LT(close[2], 160);
    SDL_FreeSurface(s);
    // The scratch folder is not meant to last, so this variable names a place to copy the picture
    // to for looking at it.
    if (const char* keep = std::getenv("TL_KEEP_AD_SCREENSHOT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}

} // namespace
