// Camera effects: the background colour blend and the shake.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/TweenManager.h"
#include "support/GameFixture.h"
#include "ui/CameraColorTo.h"
#include "ui/ShakeCamera.h"
#include "ui/UiTestSupport.h"

using engine::Color;
using engine::Vec3;

namespace {

// The channels are compared within 1e-4 because a blend computes them in floats. The label tells
// the checks apart, since a failure is reported at these shared lines and not at the calling one.
void ExpectColor(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

class CameraColorToTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        cam = tltest::MakeMainCamera(e, 0.5f);
        cam->background = kBlack;
        fader = cam->gameObject().AddComponent<CameraColorTo>();
        Frames(1, kStep); // Start: the camera is known from here on
    }
    // A quarter is exact in binary, so four steps sum to exactly 1 s. A step such as 0.1 could
    // leave a blend just short of its end after the expected number of frames.
    static constexpr float kStep = 0.25f; // seconds a frame; adds up exactly
    static constexpr Color kBlack{0, 0, 0, 1};
    static constexpr Color kWhite{1, 1, 1, 1};
    engine::Camera* cam = nullptr;
    CameraColorTo* fader = nullptr;
};

TEST_F(CameraColorToTest, BlendsLinearlyAndEndsOnTheColourAskedFor) {
    fader->ChangeCameraColorTo(kWhite, 1);
    Frames(2, kStep);
    ExpectColor(cam->background, {0.5f, 0.5f, 0.5f, 1}, "midway");
    Frames(2, kStep);
    ExpectColor(cam->background, kWhite, "at the end");
    EXPECT_FALSE(fader->_changingColor);
}

TEST_F(CameraColorToTest, FollowsGameTime) {
    fader->ChangeCameraColorTo(kWhite, 1);
    // Stopped only after the blend has begun, so the three frames still run but add no game time
    // to it.
    e.time.timeScale = 0;
    Frames(3, kStep);
    ExpectColor(cam->background, kBlack, "while game time stands still");
}

TEST_F(CameraColorToTest, ZeroDurationSetsTheColourAndLeavesARunningBlendGoing) {
    fader->ChangeCameraColorTo(kWhite, 1);
    Frames(1, kStep);
    fader->ChangeCameraColorTo({1, 0, 0, 1}, 0);
    ExpectColor(cam->background, {1, 0, 0, 1}, "at once");
    // The running blend computes its colour from its own start and progress, not from what the
    // camera shows: at 0.5 s of 1 s it writes half grey over the red set in between.
    Frames(1, kStep);
    ExpectColor(cam->background, {0.5f, 0.5f, 0.5f, 1}, "the blend goes on");
    Frames(2, kStep);
    ExpectColor(cam->background, kWhite, "and ends where it was going");
}

TEST(CameraColorToBeforeStartTest, DoesNothingUntilItKnowsItsCamera) {
    engine::Engine e;
    e.log.echoToStderr = false;
    engine::Camera* cam = tltest::MakeMainCamera(e, 0.5f);
    cam->background = {0, 0, 0, 1};
    auto* fader = cam->gameObject().AddComponent<CameraColorTo>();
    fader->ChangeCameraColorTo({1, 1, 1, 1}, 0);
    fader->ChangeCameraColorTo({1, 1, 1, 1}, 1);
    // This first frame runs Start. At 0.5 s it would show a half-done blend if either earlier call
    // had been kept for later.
    e.Step(0.5f);
    ExpectColor(cam->background, {0, 0, 0, 1}, "before Start");
}

class ShakeCameraTest : public tltest::EngineFixture {
protected:
    void SetUp() override {
        cam = tltest::MakeMainCamera(e, 0.5f);
        cam->gameObject().SetPosition(kHome);
        shaker = e.CreateObject("Shaker")->AddComponent<ShakeCamera>();
        Frames(1);
    }
    static constexpr Vec3 kHome{1, 2, -10};
    engine::Camera* cam = nullptr;
    ShakeCamera* shaker = nullptr;
};

TEST_F(ShakeCameraTest, MovesTheCameraAndBringsItBack) {
    shaker->ShakeCameraNow();
    float farthest = 0;
    for (int i = 0; i < 6; ++i) { // 0.1 s of a 0.2 s shake
        Frames(1);
        const Vec3 p = cam->gameObject().position();
        // The largest distance over the frames counts, as a single frame may happen to lie close
        // to home.
        farthest = std::fmax(farthest, std::hypot(p.x - kHome.x, p.y - kHome.y));
        EXPECT_FLOAT_EQ(p.z, kHome.z) << "the shake stays in the view plane";
    }
    EXPECT_GT(farthest, 0.1f);
    // With the six frames above this makes 18, or 0.3 s, well past the end of the shake.
    Frames(12);
    const Vec3 p = cam->gameObject().position();
    EXPECT_NEAR(p.x, kHome.x, 1e-4f);
    EXPECT_NEAR(p.y, kHome.y, 1e-4f);
    EXPECT_EQ(e.tweens().ActiveCount(), 0);
}

TEST_F(ShakeCameraTest, DiesWithTheCamera) {
    shaker->ShakeCameraNow();
    Frames(2);
    // The shaker sits on an object of its own and lives on, so it is the loss of the camera alone
    // that has to end the tween.
    e.Destroy(&cam->gameObject());
    Frames(1);
    EXPECT_EQ(e.tweens().ActiveCount(), 0);
}

} // namespace
