/*
 * Plays a finger on buttons and checks how far the button scripts scale or shift the objects given
 * to them. Most tests put a finger down, drag or lift it through the press fixture, where each
 * such call runs a frame, and then let further frames pass until the tweens have settled. Others
 * call the scripts' pointer methods directly, which reaches states a simulated finger does not. A
 * script's fields are filled in before its first frame or before its object is switched on,
 * because that is when it wires itself up.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/UiFixture.h"
#include "ui/BtnScaleScript.h"
#include "ui/ButtonObjectMover.h"
#include "ui/ButtonObjectsMover.h"
#include "ui/ScrollBtnScript.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kEps = 1e-4f;
constexpr Vec2 kOnButton{0, 0};
constexpr Vec2 kOffButton{400, 700};

// A finger that can be held, dragged and lifted over several frames.
class PressFixture : public tltest::UiFixture {
protected:
    void Hold(Vec2 at) {
        // Down marks the start of the press and held its duration, so the frames run afterwards by
        // Run or Drag still belong to the same press.
        e.input.pointerDown = true;
        e.input.pointerHeld = true;
        e.input.pointerPos = View(at);
        Step();
    }
    void Drag(Vec2 to) {
        e.input.pointerPos = View(to);
        Step();
    }
    void Lift() {
        e.input.pointerHeld = false;
        e.input.pointerUp = true;
        Step();
    }
    void Run(float seconds) {
        // The float sum may come out just under the limit and add one frame, so the waits in the
        // tests leave room after a tween's end.
        for (float t = 0; t < seconds; t += 1.0f / 60) Step();
    }
    GameObject* Plain(const char* name, float scale = 1) {
        GameObject* go = e.CreateObject(name);
        go->SetLocalScale({scale, scale, scale});
        return go;
    }
};

class BtnScaleTest : public PressFixture {
protected:
    void SetUp() override {
        button = ButtonAt("Btn", kOnButton, nullptr);
        // Icon rests at 1 and Big at 2, so a shrink relative to each object's own scale can be
        // told from one to a fixed scale.
        icon = Plain("Icon");
        big = Plain("Big", 2);
        pulse = Plain("Glow");
        script = button->gameObject().AddComponent<BtnScaleScript>();
        script->_objectsToScale = {icon, big};
        script->_objectToAnimate = pulse;
    }
    // Sets the pulse and lets Start wire the script.
    void Begin(bool animatePulse) {
        // Has to be set before the step, as the pulse is started in that first frame.
        script->_animatePulse = animatePulse;
        Step();
    }
    engine::ui::Button* button = nullptr;
    GameObject* icon = nullptr;
    GameObject* big = nullptr;
    GameObject* pulse = nullptr;
    BtnScaleScript* script = nullptr;
};

TEST_F(BtnScaleTest, PressShrinksEachObjectFromItsOwnScaleAndReleaseOvershootsBackToIt) {
    Begin(false);
    Hold(kOnButton);
    Run(0.2f);
    EXPECT_NEAR(icon->localScale().x, 0.9f, kEps);
    // The press takes a tenth off the object's own scale: 2 * 0.9 = 1.8, while Icon goes from 1 to
    // 0.9.
    EXPECT_NEAR(big->localScale().x, 1.8f, kEps);
    EXPECT_TRUE(script->_pressed);

    Lift();
    EXPECT_FALSE(script->_pressed);
    float peak = 0;
    // Half a second is sampled frame by frame, because the settled scale alone would not show that
    // it went past 2 on the way.
    for (int i = 0; i < 30; ++i) {
        Step();
        peak = std::max(peak, big->localScale().x);
    }
    EXPECT_GT(peak, 2.02f) << "the elastic return overshoots";
    EXPECT_NEAR(big->localScale().x, 2, kEps);
    EXPECT_NEAR(icon->localScale().x, 1, kEps);
    EXPECT_FALSE(script->pulsing()) << "no pulse without _animatePulse, also after a release";
    EXPECT_EQ(pulse->localScale().x, 1);
}

TEST_F(BtnScaleTest, AQuickTapEndsAtTheDefaultScale) {
    Begin(false);
    Tap(kOnButton);
    // The release comes before the shrink is done, so the return has to aim at the scale recorded
    // at the start and not at the one the press had reached.
    Run(0.6f);
    EXPECT_NEAR(icon->localScale().x, 1, kEps);
    EXPECT_NEAR(big->localScale().x, 2, kEps);
}

TEST_F(BtnScaleTest, PulseThrobsWhileIdleStopsOnPressAndReturnsAfterTheRelease) {
    Begin(true);
    EXPECT_TRUE(script->pulsing());
    // Both start outside the range of the pulse, so the first sample replaces them.
    float lo = 10, hi = 0;
    for (int i = 0; i < 60; ++i) { // the double beat lies in the first 0.7 s of a cycle
        Step();
        lo = std::min(lo, pulse->localScale().x);
        hi = std::max(hi, pulse->localScale().x);
    }
    EXPECT_NEAR(lo, 0.95f, 0.01f);
    EXPECT_NEAR(hi, 1.1f, 0.01f);

    Hold(kOnButton);
    EXPECT_FALSE(script->pulsing());
    EXPECT_EQ(pulse->localScale().x, 1) << "a stopped pulse rests at _normalScale";
    Lift();
    Run(0.3f);
    EXPECT_FALSE(script->pulsing()) << "the pulse waits for the release to finish";
    // Together with the 0.3 s above this passes the end of the release tween, and it is that end
    // which starts the pulse again.
    Run(0.2f);
    EXPECT_TRUE(script->pulsing());
}

struct DisabledPressCase {
    const char* name;
    bool withObjects;       // the list holds objects to release
    bool pulseAfterRelease; // a finished release tween brings the pulse back
};

class BtnScaleDisabledTest : public BtnScaleTest, public ::testing::WithParamInterface<DisabledPressCase> {};

TEST_P(BtnScaleDisabledTest, PressStopsThePulseButShrinksNothingAndTheReleaseStillRestartsIt) {
    // Emptied before Start. With no object to scale there is no release tween, so nothing finishes
    // that could bring the pulse back.
    if (!GetParam().withObjects) script->_objectsToScale.clear();
    Begin(true);
    // Switched off only once the pulse runs, so the press has something to stop.
    button->SetInteractable(false);
    Hold(kOnButton);
    Run(0.2f);
    EXPECT_FALSE(script->pulsing());
    EXPECT_EQ(icon->localScale().x, 1) << "no shrink while not interactable";
    Lift();
    Run(0.5f);
    EXPECT_EQ(script->pulsing(), GetParam().pulseAfterRelease);
}

INSTANTIATE_TEST_SUITE_P(Lists, BtnScaleDisabledTest,
                         ::testing::Values(DisabledPressCase{"WithObjects", true, true},
                                           DisabledPressCase{"EmptyList", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BtnScaleTest, SlidingOffReleasesAndSlidingBackDoesNotPressAgain) {
    Begin(false);
    Hold(kOnButton);
    Run(0.2f);
    Drag(kOffButton);
    EXPECT_FALSE(script->_pressed);
    Drag(kOnButton);
    // The finger is still down here. Had coming back counted as a new press, the objects would
    // settle at 0.9 and 1.8.
    Run(0.6f);
    EXPECT_NEAR(icon->localScale().x, 1, kEps);
    EXPECT_NEAR(big->localScale().x, 2, kEps);
}

TEST_F(BtnScaleTest, ASecondPressDuringTheReturnShrinksFromWhereTheObjectIs) {
    Begin(false);
    Hold(kOnButton);
    Run(0.2f);
    Lift();
    Step();
    const float mid = big->localScale().x;
    // One frame after the lift the scale has left 1.8 but is well short of 2. The two bounds make
    // sure the second press really interrupts a return.
    ASSERT_GT(mid, 1.85f) << "the return is under way";
    ASSERT_LT(mid, 1.95f) << "the return is under way";
    Hold(kOnButton);
    EXPECT_LT(big->localScale().x, mid) << "shrinks from where it is, not from the default";
    EXPECT_GT(big->localScale().x, 1.81f);
    Run(0.6f);
    EXPECT_NEAR(big->localScale().x, 1.8f, kEps) << "the killed return does not finish";
}

TEST_F(BtnScaleTest, DisablingStopsThePulseAndEnablingDoesNotRestartIt) {
    Begin(true);
    for (int i = 0; i < 6; ++i) Step();
    // Six frames are 0.1 s into the beat, where the scale is away from 1, so the reset on
    // disabling can be seen.
    ASSERT_NE(pulse->localScale().x, 1);
    script->SetEnabled(false);
    EXPECT_FALSE(script->pulsing());
    EXPECT_EQ(pulse->localScale(), (Vec3{1, 1, 0}));
    script->SetEnabled(true);
    Run(0.5f);
    EXPECT_FALSE(script->pulsing());
    Tap(kOnButton);
    Run(0.5f);
    EXPECT_TRUE(script->pulsing()) << "a finished release restarts it";
}

TEST_F(BtnScaleTest, BoundEntryPointsKeepThePressAcrossExitAndEnter) {
    Begin(false);
    // Called without a pointer, unlike the sliding test, where leaving the button clears _pressed.
    // Here the flag outlives the exit, and that is why the enter below shrinks the objects again.
    script->OnPointerDown();
    script->OnPointerExit();
    EXPECT_TRUE(script->_pressed) << "exit releases the objects but the finger is still down";
    script->OnPointerEnter();
    Run(0.6f);
    EXPECT_NEAR(big->localScale().x, 1.8f, kEps);
    script->OnPointerUp();
    Run(0.6f);
    EXPECT_NEAR(big->localScale().x, 2, kEps);
}

TEST_F(PressFixture, ScrollButtonPressesToAnAbsoluteScaleAndAlwaysSpringsBackToOne) {
    engine::ui::Button* b = ButtonAt("Btn", kOnButton, nullptr);
    GameObject* item = Plain("Item", 2);
    auto* s = b->gameObject().AddComponent<ScrollBtnScript>();
    s->objectsToScale = {item};
    // This is the pressed scale itself and not a factor: the item goes from 2 to 0.8 rather than
    // to 1.6, and the release brings it to 1, not back to 2.
    s->scaleOffset = 0.8f;
    Step();
    Hold(kOnButton);
    Run(0.2f);
    EXPECT_NEAR(item->localScale().x, 0.8f, kEps);
    Lift();
    Run(0.6f);
    EXPECT_NEAR(item->localScale().x, 1, kEps);

    b->SetInteractable(false);
    Hold(kOnButton);
    Run(0.2f);
    EXPECT_NEAR(item->localScale().x, 1, kEps) << "a disabled button does not press";
}

TEST_F(PressFixture, PivotSwitchShiftsThePictureBySizeTimesPivotChange) {
    engine::ui::RectTransform* label = Element("Label", nullptr, {0, 0}, {200, 100});
    GameObject* go = e.CreateObject("Btn");
    go->SetActive(false);
    auto* mover = go->AddComponent<ButtonObjectMover>();
    mover->objectToMove = &label->gameObject();
    // Raising the pivot from 0.5 to 0.6 of a height of 100, with the anchored position kept,
    // lowers the picture by 0.1 * 100 = 10.
    mover->pressedObjectPivot = {0.5f, 0.6f};
    go->SetActive(true);
    const Vec2 rest = label->WorldRect().Center();

    mover->OnButtonDown();
    const Vec2 pressed = label->WorldRect().Center();
    EXPECT_NEAR(pressed.x, rest.x, kEps);
    EXPECT_NEAR(pressed.y, rest.y - 10, kEps);
    EXPECT_EQ(label->anchoredPosition, (Vec2{0, 0}));
    mover->OnButtonUp();
    EXPECT_EQ(label->pivot, (Vec2{0.5f, 0.5f}));
}

TEST_F(PressFixture, ObjectsMoverAddsTheOffsetPerPressAndReleaseRestoresTheRecordedPlaces) {
    engine::ui::RectTransform* a = Element("A", nullptr, {10, 20}, {50, 50});
    engine::ui::RectTransform* b = Element("B", nullptr, {-30, 0}, {50, 50});
    GameObject* go = e.CreateObject("Btn");
    go->SetActive(false);
    auto* mover = go->AddComponent<ButtonObjectsMover>();
    mover->objectsToMove = {&a->gameObject(), &b->gameObject()};
    mover->offset = {0, -5};
    go->SetActive(true);

    mover->OnButtonDown();
    // The offset adds up, 20 - 5 - 5 = 10, but the recorded place must not be overwritten by the
    // second press, or the exit below would return A to 15 instead of 20.
    mover->OnButtonDown();
    EXPECT_EQ(a->anchoredPosition, (Vec2{10, 10})) << "two presses, twice the offset";
    mover->OnPointerExit();
    EXPECT_EQ(a->anchoredPosition, (Vec2{10, 20}));
    mover->OnPointerEnter();
    EXPECT_EQ(b->anchoredPosition, (Vec2{-30, -5})) << "still held: sliding back on shifts again";

    // B goes while the button is still held, so the release has to pass over the lost entry and
    // still put A back.
    e.Destroy(&b->gameObject());
    Step();
    mover->OnButtonUp();
    EXPECT_EQ(a->anchoredPosition, (Vec2{10, 20}));
    mover->OnPointerEnter();
    EXPECT_EQ(a->anchoredPosition, (Vec2{10, 20})) << "released: entering does nothing";
}

} // namespace
