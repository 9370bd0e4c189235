// Fitting the view and the layout to the screen: the camera to the background art, the art to
// the view, and the fixes for screens taller than 1:2 or wider than 2:1.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/CanvasScaler.h"
#include "engine/Renderers.h"
#include "support/GameFixture.h"
#include "ui/CameraResizer.h"
#include "ui/ResizerForCamera.h"
#include "ui/UiTestSupport.h"
#include "ui/iPhoneXAutoMove.h"
#include "ui/iPhoneXAutoScale.h"
#include "ui/iPhoneXUIScaler.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTol = 1e-4f;

// The label names the case or the moment, because a failure is reported at these lines whichever
// test called.
void ExpectNear(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

// ---- CameraResizer ----------------------------------------------------------------------------

struct FitCase {
    const char* name;
    Vec2 spriteSize; // the art at scale 1
    float spriteScale;
    bool showsSprite;
    float aspect;
    // The orthographic size is half the height of the view, and the width is that height times the
    // aspect. Art 10 wide on a 9:16 screen therefore gives 10 / 2 / 0.5625 = 8.89.
    float expectedSize; // orthographic size after Start
};

class CameraResizerTest : public tltest::EngineFixture, public ::testing::WithParamInterface<FitCase> {};

TEST_P(CameraResizerTest, ViewStaysInsideTheReferenceArt) {
    const FitCase& c = GetParam();
    auto* art = e.CreateObject("Background")->AddComponent<engine::SpriteRenderer>();
    art->size = c.spriteSize;
    art->sprite = c.showsSprite ? "background" : "";
    art->gameObject().SetLocalScale({c.spriteScale, c.spriteScale, 1});

    engine::GameObject* camObj = e.CreateObject("Main Camera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->aspect = c.aspect;
    // No case that fits the art ends at this size, so a result of 9.6 means the camera was left
    // alone.
    cam->orthographicSize = 9.6f;
    // The art is assigned before the first frame, in which Start does the fitting.
    camObj->AddComponent<CameraResizer>()->refSizeSprite = art;
    Frames(1);

    EXPECT_NEAR(cam->orthographicSize, c.expectedSize, kTol);
}

// The smaller of the two fits wins. At aspect 0.4 the width would ask for 5 / 0.4 = 12.5, a view
// 25 high over art 20 high, so the height's 10 is used. At 0.5 both give 10. Scale 2 makes the art
// 20 x 40, and the width's 17.78 is below the height's 20. An aspect of 0 has no width fit at all,
// as it would divide by zero.
INSTANTIATE_TEST_SUITE_P(Screens, CameraResizerTest,
                         ::testing::Values(
                             // 10 x 20 art: a screen wider than 1:2 shows the full width and less than the height.
                             FitCase{"WiderScreenFitsTheWidth", {10, 20}, 1, true, 9.0f / 16.0f, 5 / (9.0f / 16.0f)},
                             // A narrower screen would show past the top and bottom: it fits the height instead.
                             FitCase{"NarrowerScreenFitsTheHeight", {10, 20}, 1, true, 0.4f, 10},
                             FitCase{"ExactProportionsFitBoth", {10, 20}, 1, true, 0.5f, 10},
                             FitCase{"ScaleOfTheArtCounts", {10, 20}, 2, true, 9.0f / 16.0f, 10 / (9.0f / 16.0f)},
                             FitCase{"NoSpriteShownLeavesTheCamera", {10, 20}, 1, false, 0.4f, 9.6f},
                             FitCase{"ScreenWithoutWidthLeavesTheCamera", {10, 20}, 1, true, 0, 9.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ResizerForCamera -------------------------------------------------------------------------

struct ResizeCase {
    const char* name;
    ResizerForCamera::ResizeType type;
    Vec2 spriteSize;
    // An axis that is fitted gets view size / art size * 1.1, a tenth more than needed: 5 / 10 *
    // 1.1 = 0.55 across and 10 / 5 * 1.1 = 2.2 upwards. SaveAspect uses the larger factor for
    // both, so the art covers the view without being distorted. An art size of 0 on a fitted axis
    // gives no factor, and the scale stays at 3.
    Vec3 expectedScale;
};

class ResizerForCameraTest : public tltest::EngineFixture, public ::testing::WithParamInterface<ResizeCase> {};

// The view is 5 x 10 (aspect 0.5, orthographic size 5); the art starts at scale 3 so that the
// axes left alone are visible, and its size at scale 1 is the measure.
TEST_P(ResizerForCameraTest, ArtCoversTheViewAlongTheAskedAxes) {
    const ResizeCase& c = GetParam();
    tltest::MakeMainCamera(e, 0.5f, 5);
    engine::GameObject* go = e.CreateObject("Art");
    go->SetLocalScale({3, 3, 3});
    go->AddComponent<engine::SpriteRenderer>()->size = c.spriteSize;
    go->AddComponent<ResizerForCamera>()->resizeType = c.type;
    Frames(1);

    ExpectNear(go->localScale(), c.expectedScale, c.name);
}

using RT = ResizerForCamera::ResizeType;
// 10 x 5 art: twice as wide and half as tall as the view, so fx = 0.5 and fy = 2.
INSTANTIATE_TEST_SUITE_P(
    Types, ResizerForCameraTest,
    ::testing::Values(ResizeCase{"OnlyX", RT::OnlyX, {10, 5}, {0.5f * 1.1f, 3, 3}},
                      ResizeCase{"OnlyY", RT::OnlyY, {10, 5}, {3, 2 * 1.1f, 3}},
                      ResizeCase{"BothXY", RT::BothXY, {10, 5}, {0.5f * 1.1f, 2 * 1.1f, 3}},
                      ResizeCase{"SaveAspectCoversBothAxes", RT::SaveAspect, {10, 5}, {2 * 1.1f, 2 * 1.1f, 3}},
                      ResizeCase{"NoWidthCannotFitTheWidth", RT::OnlyX, {0, 5}, {3, 3, 3}},
                      ResizeCase{"NoHeightStillFitsTheWidthOnly", RT::OnlyX, {10, 0}, {0.5f * 1.1f, 3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

class ResizerForCameraCallTest : public tltest::EngineFixture {};

TEST_F(ResizerForCameraCallTest, WaitsForTheCallWhenNotResizingOnStart) {
    tltest::MakeMainCamera(e, 0.5f, 5);
    engine::GameObject* go = e.CreateObject("Art");
    go->AddComponent<engine::SpriteRenderer>()->size = {10, 5};
    auto* r = go->AddComponent<ResizerForCamera>();
    // Has to be off before the first frame, or Start would already resize the art.
    r->resizeOnStart = false;
    Frames(1);
    ExpectNear(go->localScale(), {1, 1, 1}, "before Resize");
    r->Resize();
    r->Resize(); // measured at scale 1: a second call changes nothing
    // The type is left at its default, which fits the width only: 5 / 10 * 1.1 = 0.55. Measuring
    // the art as already scaled would make the second call give a different result.
    ExpectNear(go->localScale(), {0.55f, 1, 1}, "after Resize");
}

// ---- very tall and very wide screens ------------------------------------------------------------

struct AspectCase {
    const char* name;
    float aspect;
    Vec3 expectedPosition; // of an element at (10, 10) moved by (1, 2) tall, (-3, 0) wide
    // The factor applies to all three axes, so z goes from 1 to 0.5 on a tall screen and to 1.5 on
    // a wide one.
    Vec3 expectedScale;    // of an element at (2, 2, 1) scaled by 0.5 tall, 1.5 wide
    // Ordinary screens get 0.5. The tall and wide values lie 0.127 above and below it.
    float expectedMatch;
};

class iPhoneXFixture : public tltest::EngineFixture {
protected:
    // An element made inactive, set up, then switched on the way a scene shows it.
    engine::GameObject* MakeElement() {
        engine::GameObject* go = e.CreateObject("Element");
        go->SetActive(false);
        go->SetLocalPosition({10, 10, 0});
        go->SetLocalScale({2, 2, 1});
        // The fixture's pointers refer to the element made last, so a test that makes several has
        // to set each one up before making the next.
        move = go->AddComponent<iPhoneXAutoMove>();
        move->_offsetPortrait = {1, 2, 0};
        move->_offsetLandscape = {-3, 0, 0};
        scale = go->AddComponent<iPhoneXAutoScale>();
        scale->_scaleOnPortrait = scale->_scaleOnLandscape = true;
        scale->_portraitScaleFactor = 0.5f;
        scale->_landscapeScaleFactor = 1.5f;
        canvas = go->AddComponent<engine::CanvasScaler>();
        // A value none of the cases expects, so even the ordinary 0.5 shows that the scaler wrote
        // it.
        canvas->matchWidthOrHeight = -1;
        go->AddComponent<iPhoneXUIScaler>();
        return go;
    }
    void Toggle(engine::GameObject* go) {
        // Gives one more enable without running a frame, since the adapting happens in the enable
        // itself.
        go->SetActive(false);
        go->SetActive(true);
    }
    iPhoneXAutoMove* move = nullptr;
    iPhoneXAutoScale* scale = nullptr;
    engine::CanvasScaler* canvas = nullptr;
};

class iPhoneXTest : public iPhoneXFixture {};
class iPhoneXAspectTest : public iPhoneXFixture, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(iPhoneXAspectTest, ElementAdaptsWhenEnabled) {
    const AspectCase& c = GetParam();
    // The camera has to exist before the element is switched on, because the aspect is read at
    // that moment.
    tltest::MakeMainCamera(e, c.aspect);
    engine::GameObject* go = MakeElement();
    go->SetActive(true);

    ExpectNear(go->position(), c.expectedPosition, "position");
    ExpectNear(go->localScale(), c.expectedScale, "scale");
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, c.expectedMatch);
}

// Both limits are strict, so exactly 0.5 and exactly 2 change nothing. At 0.46 the element moves
// to (10 + 1, 10 + 2) and its scale becomes 2 * 0.5 = 1. At 2.2 it moves to 10 - 3 = 7 and the
// scale becomes 2 * 1.5 = 3.
INSTANTIATE_TEST_SUITE_P(Aspects, iPhoneXAspectTest,
                         ::testing::Values(AspectCase{"TallPhone", 0.46f, {11, 12, 0}, {1, 1, 0.5f}, 0.627f},
                                           AspectCase{"ExactlyOneToTwoIsOrdinary", 0.5f, {10, 10, 0}, {2, 2, 1}, 0.5f},
                                           AspectCase{"Square", 1.0f, {10, 10, 0}, {2, 2, 1}, 0.5f},
                                           AspectCase{"ExactlyTwoToOneIsOrdinary", 2.0f, {10, 10, 0}, {2, 2, 1}, 0.5f},
                                           AspectCase{"WidePhone", 2.2f, {7, 10, 0}, {3, 3, 1.5f}, 0.373f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(iPhoneXTest, MovesOnlyOnTheFirstEnableUnlessAskedOtherwise) {
    tltest::MakeMainCamera(e, 0.46f);
    for (const bool firstTimeOnly : {true, false}) {
        engine::GameObject* go = MakeElement();
        // Set while the element is still inactive, as the first enable already counts.
        move->_firstTimeOnly = firstTimeOnly;
        go->SetActive(true);
        Toggle(go);
        Toggle(go);
        // Three enables add the offset once or three times: (10 + 1, 10 + 2) or (10 + 3 * 1, 10 +
        // 3 * 2).
        ExpectNear(go->position(), firstTimeOnly ? Vec3{11, 12, 0} : Vec3{13, 16, 0},
                   firstTimeOnly ? "first time only" : "every time");
    }
}

TEST_F(iPhoneXTest, AnOrdinaryFirstEnableUsesUpTheFirstTime) {
    engine::Camera* cam = tltest::MakeMainCamera(e, 1.0f);
    engine::GameObject* go = MakeElement();
    go->SetActive(true);
    // The screen turns tall only after the first enable. That one moved nothing but still counted,
    // so the second does not move the element either.
    cam->aspect = 0.46f;
    Toggle(go);
    ExpectNear(go->position(), {10, 10, 0}, "after the screen turned tall");
}

TEST_F(iPhoneXTest, MovesAlongItsOwnAxesInWorldUnits) {
    tltest::MakeMainCamera(e, 0.46f);
    engine::GameObject* go = MakeElement();
    go->SetLocalEulerAngles({0, 0, 90}); // its x axis points up, its y axis to the left
    go->SetActive(true);
    // The offset (1, 2) turns with the element: 1 along its x axis goes up and 2 along its y axis
    // goes left, which ends at (8, 11).
    ExpectNear(go->position(), {10 - 2, 10 + 1, 0}, "turned a quarter"); // scale 2 does not stretch it
}

TEST_F(iPhoneXTest, ScaleNeverCompounds) {
    tltest::MakeMainCamera(e, 2.2f);
    engine::GameObject* go = MakeElement();
    go->SetActive(true);
    Toggle(go);
    Toggle(go);
    // Each enable starts from the original scale, 2 * 1.5 = 3. Multiplying the current one would
    // reach 2 * 1.5 * 1.5 * 1.5 = 6.75.
    ExpectNear(go->localScale(), {3, 3, 1.5f}, "after three enables");
}

TEST_F(iPhoneXTest, UsesTheCameraItWasGivenOverTheMainOne) {
    tltest::MakeMainCamera(e, 1.0f);
    auto* other = e.CreateObject("Other Camera")->AddComponent<engine::Camera>();
    other->aspect = 2.2f;
    engine::GameObject* go = MakeElement();
    // The main camera's aspect of 1 would leave the element at 10, so the 7 below can only come
    // from this one.
    move->_mainCamera = other;
    go->SetActive(true);
    ExpectNear(go->position(), {7, 10, 0}, "by the wide camera");
}

// ---- canvas scaling -----------------------------------------------------------------------------

TEST(CanvasScalerTest, ScaleFactorBlendsWidthAndHeightOnALogScale) {
    using engine::CanvasScaler;
    const Vec2 ref{1080, 1920};
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    };
    // The factor is (width ratio)^(1 - match) * (height ratio)^match. Twice the width at match 0.5
    // gives the square root of 2, and twice the width with half the height cancels out to 1. When
    // both ratios are 0.5 the match makes no difference. A screen without width has no logarithm
    // to blend and falls back to 1.
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1}, {{2160, 1920}, 0, 2},
        {{2160, 1920}, 1, 1},    {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{2160, 960}, 0.5f, 1},  {{540, 960}, 0.627f, 0.5f},
        {{0, 1920}, 0.5f, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CanvasScaler::ScaleFactor(c.screen, ref, c.match), c.expected, kTol)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // A reference of zero would be divided by, so this also falls back to 1.
    EXPECT_EQ(CanvasScaler::ScaleFactor({1080, 1920}, {0, 0}, 0.5f), 1) << "no reference";
}

} // namespace
