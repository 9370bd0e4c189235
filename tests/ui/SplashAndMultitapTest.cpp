/*
 * Checks the splash that covers the screen while it is closed and the detector that reports three
 * quick taps. The splash tests start a close or an open, let frames pass and read how far closed
 * it is and where it is placed. The tap tests play presses frame by frame and count how often the
 * detector's event fires.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "ui/GlobalSplash.h"
#include "ui/TouchMultitapDetector.h"

namespace {

class SplashTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        engine::GameObject* go = e.CreateObject("GlobalSplash");
        // Kept inactive until its picture is assigned. Switching it on then registers it as the
        // shared splash and parks it open, without a frame having run.
        go->SetActive(false);
        splash = go->AddComponent<GlobalSplash>();
        engine::GameObject* pic = e.CreateObject("Splash", go);
        pic->AddComponent<engine::SpriteRenderer>()->sprite = "splash";
        splash->splash = pic;
        go->SetActive(true);
    }
    GlobalSplash* splash = nullptr;
};

TEST_F(SplashTest, ClosesAndOpensOverTimeAndParksWhenOpen) {
    EXPECT_EQ(GlobalSplash::Instance(), splash);
    EXPECT_TRUE(splash->gameObject().dontDestroyOnLoad());
    EXPECT_EQ(splash->closeValue(), 0);
    EXPECT_EQ(splash->anchoredPosition(), (engine::Vec2{-3000, 0}));
    splash->CloseSplash(0.5f);
    EXPECT_EQ(splash->anchoredPosition(), (engine::Vec2{0, 0})) << "on screen while it closes";
    // Fifteen frames are 0.25 s, half of the close. The wide bounds do not tie the test to a
    // particular easing curve.
    Frames(15, 1.0f / 60);
    EXPECT_GT(splash->closeValue(), 0.2f);
    EXPECT_LT(splash->closeValue(), 1.0f);
    // Opening halfway reverses from where it is; the end of the open parks it off screen.
    const float mid = splash->closeValue();
    splash->OpenSplash(0.5f);
    Frames(1, 1.0f / 60);
    EXPECT_LT(splash->closeValue(), mid);
    EXPECT_EQ(splash->anchoredPosition(), (engine::Vec2{0, 0}));
    // Forty frames are about 0.67 s, past the 0.5 s of the open, and only its end moves the splash
    // away.
    Frames(40, 1.0f / 60);
    EXPECT_EQ(splash->closeValue(), 0);
    EXPECT_EQ(splash->anchoredPosition(), (engine::Vec2{-3000, 0}));
}

TEST_F(SplashTest, JustCloseKillsARunningOpen) {
    splash->OpenSplash(0.5f);
    splash->JustClose();
    // A full second outlasts the open, which would have ended at 0 and off screen had it survived.
    Frames(60, 1.0f / 60);
    EXPECT_EQ(splash->closeValue(), 1);
    EXPECT_EQ(splash->anchoredPosition(), (engine::Vec2{0, 0})) << "the killed open does not park it";
}

TEST_F(SplashTest, ASecondSplashOpensButDoesNotReplaceTheShared) {
    auto* other = e.CreateObject("Other")->AddComponent<GlobalSplash>();
    EXPECT_EQ(GlobalSplash::Instance(), splash);
    EXPECT_FALSE(other->gameObject().dontDestroyOnLoad());
    EXPECT_EQ(other->closeValue(), 0);
}

class MultitapTest : public tltest::EngineFixture {
protected:
    TouchMultitapDetector* Make() {
        auto* d = e.CreateObject("Taps")->AddComponent<TouchMultitapDetector>();
        d->onTrippleTap.Subscribe([this] { ++fired; });
        return d;
    }
    // Frames of 0.1 s; `taps` says in which frames a press begins.
    void Play(const std::vector<bool>& taps) {
        for (bool t : taps) {
            // Written in every frame, also as false, so a press lasts a single frame.
            e.input.pointerDown = t;
            e.Step(0.1f);
        }
    }
    int fired = 0;
};

TEST_F(MultitapTest, CountsThreeQuickTapsOnlyInDevelopmentBuilds) {
    struct Case {
        std::vector<bool> taps;
        int fired;
    };
    const Case cases[] = {
        {{true, true, true}, 1},
        {{true, true, true, true}, 1}, // the fourth starts a new count
        {{true, true, true, true, true, true}, 2},
        {{true, false, false, true, true}, 1},        // 0.3 s apart: still one sequence
        {{true, false, false, false, true, true}, 0}, // 0.4 s apart: separate
    };
    e.development = true;
    for (const auto& c : cases) {
        fired = 0;
        // A fresh detector for each case starts with no taps counted.
        TouchMultitapDetector* d = Make();
        Play(c.taps);
        EXPECT_EQ(fired, c.fired);
        e.Destroy(&d->gameObject());
        // Half a second without a tap is longer than the gap that separates sequences, so nothing
        // carries over into the next case.
        Play({false, false, false, false, false});
    }
    e.development = false;
    fired = 0;
    Make();
    // The same three taps fired once in the first case above, so only the build setting makes the
    // difference.
    Play({true, true, true});
    EXPECT_EQ(fired, 0);
}

} // namespace
