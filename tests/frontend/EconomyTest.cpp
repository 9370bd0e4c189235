// The coin economy and the free gift on the real scene: the counting routine, the coins window
// and coins for a video, the allowance, the flights, the skin badge, the gift's countdown, the
// chest popup's states and prizes, the end-of-game chest and the reminders.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "content/GameUi.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSystem.h"
#include "frontend/ChestNodeController.h"
#include "frontend/ReviveController.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "platform/LocalAdNetwork.h"
#include "services/APLNotifications.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"
#include "support/GameFixture.h"

namespace {

// One frame at 60 a second. Seconds turns durations into whole frames of this length, so timings
// repeat exactly.
constexpr float kDt = 1.0f / 60;
// It has to fit a 32-bit int, because one test stores a stamp derived from it with SetInt. Even
// the longest jump used here, 4000 days, ends at 2,145,600,000, below the limit of 2,147,483,647.
constexpr std::int64_t kNow = 1'800'000'000; // seconds since 1970: the device clock at the start

class EconomyTest : public tltest::EngineFixture {
protected:
    ~EconomyTest() override {
        // The clocks below read this fixture; the engine outlives it by a little.
        APLNotifications::SetClock({});
        if (QB::TimeManager* c = QB::TimeManager::Instance())
            c->deviceClock = [] { return std::chrono::system_clock::now(); };
        if (sp) sp->localDate = nullptr;
    }
    // The scene with a ready trusted clock on a device clock the test moves, and a local video
    // network whose videos the test watches or closes.
    void Build(bool clockReady = true) {
        e.persistentDataPath = dir.path;
        std::ofstream(dir / "levelPack.txt") << R"([[[{"type":"Coin"}]]])";
        e.remote().Set(Constants::kUseServerTimeParseKey, false);
        scene = content::BuildGameScene(e, nullptr);
        ui = scene.ui;
        sp = scene.sp;
        sp->SetFirstStart(false);
        sp->SetTutorialFinished(true);
        sp->localDate = [this] { return 20270100 + day; }; // a day of one month
        clock = QB::TimeManager::Instance();
        clock->deviceClock = [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); };
        APLNotifications::SetClock([this] { return now; });
        if (clockReady) clock->Initialize();
        ads = AdsManager::Instance();
        ads->localNetwork()->presenter = [this](const platform::AdInfo&, platform::AdPlayback pb) {
            playback = std::move(pb);
            return true;
        };
        ads->onTrackEvent.Subscribe([this](const std::string& name) { tracked.push_back(name); });
        scene.sound->onPlayed.Subscribe([this](const std::string& op) { sounds.push_back({e.time.unscaledTime, op}); });
        chest = ui->_chestNodeController.Get();
        if (beforeFirstFrame) beforeFirstFrame();
        Frames(1, kDt);
    }
    std::function<void()> beforeFirstFrame; // what the disk held when the game last closed
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
    bool Press(const std::string& name) { return engine::ui::Press(e, name); }
    bool Shown(const std::string& name) const {
        for (const auto& o : e.objects())
            if (o->name() == name && !o->isDestroyed()) return o->activeInHierarchy();
        return false;
    }
    // Plays the video being shown to its end (reward) or closes it early.
    void EndVideo(bool watched) {
        ASSERT_TRUE(playback.closed) << "no video is playing";
        if (watched) playback.completed();
        playback.closed();
        playback = {};
        Frames(1, kDt);
    }
    void WaitForVideo() {
        for (int i = 0; i < 120 && !ads->IsRewardedAdAvailable(); ++i) Frames(1, kDt);
        ASSERT_TRUE(ads->IsRewardedAdAvailable());
    }
    std::string Text(const engine::Ref<engine::ui::Text>& t) const { return t ? t->text : "?"; }
    int Counter() const { return std::stoi(Text(ui->allCoinsText)); }
    int SoundsOf(const std::string& op, double from = 0) const {
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                              [&](const auto& s) { return s.second == op && s.first >= from; }));
    }

    content::GameScene scene;
    StartUIController* ui = nullptr;
    StatePersister* sp = nullptr;
    ChestNodeController* chest = nullptr;
    QB::TimeManager* clock = nullptr;
    AdsManager* ads = nullptr;
    // The callbacks of the video on screen; empty while none is playing.
    platform::AdPlayback playback;
    std::vector<std::string> tracked;
    std::vector<std::pair<double, std::string>> sounds;
    // Frames do not advance it. Countdowns that run on frame time and those worked out from stamps
    // can therefore be tested apart.
    std::int64_t now = kNow;
    int day = 12;
};

// ---- the counting routine -----------------------------------------------------------------------

TEST_F(EconomyTest, TheCounterHoldsThenCountsSmoothlyToTheExactEnd) {
    Build();
    struct Case {
        const char* label;
        int from, to;
        float delay;
    };
    // The last case starts at 2^24 + 1, the first whole number a float cannot represent. The
    // checks on smoothness are skipped for it, but the exact end is still required.
    const Case cases[] = {
        {"a grant of 50 on 100 waits a second", 100, 150, 1.0f},
        {"a spend of 100 on 500 starts next frame", 500, 400, 0.0f},
        {"a total a float cannot hold ends exactly", 16777217, 16777301, 0.0f},
    };
    for (const Case& c : cases) {
        ui->allCoinsText->SetText(std::to_string(c.from));
        ui->StartTextLabelUpdate(ui->allCoinsText, c.from, c.to, c.delay, false);
        EXPECT_EQ(Counter(), c.from) << c.label << ": nothing in the frame it starts";
        if (c.delay > 0) {
            // Stops two frames short of the delay, so rounding cannot carry the check into the
            // count itself.
            Seconds(c.delay - 2 * kDt);
            EXPECT_EQ(Counter(), c.from) << c.label << ": still at the start until the delay is over";
        }
        // 70 frames cover the rest of the delay and the whole 60-frame count, with a few left to
        // show that the end holds.
        std::vector<int> values;
        for (int i = 0; i < 70; ++i) {
            Frames(1, kDt);
            values.push_back(Counter());
        }
        // No change before the count starts; a spend starts in the very next frame, whose
        // value is 3f^2 - 2f^3 of one frame's share of the way.
        if (c.delay == 0 && c.to < (1 << 24)) {
            // With f = 1/60, s is about 0.00082, so 500 towards 400 gives 499.92, which truncates
            // to 499: a spend is visible after one frame.
            const float f = kDt, s = 3 * f * f - 2 * f * f * f;
            EXPECT_EQ(values.front(),
                      static_cast<int>(s * static_cast<float>(c.to) + (1 - s) * static_cast<float>(c.from)))
                << c.label;
            EXPECT_NE(values.front(), c.from) << c.label;
        }
        if (c.to < (1 << 24)) {
            const bool up = c.to > c.from;
            // The comparison is strict in the direction of the count, so repeated values pass but
            // a step backwards fails.
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), [up](int a, int b) { return up ? a < b : a > b; }))
                << c.label;
        }
        const auto end = std::find(values.begin(), values.end(), c.to);
        ASSERT_NE(end, values.end()) << c.label;
        // A second of counting (truncation reaches a lower end a few frames early).
        EXPECT_LE(end - values.begin(), c.delay > 0 ? 63 : 61) << c.label;
        // The lower bound rules out a jump: the end may not show up before most of the second has
        // passed.
        EXPECT_GE(end - values.begin(), 50) << c.label;
        EXPECT_EQ(values.back(), c.to) << c.label << ": it stays on the end";
    }
}

TEST_F(EconomyTest, ANewCountOnALabelReplacesTheOneRunning) {
    Build();
    ui->StartTextLabelUpdate(ui->allCoinsText, 0, 1000, 0, false);
    Seconds(0.5f);
    // Begins half a second into a one-second count on the same label, so without the replacement
    // two routines would be writing to it.
    ui->StartTextLabelUpdate(ui->allCoinsText, 1000, 40, 0, false); // a spend while the grant counts
    Seconds(2);
    EXPECT_EQ(Counter(), 40) << "the older count must not finish on its stale total";
}

// ---- the coins window and coins for a video -------------------------------------------------------

TEST_F(EconomyTest, TheCoinsWindowShowsTheTotalsAndOffersAVideoOnlyWhenOneIsReady) {
    Build();
    sp->SetTotalCoins(321);
    // Set before the window opens, because the offered amount is filled in from the settings at
    // that point.
    e.remote().Set("CoinsForVideo", 70);
    ASSERT_FALSE(ads->IsRewardedAdAvailable());
    ASSERT_TRUE(Press("CoinsButton"));
    EXPECT_TRUE(Shown("CoinsShopNode"));
    EXPECT_EQ(Text(ui->_coinsNumberBtnCopy), "321");
    EXPECT_EQ(Text(ui->videoAmmountText), "70");
    EXPECT_FALSE(ui->_watchVideoButton->interactable()) << "no video loaded yet";
    int closed = 0;
    ui->OnCoinsShopClosed.Subscribe([&] { ++closed; });
    ASSERT_TRUE(Press("CoinsButton")) << "the counter toggles the window";
    EXPECT_FALSE(Shown("CoinsShopNode"));
    EXPECT_EQ(closed, 1);
    WaitForVideo();
    // Opened again after the video has loaded, since opening is what refreshes the watch button.
    ui->OpenCoins();
    EXPECT_TRUE(ui->_watchVideoButton->interactable());
    e.input.keysDown.push_back("escape");
    Frames(1, kDt);
    EXPECT_FALSE(Shown("CoinsShopNode"));
    EXPECT_EQ(closed, 2) << "the back key closes it the same way";
}

TEST_F(EconomyTest, AWatchedVideoGrantsCoinsAndAClosedOneOnlyCounts) {
    Build();
    sp->SetTotalCoins(100);
    WaitForVideo();
    ui->OpenCoins();

    ASSERT_TRUE(Press("WatchVideoButton"));
    EXPECT_EQ(sp->VideosShowedToday(), 1) << "counted when asked for";
    EXPECT_FALSE(ui->_watchVideoButton->interactable());
    // An early close gives no reward and no tracking event, though the day's count has already
    // gone up.
    EndVideo(false);
    EXPECT_EQ(sp->TotalCoins(), 100);
    EXPECT_TRUE(tracked.empty());
    EXPECT_FALSE(ui->_watchVideoButton->interactable()) << "no answer came: it waits for the window to open again";
    // The button stays off until the window is opened again, and a new video has to load before
    // that.
    ui->CloseCoins();
    WaitForVideo();
    ui->OpenCoins();
    ASSERT_TRUE(Press("WatchVideoButton"));
    EXPECT_EQ(sp->VideosShowedToday(), 2);
    EndVideo(true);
    // The 100 from the start plus the default reward of 50; nothing came from the closed video.
    EXPECT_EQ(sp->TotalCoins(), 150);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", 0), 150) << "saved at once";
    EXPECT_EQ(tracked, std::vector<std::string>{"VideoViewed"});
    // Long enough for a grant's one-second hold and the second of counting after it.
    Seconds(2.1f);
    EXPECT_EQ(Counter(), 150);
    EXPECT_EQ(Text(ui->_coinsNumberBtnCopy), "150") << "the window's copy counts too";
}

TEST_F(EconomyTest, TenCoinsFlyToTheCounterOneTenthApartAndPopItsIcon) {
    Build();
    engine::GameObject* icon = ui->allCoinsImg.Get();
    ASSERT_NE(icon, nullptr);
    std::vector<engine::GameObject*> coins;
    // Sounds from before the flight are left out by counting from here.
    const double start = e.time.unscaledTime;
    ui->MakeFlyingCoins({540, 900});
    for (const auto& o : e.objects())
        if (o->name() == "FlyingCoin" && !o->isDestroyed()) coins.push_back(o.get());
    ASSERT_EQ(coins.size(), 10u);
    // 59 frames, just short of the first landing. The next step adds two and passes it.
    Seconds(0.98f);
    EXPECT_EQ(SoundsOf("PlayCoinSound", start), 0);
    Seconds(0.04f); // the first lands after its one-second flight
    EXPECT_EQ(SoundsOf("PlayCoinSound", start), 1);
    EXPECT_NEAR(icon->localScale().x, StartUIController::kArrivalPopScale, 0.03f);
    // The next one is still on its way, close to the icon (which the menu has slid in since).
    const engine::Vec2 target = StartUIController::CanvasPosition(*icon);
    const engine::Vec2 p = StartUIController::CanvasPosition(*coins[1]);
    EXPECT_LT(std::hypot(p.x - target.x, p.y - target.y), 250);
    // 115 frames in all, or 1.92 s: the tenth coin leaves 0.9 s after the first and lands at 1.9
    // s.
    Seconds(0.9f);
    EXPECT_EQ(SoundsOf("PlayCoinSound", start), 10);
    // By now the last pop has died away and the icon is back at its normal size.
    Seconds(0.25f);
    EXPECT_FLOAT_EQ(icon->localScale().x, 1);
    for (const auto& o : e.objects()) EXPECT_TRUE(o->name() != "FlyingCoin" || o->isDestroyed());
}

TEST_F(EconomyTest, AWonCharacterRisesShrinksAndLandsOnTheSkinButton) {
    Build();
    engine::GameObject* button = ui->skinBtnTr.Get();
    // Row 4 of the character table, whose picture is checked below.
    ui->MakeFlyingChar({540, 1000}, 4);
    engine::GameObject* pic = e.Find("FlyingChar");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetComponent<engine::ui::Image>()->overrideSprite, "char_Rex");
    Seconds(0.5f);
    EXPECT_NEAR(StartUIController::CanvasPosition(*pic).y, 1200, 2) << "risen 200";
    // 85 frames after the start, about 1.42 s, when the shrinking is all but done; six more frames
    // take it past the landing.
    Seconds(0.92f);
    EXPECT_NEAR(pic->localScale().x, StartUIController::kCharShrinkScale, 0.02f);
    Seconds(0.1f);
    EXPECT_EQ(e.Find("FlyingChar"), nullptr);
    EXPECT_GT(button->localScale().x, 1.0f) << "the button pops";
    EXPECT_EQ(SoundsOf("PlayBounceSound"), 1);
}

// ---- the skin badge -----------------------------------------------------------------------------

TEST_F(EconomyTest, TheBadgeFollowsItsTable) {
    Build();
    struct Case {
        bool m, k;
        int coins;
        bool badge;
        bool showingBefore, showingAfter;
    };
    // Bolt, the cheapest closed ForCoins character, costs the low price (100).
    const Case cases[] = {
        {true, true, 0, true, true, true},   // a chest character: shown, the coins flag kept
        {true, false, 0, true, true, false}, // shown; the coins flag follows A
        {true, false, 100, true, false, true},
        {false, true, 1000, false, false, false}, // the coins badge has had its showing
        {false, false, 99, false, true, false},
        {false, false, 100, true, false, true},
    };
    // m and k are the two stored flags and coins is the balance; UpdateSkinsNotif derives the
    // badge from them. With k set the coins flag stays as it was. With k clear it becomes true
    // from 100 coins on, and those rows start from the opposite value, so a flag left untouched
    // would fail.
    for (const Case& c : cases) {
        sp->SetMustShowKlichnikForChar(c.m);
        sp->SetKlichnikShowedForCoins(c.k);
        sp->SetTotalCoins(c.coins);
        ui->_showingKlichnikForCoins = c.showingBefore;
        ui->UpdateSkinsNotif();
        EXPECT_EQ(ui->skinNotifNode->activeSelf(), c.badge) << c.m << c.k << " " << c.coins;
        EXPECT_EQ(ui->_showingKlichnikForCoins, c.showingAfter) << c.m << c.k << " " << c.coins;
    }
}

TEST_F(EconomyTest, OnlyClosedBuyableCharactersFromTheSecondRowOnCanBeBought) {
    Build();
    // Row 0 closed, cheap and for coins never counts; nor do characters won elsewhere.
    sp->chars[0].openedFromStart = false;
    // Without a stored key and with openedFromStart off, the row counts as closed.
    e.prefs().DeleteKey(sp->chars[0].name);
    // With every coin character from row 1 on opened, even a million coins finds nothing to buy,
    // although row 0 is closed.
    for (size_t i = 1; i < sp->chars.size(); ++i)
        if (sp->chars[i].howToGet == HowToGet::ForCoins) sp->OpenChar(sp->chars[i].name);
    EXPECT_FALSE(ui->CanBuyCharsForCoins(1000000));
    struct Case {
        const char* name;
        int coins;
        bool can;
    };
    // Each price is tried one coin short and exactly met.
    const Case cases[] = {{"Bolt", 99, false}, {"Bolt", 100, true}, {"Pip", 499, false}, {"Pip", 500, true}};
    for (const Case& c : cases) {
        // Opens them all again and then closes the one under test, so an earlier case cannot
        // supply the answer.
        for (size_t i = 1; i < sp->chars.size(); ++i)
            if (sp->chars[i].howToGet == HowToGet::ForCoins) sp->OpenChar(sp->chars[i].name);
        e.prefs().DeleteKey(c.name);
        EXPECT_EQ(ui->CanBuyCharsForCoins(c.coins), c.can) << c.name << " " << c.coins;
    }
    // The last case left Pip closed, and its price comes from this tier: 50 coins now suffice
    // where 500 were needed.
    e.remote().Set("HighPriceTier", 50);
    EXPECT_TRUE(ui->CanBuyCharsForCoins(50)) << "prices come from the settings";
}

// ---- the allowance ------------------------------------------------------------------------------

TEST_F(EconomyTest, TheAllowancePaysWholePeriodsAtMostSeven) {
    struct Case {
        const char* label;
        std::int64_t elapsed;
        int periods;
    };
    const Case cases[] = {
        {"within the first day", 86399, 0},
        {"three days and five hours", 3 * 86400 + 5 * 3600, 3},
        {"a clock set years ahead", 4000LL * 86400, 7},
    };
    Build();
    int flights = 0;
    ui->onFly.Subscribe([&](const std::string& what, engine::Vec2) { flights += what == "coins"; });
    for (const Case& c : cases) {
        sp->SetTotalCoins(10);
        clock->ResetTimeStampForKey(Constants::kTMCheckSubcriptionLastTimeKey, 0);
        now += c.elapsed;
        ui->_toastText->gameObject().SetActive(false);
        flights = 0;
        ui->CheckCoinAllowance();
        EXPECT_EQ(sp->TotalCoins(), 10 + 500 * c.periods) << c.label;
        // A payment is said on screen and its coins fly to the counter; no payment, nothing.
        EXPECT_EQ(ui->_toastText->gameObject().activeSelf(), c.periods > 0) << c.label;
        if (c.periods > 0) {
            EXPECT_EQ(ui->_toastText->text, StartUIController::AllowanceMessage(500 * c.periods)) << c.label;
        }
        EXPECT_EQ(flights, c.periods > 0 ? 1 : 0) << c.label;
        EXPECT_EQ(OnDisk().GetInt("TotalScore", 0), 10 + 500 * c.periods) << c.label << ": saved";
        if (c.periods > 0) {
            EXPECT_EQ(clock->ElapsedTimeForKey(Constants::kTMCheckSubcriptionLastTimeKey), 0)
                << c.label << ": counts afresh";
        }
        now = kNow;
    }
}

TEST_F(EconomyTest, TheAllowanceWaitsForTheClockAndIsExaminedOncePerLaunch) {
    // A stamp two days old, written by an earlier launch.
    e.prefs().SetInt(QB::TimeManager::GetKeyForDeviceTimeStamp(Constants::kTMCheckSubcriptionLastTimeKey),
                     static_cast<int>(kNow - 2 * 86400));
    Build(/*clockReady=*/false);
    Frames(2, kDt);
    EXPECT_EQ(sp->TotalCoins(), 0) << "no trusted time yet";
    clock->Initialize(); // network time arrives a few frames late
    // Two whole days at 500, paid while Initialize runs: no frame passes in between.
    EXPECT_EQ(sp->TotalCoins(), 1000);
    now += 3 * 86400;
    // Three more days have gone by, so a second examination would add another 1500.
    QB::TimeManager::OnTimeManagerUpdated().Raise(*clock); // another update of the clock
    EXPECT_EQ(sp->TotalCoins(), 1000) << "once per launch";
}

// Stamps a wrong clock left decades ahead lock nothing: each is set to now when read, so the gift
// and the allowance wait one whole interval from now, and pay no sooner.
TEST_F(EconomyTest, StampsLeftFarAheadByAWrongClockWaitOneIntervalFromNow) {
    const std::string far = std::to_string(kNow + 30LL * 365 * 86400);
    Build(/*clockReady=*/false);
    e.prefs().SetString(QB::TimeManager::GetKeyForDeviceTimeStamp(Constants::kTMLocalFreeGiftKey), far);
    e.prefs().SetString(QB::TimeManager::GetKeyForDeviceTimeStamp(Constants::kTMCheckSubcriptionLastTimeKey), far);
    sp->SetTotalCoins(10);
    clock->Initialize(); // the trusted clock becomes ready and the timers are read
    Frames(1, kDt);
    EXPECT_FALSE(ui->_giftReady);
    EXPECT_EQ(Text(ui->_giftButtonTimeText), "04:00:00") << "a whole interval from now";
    EXPECT_EQ(sp->TotalCoins(), 10) << "no allowance paid early";
    EXPECT_EQ(clock->ElapsedTimeForKey(Constants::kTMCheckSubcriptionLastTimeKey), 0);
    EXPECT_TRUE(Logged("set to now"));
    now += 86400 + 5;
    ui->CheckFreeGift();
    EXPECT_TRUE(ui->_giftReady) << "ready once its interval is over";
    EXPECT_EQ(clock->ElapsedTimeForKey(Constants::kTMCheckSubcriptionLastTimeKey), 86405)
        << "the allowance counts its day from now";
}

// ---- the free gift ------------------------------------------------------------------------------

TEST(GiftCountdown, TextAndRounding) {
    // Negative times read as zero, and hours run past 99 instead of turning into days.
    const std::pair<int, const char*> texts[] = {{14400, "04:00:00"}, {0, "00:00:00"},      {-5, "00:00:00"},
                                                 {61, "00:01:01"},    {359999, "99:59:59"}, {360000, "100:00:00"}};
    for (const auto& [t, text] : texts) EXPECT_EQ(StartUIController::CountdownText(t), text) << t;
    // t + 0.5 to the nearest whole second, halves to the even one.
    const std::pair<float, int> rounds[] = {{14400, 14400}, {14399.6f, 14400}, {14399.4f, 14400}, {0.4f, 1},
                                            {2.0f, 2},      {3.0f, 4},         {0.0f, 0}};
    // 2.0 becomes 2.5 and goes to 2, while 3.0 becomes 3.5 and goes to 4; 14399.4 becomes 14399.9
    // and gives 14400.
    for (const auto& [t, n] : rounds) EXPECT_EQ(StartUIController::CountdownSeconds(t), n) << t;
}

TEST_F(EconomyTest, TheGiftIsReadyAtFirstAndCountsDownAfterAClaim) {
    Build();
    EXPECT_TRUE(ui->_giftReady) << "no stamp yet: ready as soon as the clock is";
    EXPECT_TRUE(Shown("GiftButtonReadyNode"));
    EXPECT_FALSE(Shown("GiftButtonWaitNode"));
    ui->GiftClaimed(true);
    Frames(1, kDt);
    EXPECT_TRUE(Shown("GiftButtonWaitNode"));
    // One frame has already been taken off, but 14399.98 still rounds up to the full four hours.
    EXPECT_EQ(Text(ui->_giftButtonTimeText), "04:00:00");
    Seconds(2);
    EXPECT_EQ(Text(ui->_giftButtonTimeText), "03:59:58");
    // White again: the blinking of the ready button must not leave its colour behind.
    EXPECT_EQ(ui->_giftButtonBgImage->color, (engine::Color{1, 1, 1, 1}));
    // A restart two hours later picks the countdown up from the stamp.
    now += 7200;
    // Works from the stamp, not from the frames played: 14400 - 7200 leaves exactly two hours.
    ui->CheckFreeGift();
    Frames(1, kDt);
    EXPECT_EQ(Text(ui->_giftButtonTimeText), "02:00:00");
    // Brings the end within reach; 36 frames then carry the countdown past zero.
    ui->_timeToGift = 0.5f;
    Seconds(0.6f);
    EXPECT_TRUE(ui->_giftReady);
    EXPECT_TRUE(Shown("GiftButtonReadyNode"));
}

TEST_F(EconomyTest, TheReadyButtonBlinksOnceASecondHoweverOftenItIsRefreshed) {
    Build();
    ASSERT_TRUE(ui->_giftReady);
    Seconds(1.5f);
    // Neither refresh may restart the blink or start a second one beside it; two at once would
    // change the colour less than a second apart.
    ui->UpdateGift(); // a refresh half-way through a colour
    ui->CheckFreeGift();
    std::vector<double> changes;
    engine::Color last = ui->_giftButtonBgImage->color;
    // Five seconds of frames. The spacing below may be off by 0.03 s, a little under two frames.
    for (int i = 0; i < 300; ++i) {
        Frames(1, kDt);
        const engine::Color c = ui->_giftButtonBgImage->color;
        if (!(c == last)) changes.push_back(e.time.unscaledTime);
        last = c;
    }
    ASSERT_GE(changes.size(), 3u);
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 1.0, 0.03) << i;
}

TEST_F(EconomyTest, PausingSchedulesTheTwoChestRemindersOnlyWhileTheGiftWaits) {
    Build();
    std::vector<std::int64_t> chestDelays;
    // Other reminders are scheduled on a pause as well, so only those with a chest phrase are
    // kept.
    APLNotifications::OnNotify().Subscribe([&](const std::string& op, const std::string& text, std::int64_t seconds) {
        for (const char* phrase : Constants::kChestPhrases)
            if (op == "schedule" && text == phrase) chestDelays.push_back(seconds);
    });
    e.SendApplicationPause(true);
    EXPECT_TRUE(chestDelays.empty()) << "the gift is ready: no chest reminder";
    e.SendApplicationPause(false);
    ui->GiftClaimed(true);
    ui->_timeToGift = 600;
    Frames(1, kDt);
    e.SendApplicationPause(true);
    // The first comes when the gift is ready, in 600 seconds, and the second four hours after it.
    EXPECT_EQ(chestDelays, (std::vector<std::int64_t>{600, 600 + 14400}));
}

// A window opening is away and back before the clock has said how long the gift has to go: a
// pause then has no countdown to remind of (it once scheduled reminders at -1 s and 14399 s).
TEST_F(EconomyTest, APauseBeforeTheCountdownIsKnownSchedulesNoChestReminder) {
    Build();
    int scheduled = 0;
    APLNotifications::OnNotify().Subscribe([&](const std::string& op, const std::string& text, std::int64_t) {
        for (const char* phrase : Constants::kChestPhrases)
            if (op == "schedule" && text == phrase) ++scheduled;
    });
    ui->_giftReady = false;
    ui->_timeToGiftInt = -1; // as the start screen is until the gift's state is known
    e.SendApplicationPause(true);
    EXPECT_EQ(scheduled, 0);
}

TEST_F(EconomyTest, TheFirstClaimRegistersTheRemindersOnce) {
    Build();
    ASSERT_FALSE(sp->NotificationsAsked());
    ui->GiftClaimed(true);
    EXPECT_TRUE(sp->NotificationsAsked());
    EXPECT_TRUE(APLNotifications::Schedule().HasChannel(APLNotifications::kChannelId));
}

// ---- the chest popup ----------------------------------------------------------------------------

TEST_F(EconomyTest, EachPopupStateShowsExactlyItsParts) {
    Build();
    const std::vector<std::string> parts = {"ChestCloseButton", "VideoIcon",   "ContinueButton", "ClaimButton",
                                            "PanelSmall",       "PanelBig",    "ChestImage",     "CoinsBlock",
                                            "CharIconImage",    "TimerObject", "NoVideoButton"};
    struct Case {
        const char* label;
        std::function<void()> enter;
        std::set<std::string> shown;
        float continueY;
    };
    const std::vector<Case> cases = {
        {"gift available",
         [&] { chest->SwitchToGiftAvailable(); },
         {"ChestCloseButton", "ChestImage", "ContinueButton", "PanelSmall"},
         -408},
        {"timer, no video",
         [&] { chest->SwitchToGiftOnTimerAndOnlyVideo(100); },
         {"ChestCloseButton", "ChestImage", "NoVideoButton", "VideoIcon", "TimerObject", "PanelBig"},
         -454},
        {"end of game, its first two seconds",
         [&] { chest->SwitchToContinueAfterGame(); },
         {"ChestImage", "ContinueButton", "PanelSmall", "VideoIcon"},
         -408},
        {"show gift, coins",
         [&] {
             e.remote().Set("GiftValues", "[25, 25]");
             chest->SwitchToShowGift();
         },
         {"ClaimButton", "PanelBig", "CoinsBlock"},
         -408},
    };
    const engine::ui::Image* dimmer = chest->_bgCloseButton->gameObject().GetComponent<engine::ui::Image>();
    ASSERT_NE(dimmer, nullptr);
    for (const Case& c : cases) {
        ui->ShowChest();
        c.enter();
        // Whether or not the background may close the popup yet, it dims the screen behind as much.
        EXPECT_FLOAT_EQ(dimmer->DrawnColor().a, content::uicolor::kDimmer.a) << c.label;
        for (const auto& p : parts) {
            // The video icon sits on the continue button: shown means switched on.
            const bool on = p == "VideoIcon" ? chest->_videoIcon->activeSelf() : Shown(p);
            EXPECT_EQ(on, c.shown.count(p) > 0) << c.label << ": " << p;
        }
        EXPECT_FLOAT_EQ(
            chest->_continueButton->gameObject().GetComponent<engine::ui::RectTransform>()->anchoredPosition.y,
            c.continueY)
            << c.label;
        // Its label is in the button's middle unless the video icon takes the left of it.
        EXPECT_FLOAT_EQ(chest->_continueLabel->anchoredPosition.x,
                        chest->_videoIcon->activeSelf() ? ChestNodeController::kLabelBesideIcon : 0)
            << c.label;
    }
    WaitForVideo();
    chest->SwitchToGiftOnTimerAndOnlyVideo(100);
    EXPECT_TRUE(Shown("ContinueButton")) << "with a video to offer";
    EXPECT_FALSE(Shown("NoVideoButton"));
    EXPECT_EQ(Text(chest->_timerText), "00:01:40");
    sp->SetLastDayVideoShowed(day);
    sp->SetVideosShowedToday(30000);
    chest->SwitchToGiftOnTimerAndOnlyVideo(100);
    EXPECT_FALSE(Shown("ContinueButton")) << "today's videos are used up";
    EXPECT_TRUE(Shown("NoVideoButton"));
}

// The logo of the start screen and the result card of the menu go away while a popup stands over
// them (the shorter popups would leave their top edges and words showing above their panels,
// dimmed but readable) and come back when the popup closes. Each popup's dimmer and panel are
// still drawn over the menu.
TEST_F(EconomyTest, TheLogoAndTheResultCardArePutAwayWhileAPopupStandsOverThem) {
    Build();
    const struct {
        const char* open;
        const char* close;
        const char* panel;
    } popups[] = {
        {"SettingsButton", "SettingsCloseButton", "ui_settings_bg"},
        {"CoinsButton", "CoinsCloseButton", "ui_panel"},
        {"GiftButton", "ChestCloseButton", "ui_panel"},
    };
    struct Drawn {
        long behind, dimmer, panel;
    };
    auto drawn = [&](const char* behindSprite, const char* panelSprite) {
        std::vector<engine::UiDrawItem> items;
        engine::ui::CollectUi(e, e.input.screenSize, items);
        auto first = [&](auto&& match) {
            for (size_t i = 0; i < items.size(); ++i)
                if (match(items[i])) return static_cast<long>(i);
            return -1L;
        };
        return Drawn{first([&](const engine::UiDrawItem& it) { return it.sprite == behindSprite; }),
                     first([](const engine::UiDrawItem& it) {
                         return it.sprite.empty() && std::fabs(it.color.a - content::uicolor::kDimmer.a) < 1e-3f &&
                                it.size.y >= 1900;
                     }),
                     first([&](const engine::UiDrawItem& it) { return it.sprite == panelSprite; })};
    };
    auto eachPopup = [&](const char* behind, const char* what) {
        for (const auto& p : popups) {
            ASSERT_GE(drawn(behind, p.panel).behind, 0) << p.open << ": the " << what << " shows on the menu";
            ASSERT_TRUE(Press(p.open)) << p.open;
            for (int frame = 0; frame < 30; ++frame) {
                Frames(1, kDt);
                const Drawn d = drawn(behind, p.panel);
                ASSERT_LT(d.behind, 0) << p.open << ": the " << what << " is drawn under the popup in frame " << frame;
                ASSERT_GE(d.dimmer, 0) << p.open << ": the dimmer";
                ASSERT_GT(d.panel, d.dimmer) << p.open << ": the panel over the dimmer";
            }
            ASSERT_TRUE(Press(p.close)) << p.close;
            Seconds(0.5f);
            const Drawn d = drawn(behind, p.panel);
            EXPECT_GE(d.behind, 0) << p.close << ": the " << what << " is back";
            EXPECT_LT(d.dimmer, 0) << p.close << ": nothing dims it";
        }
    };
    Seconds(1.0f);
    eachPopup("logo", "logo");
    ui->HideUI(); // a run starts and ends: the menu comes back with the card, without the logo
    ui->ShowEndGameNode(false);
    ui->ShowUI();
    Seconds(1.5f);
    eachPopup("ui_panel_wide", "result card");
    // A card that comes up while a popup is already open (a run that ends with the coins window
    // open over its revive offer) is not drawn until the popup closes; one put away under a popup
    // when the menu goes (a run starts) does not come back when the popup closes.
    ASSERT_TRUE(Press("CoinsButton"));
    Seconds(0.5f);
    ui->ShowEndGameNode(false);
    Frames(1, kDt);
    EXPECT_LT(drawn("ui_panel_wide", "ui_panel").behind, 0) << "the card shown under the open coins window";
    ASSERT_TRUE(Press("CoinsCloseButton"));
    Seconds(0.5f);
    EXPECT_GE(drawn("ui_panel_wide", "ui_panel").behind, 0) << "the card after the coins window closed";
    ASSERT_TRUE(Press("CoinsButton"));
    Seconds(0.5f);
    ui->HideUI();
    ASSERT_TRUE(Press("CoinsCloseButton"));
    Seconds(0.5f);
    EXPECT_FALSE(ui->_endGameNode->activeSelf()) << "the card put away under a popup came back after the menu was hidden";
}

TEST_F(EconomyTest, PrizeDrawsCoverTheTableAndSkipTheCharacterSlotOnceAllAreOpen) {
    Build();
    ui->ShowChest();
    std::map<int, int> seen;
    constexpr int kDraws = 2200;
    // The draw is random, and 2200 divides by the 11 shares, which makes the expected counts whole
    // numbers.
    for (int i = 0; i < kDraws; ++i) {
        chest->SwitchToShowGift();
        ++seen[chest->_currentGift];
    }
    // 1/11, 2/11, 3/11, 5/11 of 2200: 200, 400, 600, 1000, each within a generous band.
    const std::map<int, int> expected = {{-1, 200}, {75, 400}, {50, 600}, {25, 1000}};
    for (const auto& [prize, n] : expected) EXPECT_NEAR(seen[prize], n, n / 4) << prize;
    // Together with the counts above, this rules out any prize outside the table.
    EXPECT_EQ(seen.size(), 4u);
    // -1 stands for a character. Once none is left to win from a chest, its share drops out and
    // the others divide ten: 25 coins come up 5 times in 10, about 500 of 1000.
    for (int row : sp->GetChestClosedCharIndexes()) sp->OpenChar(sp->chars[static_cast<size_t>(row)].name);
    seen.clear();
    for (int i = 0; i < 1000; ++i) {
        chest->SwitchToShowGift();
        ++seen[chest->_currentGift];
    }
    EXPECT_EQ(seen.count(-1), 0u);
    EXPECT_NEAR(seen[25], 500, 80);
}

// The badge counts the coins the player has: a revive that spends them below the cheapest
// price takes it away at once, and coins that bring them back put it up again.
TEST_F(EconomyTest, TheSkinBadgeFollowsTheBalanceAfterARevivesSpend) {
    Build();
    sp->SetMustShowKlichnikForChar(false);
    sp->SetKlichnikShowedForCoins(false);
    const int revive = sp->Tunables().CoinsForRevive();
    sp->SetTotalCoins(100 + revive - 1); // Bolt, the cheapest, costs 100: affordable until the revive
    ui->UpdateSkinsNotif();
    ASSERT_TRUE(ui->skinNotifNode->activeSelf());
    scene.gm->_revivePopup->SetActive(true);
    Frames(1);
    ASSERT_TRUE(Press("CoinsContinueButton"));
    EXPECT_EQ(sp->TotalCoins(), 99) << "the revive was paid";
    Frames(1);
    EXPECT_FALSE(ui->skinNotifNode->activeSelf()) << "nothing is affordable any more";
    sp->SetTotalCoins(sp->TotalCoins() + 1);
    Frames(1);
    EXPECT_TRUE(ui->skinNotifNode->activeSelf());
}

// The revive's price reads as too dear when the balance is short (the button still opens the
// coins window), and as itself when it is not.
TEST_F(EconomyTest, TheRevivePriceShowsWhetherItIsAffordable) {
    Build();
    auto* revive = scene.gm->_revivePopup->GetComponent<ReviveController>();
    for (const bool rich : {false, true, false}) {
        sp->SetTotalCoins(rich ? sp->Tunables().CoinsForRevive() : sp->Tunables().CoinsForRevive() - 1);
        scene.gm->_revivePopup->SetActive(true);
        Frames(1);
        EXPECT_EQ(revive->_coinsText->color == ReviveController::kPriceTooDear, !rich) << rich;
        EXPECT_TRUE(revive->_coinsContinueButton->interactable()) << "it opens the coins window when short";
        scene.gm->_revivePopup->SetActive(false);
        Frames(1);
    }
}

TEST_F(EconomyTest, ClaimingACharacterOpensItFliesItAndSetsTheBadge) {
    Build();
    // Half the draws give a character, so the loop below ends soon. It relies on a chest character
    // still being closed.
    e.remote().Set("GiftValues", "[-1, 25]");
    ui->GiftButtonPressed();
    do chest->SwitchToShowGift();
    while (chest->_currentGift >= 0);
    const std::string won = sp->chars[static_cast<size_t>(chest->_currentCharGiftIndex)].name;
    EXPECT_EQ(chest->_charIconImage->overrideSprite, "char_" + won);
    ASSERT_TRUE(Press("ClaimButton"));
    EXPECT_TRUE(sp->IfCharOpened(won));
    EXPECT_TRUE(OnDisk().GetBool(won, false)) << "saved at once";
    EXPECT_TRUE(sp->MustShowKlichnikForChar());
    EXPECT_TRUE(ui->skinNotifNode->activeSelf());
    EXPECT_NE(e.Find("FlyingChar"), nullptr);
    EXPECT_FALSE(ui->_giftReady) << "the free gift's timer starts again";
    EXPECT_FALSE(chest->gameObject().activeSelf());
}

TEST_F(EconomyTest, TheFreeGiftsCoinsFlyFromTheGiftButtonAndTheRunEndsFromTheCentre) {
    Build();
    // Both entries are the same, so the prize is known although the draw is random.
    e.remote().Set("GiftValues", "[40, 40]");
    std::vector<engine::Vec2> from;
    ui->onFly.Subscribe([&](const std::string&, engine::Vec2 p) { from.push_back(p); });
    ui->GiftButtonPressed();
    ASSERT_TRUE(Press("ContinueButton"));
    Seconds(1.0f); // the opening
    ASSERT_TRUE(Shown("ClaimButton"));
    ASSERT_TRUE(Press("ClaimButton"));
    EXPECT_EQ(sp->TotalCoins(), 40);
    EXPECT_EQ(OnDisk().GetInt("TotalScore", 0), 40);

    // The end-of-game chest, opened for a watched video, which lets the run end's flag go.
    WaitForVideo();
    // False holds the end of the run back. The watched video sets it to true, but EndGameChestOpen
    // still reports the popup until the claim.
    sp->canContinueShowEndGameScreen = false;
    ui->ShowChestAfterGame();
    ASSERT_TRUE(chest->gameObject().activeSelf());
    ASSERT_TRUE(Press("ContinueButton"));
    EndVideo(true);
    EXPECT_TRUE(sp->canContinueShowEndGameScreen);
    EXPECT_TRUE(ui->EndGameChestOpen()) << "the run end still waits for the popup";
    Seconds(1.0f);
    ASSERT_TRUE(Press("ClaimButton"));
    ASSERT_EQ(from.size(), 2u);
    const engine::Vec2 gift = StartUIController::CanvasPosition(*ui->_giftButtonReadyNode);
    const engine::Vec2 centre = StartUIController::CanvasPosition(*ui->_screenCenter);
    // Flights are recorded in the order of the claims: first the free gift, then the chest at the
    // end of the game.
    EXPECT_EQ(from[0], gift);
    EXPECT_EQ(from[1], centre);
    EXPECT_FALSE(ui->EndGameChestOpen());
    // The free gift needed no video and left the count alone.
    EXPECT_EQ(sp->VideosShowedToday(), 1) << "the chest counts a watched video";
}

TEST_F(EconomyTest, APrizeDrawnForAVideoIsOnTheDiskUntilItIsClaimed) {
    // A game killed between the video and the claim finds it there at its next start.
    Build();
    e.remote().Set("GiftValues", "[30, 30]");
    ui->GiftButtonPressed(); // the free gift: left unclaimed it stays ready, so nothing is kept
    ASSERT_TRUE(Press("ContinueButton"));
    Seconds(1.0f);
    ASSERT_EQ(chest->state(), ChestNodeController::State::ShowGift);
    EXPECT_FALSE(OnDisk().HasKey("UnclaimedPrizeCoins"));
    ASSERT_TRUE(Press("ClaimButton"));

    // One round wins coins and the other a character, since the two are kept under different keys.
    struct Round {
        const char* gifts;
        bool character;
    };
    for (const Round& r : {Round{"[30, 30]", false}, Round{"[-1, 25]", true}}) {
        SCOPED_TRACE(r.gifts);
        e.remote().Set("GiftValues", r.gifts);
        WaitForVideo();
        ui->ShowChestAfterGame();
        ASSERT_TRUE(Press("ContinueButton"));
        EndVideo(true);
        Seconds(1.0f);
        ASSERT_EQ(chest->state(), ChestNodeController::State::ShowGift);
        while (r.character && chest->_currentGift >= 0) chest->SwitchToShowGift(); // drawn again until a character
        // Read before the claim: this is what a restarted game would find.
        const engine::PrefsStore kept = OnDisk();
        const std::string won =
            r.character ? sp->chars[static_cast<size_t>(chest->_currentCharGiftIndex)].name : std::string();
        // A prize fills one key and leaves the other at its default: 30 and an empty name for
        // coins, 0 and the name for a character.
        EXPECT_EQ(kept.GetInt("UnclaimedPrizeCoins", 0), r.character ? 0 : 30);
        EXPECT_EQ(kept.GetString("UnclaimedPrizeChar", ""), won);
        ASSERT_TRUE(Press("ClaimButton"));
        const engine::PrefsStore claimed = OnDisk();
        // Both keys must be gone, or the next start would hand out the prize again.
        EXPECT_FALSE(claimed.HasKey("UnclaimedPrizeCoins") || claimed.HasKey("UnclaimedPrizeChar"));
        if (r.character) {
            EXPECT_TRUE(claimed.GetBool(won, false));
        }
    }
    // 30 from the free gift and 30 from the first round; the character adds no coins.
    EXPECT_EQ(OnDisk().GetInt("TotalScore", 0), 60);
}

// The game was killed between a chest's video and the claim of its prize: the next start claims
// it as the Claim button would have, once.
TEST_F(EconomyTest, CoinsLeftUnclaimedWhenTheGameClosedAreClaimedAtTheNextStart) {
    // Writes what the interrupted run left behind: a balance of 5 and a prize of 40 not yet
    // claimed.
    beforeFirstFrame = [this] {
        e.prefs().SetInt("TotalScore", 5);
        e.prefs().SetInt("UnclaimedPrizeCoins", 40);
    };
    Build();
    EXPECT_EQ(sp->TotalCoins(), 45);
    // The counter shows 45 after the first frame, without counting up to it.
    EXPECT_EQ(Counter(), 45);
    EXPECT_FALSE(ui->_giftReady) << "a claim starts the free gift's countdown again";
    const engine::PrefsStore disk = OnDisk();
    EXPECT_EQ(disk.GetInt("TotalScore", 0), 45) << "saved at once";
    EXPECT_FALSE(disk.HasKey("UnclaimedPrizeCoins")) << "given only once";
}

TEST_F(EconomyTest, ACharacterLeftUnclaimedWhenTheGameClosedIsOpenedAtTheNextStart) {
    std::string won;
    // Build calls this before it returns, so the reference to won stays valid. The loop settles on
    // the last closed chest character in the table.
    beforeFirstFrame = [this, &won] {
        for (const CharInfo& c : sp->chars)
            if (c.howToGet == HowToGet::FromChest && !sp->IfCharOpened(c.name)) won = c.name;
        e.prefs().SetString("UnclaimedPrizeChar", won);
    };
    Build();
    // Guards the test itself: with no such character in the table, the checks below would prove
    // nothing.
    ASSERT_FALSE(won.empty());
    EXPECT_TRUE(sp->IfCharOpened(won));
    EXPECT_TRUE(sp->MustShowKlichnikForChar());
    EXPECT_TRUE(ui->skinNotifNode->activeSelf());
    const engine::PrefsStore disk = OnDisk();
    EXPECT_TRUE(disk.GetBool(won, false));
    EXPECT_FALSE(disk.HasKey("UnclaimedPrizeChar"));
}

TEST_F(EconomyTest, TheEndOfGameChestIsOfferedOnlyWithAVideoForToday) {
    Build();
    // False means that the end of the run is waiting. When no chest can be offered, the call must
    // set it back to true itself, or the run would stay stuck.
    sp->canContinueShowEndGameScreen = false;
    ui->ShowChestAfterGame();
    EXPECT_TRUE(sp->canContinueShowEndGameScreen) << "no video loaded: no chest";
    EXPECT_FALSE(chest->gameObject().activeSelf());
    WaitForVideo();
    sp->SetLastDayVideoShowed(day);
    sp->SetVideosShowedToday(30000);
    sp->canContinueShowEndGameScreen = false;
    ui->ShowChestAfterGame();
    EXPECT_TRUE(sp->canContinueShowEndGameScreen) << "today's videos used up: no chest";
    // Yesterday's 30000 no longer count, and the video loaded earlier is still there, so the chest
    // opens and the flag stays false.
    day = 13; // a new day
    sp->canContinueShowEndGameScreen = false;
    ui->ShowChestAfterGame();
    EXPECT_FALSE(sp->canContinueShowEndGameScreen);
    EXPECT_TRUE(chest->gameObject().activeSelf());
}

TEST_F(EconomyTest, TheEndOfGameChestCannotBeClosedForTwoSeconds) {
    Build();
    WaitForVideo();
    sp->canContinueShowEndGameScreen = false;
    ui->ShowChestAfterGame();
    // 114 frames. The frame for the back key and the 12 after it make 127, or 2.12 s, just past
    // the two seconds.
    Seconds(1.9f);
    EXPECT_FALSE(Press("ChestCloseButton"));
    EXPECT_FALSE(Press("BgCloseButton"));
    e.input.keysDown.push_back("escape");
    Frames(1, kDt);
    EXPECT_TRUE(chest->gameObject().activeSelf()) << "the back key waits for the close button too";
    Seconds(0.2f);
    ASSERT_TRUE(Press("BgCloseButton"));
    EXPECT_FALSE(chest->gameObject().activeSelf());
    // Closing without watching also lets the end of the run go on.
    EXPECT_TRUE(sp->canContinueShowEndGameScreen);
}

TEST_F(EconomyTest, ThePendingCloseOfTheEndOfGameStateDoesNotReachTheNextState) {
    Build();
    e.remote().Set("GiftValues", "[30, 30]");
    WaitForVideo();
    ui->ShowChestAfterGame();
    ASSERT_TRUE(Press("ContinueButton"));
    EndVideo(true);
    Seconds(1.0f); // the prize shows within the two seconds
    ASSERT_EQ(chest->state(), ChestNodeController::State::ShowGift);
    // Passes the moment at which the close button would have appeared in the state that has been
    // left.
    Seconds(2.0f);
    EXPECT_FALSE(chest->closeButtonShown()) << "a shown prize is only claimed";
    EXPECT_FALSE(Press("BgCloseButton"));
    EXPECT_TRUE(Press("ClaimButton"));
}

TEST_F(EconomyTest, EveryChestAfterAWatchedVideoCanBeOpenedAgain) {
    Build();
    e.remote().Set("GiftValues", "[30, 30]");
    for (int round = 0; round < 2; ++round) {
        // The first round used up its video, so the second waits for another to load.
        WaitForVideo();
        ui->ShowChestAfterGame();
        // Starting a video must not leave the button disabled for the next chest.
        ASSERT_TRUE(chest->_continueButton->interactable()) << "round " << round;
        ASSERT_TRUE(Press("ContinueButton")) << "round " << round;
        EndVideo(true);
        Seconds(1.0f);
        ASSERT_TRUE(Press("ClaimButton")) << "round " << round;
    }
    EXPECT_EQ(sp->TotalCoins(), 60);
}

TEST_F(EconomyTest, TheGiftBecomingReadyChangesOnlyTheTimerState) {
    Build();
    e.remote().Set("GiftValues", "[30, 30]");
    // Puts the gift on its timer, so the press that follows opens the popup in the waiting state.
    ui->GiftClaimed(true);
    ui->GiftButtonPressed();
    ASSERT_EQ(chest->state(), ChestNodeController::State::GiftOnTimer);
    ui->GiftReady();
    EXPECT_EQ(chest->state(), ChestNodeController::State::GiftAvailable);
    chest->SwitchToShowGift();
    // The same call now finds a prize on show and must change neither the state nor the prize.
    ui->GiftReady();
    EXPECT_EQ(chest->state(), ChestNodeController::State::ShowGift) << "the drawn prize stays";
    EXPECT_EQ(chest->_currentGift, 30);
}

TEST_F(EconomyTest, ACloseButtonPressDuringTheOpeningDoesNotDrawTwice) {
    Build();
    ui->GiftButtonPressed();
    std::vector<int> draws;
    chest->onChestEvent.Subscribe([&](const ChestNodeController::TraceInfo& i) {
        // Other chest events arrive here too; those that drew a prize are counted.
        if (i.drawn) draws.push_back(i.prize);
    });
    ASSERT_TRUE(Press("ContinueButton"));
    EXPECT_FALSE(Press("ContinueButton")) << "opening already";
    Seconds(1.0f);
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(SoundsOf("PlayChestSound"), 1);
}

// ---- coin amounts -------------------------------------------------------------------------------

TEST(CoinArithmetic, BalancesSaturate) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        // 64-bit inputs let the sum of two full int balances be formed before it is limited to
        // 0..2147483647. A spend larger than the balance gives 0 and not a debt.
        long long balance, amount;
        int expected;
    } cases[] = {{100, 50, 150},
                 {kMax - 5, 1000, kMax},
                 {10, -50, 0},
                 {kMax, kMax, kMax},
                 {0, std::numeric_limits<long long>::min(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(StatePersister::SaturatedCoins(c.balance, c.amount), c.expected) << c.balance << " + " << c.amount;
}

TEST_F(EconomyTest, ANegativeRevivePriceReadsAsNothingAndHugeGrantsKeepTheBalanceValid) {
    Build();
    // Read as it stands, a negative price would turn a revive into a grant of coins.
    e.remote().Set("CoinsForRevive", -1000);
    EXPECT_EQ(sp->Tunables().CoinsForRevive(), 0);
    e.remote().Set("CoinsForVideo", 2000000000);
    sp->SetTotalCoins(std::numeric_limits<int>::max() - 10);
    // The balance is 10 below the int limit and the grant is two billion, so a plain int sum would
    // overflow.
    ui->GetCoinsFromVideo(sp->Tunables().CoinsForVideo());
    EXPECT_EQ(sp->TotalCoins(), std::numeric_limits<int>::max());
}

} // namespace
