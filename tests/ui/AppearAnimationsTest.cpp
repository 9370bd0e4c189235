/*
 * Drives the small UI animation, timer and message components on the fixture's engine and checks
 * what shows on their objects: position, scale, angle, colour, sprite, active state and messages
 * received. The usual path is to build an object switched off, set the component's fields, switch
 * it on and then advance the clock with Run or single steps. Many expectations rest on exact frame
 * counts, so a change to kDt or an extra step moves the frames on which they hold.
 * ObjectAppearTest and ImageAnimTest add set-up for the components with more to configure.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Renderers.h"
#include "engine/ui/Image.h"
#include "support/GameFixture.h"
#include "ui/DestroyOverTime.h"
#include "ui/DisableOverTime.h"
#include "ui/ImageAnimScript.h"
#include "ui/MessageReceiver.h"
#include "ui/NodeAutoCloser.h"
#include "ui/NodeScaleOpenScript.h"
#include "ui/NotifAlert.h"
#include "ui/ObjectAppear.h"
#include "ui/OneTimeScaler.h"
#include "ui/RotateInfinit.h"
#include "ui/UIMessageHelper.h"
#include "ui/UiTestSupport.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kDt = 1.0f / 64; // exact in binary, so timed waits land on whole frames
constexpr float kEps = 1e-4f;

class AnimFixture : public tltest::EngineFixture {
protected:
    // Time is rounded to whole frames: 0.5 s is 32 steps, while 0.6 s is 38.4 and runs as 38.
    // Waits that are not multiples of kDt are therefore slightly shorter or longer than written.
    void Run(float seconds) {
        const int n = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < n; ++i) e.Step(kDt);
    }
    // An object built switched off, so that its components wake up configured.
    template <class T>
    T* Build(const char* name, GameObject* parent = nullptr) {
        GameObject* go = e.CreateObject(name, parent);
        go->SetActive(false);
        return go->AddComponent<T>();
    }
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// ---- ObjectAppear ------------------------------------------------------------------------

class ObjectAppearTest : public AnimFixture {
protected:
    // A camera at the origin 10 units tall; the object rests at `rest`.
    ObjectAppear* Make(float aspect, Vec3 rest = {0, -8, 2}) {
        tltest::MakeMainCamera(e, aspect, 5);
        appear = Build<ObjectAppear>("Label");
        go = &appear->gameObject();
        go->SetPosition(rest);
        // The view's middle is (0.5, 0.5), so y is (0.8 - 0.5) * 10 = 3. The landscape point on a
        // view of aspect 2, 20 units wide, has x = (0.25 - 0.5) * 20 = -5.
        appear->normPosInPortrait = {0.5f, 0.8f}; // (0, 3) in the view
        appear->normPosInLanscape = {0.25f, 0.5f};
        done = go->AddComponent<DisableOverTime>(); // any component: enabled on arrival
        // The long time keeps this component from switching the object off during a test. It
        // serves only as a flag, which is why it starts disabled.
        done->DisableTime = 1000;
        done->SetEnabled(false);
        appear->whatToEnable = {done};
        return appear;
    }
    ObjectAppear* appear = nullptr;
    GameObject* go = nullptr;
    DisableOverTime* done = nullptr;
};

struct ViewCase {
    const char* name;
    float aspect;
    Vec3 target; // world units
};

class ObjectAppearViewTest : public ObjectAppearTest, public ::testing::WithParamInterface<ViewCase> {};

// The move is still under way after 16 steps and complete after 35. A square view takes the
// portrait point, and z keeps its resting value of 2 in all three views.
TEST_P(ObjectAppearViewTest, MovesInToTheViewPointOfTheViewShapeAndThenEnablesItsScripts) {
    Make(GetParam().aspect);
    go->SetActive(true);
    appear->AnimateAppearNow();
    Run(0.25f);
    EXPECT_FALSE(done->enabled()) << "nothing is enabled before arrival";
    Run(0.3f);
    ExpectNear(go->position(), GetParam().target);
    EXPECT_TRUE(done->enabled());
}

INSTANTIATE_TEST_SUITE_P(Views, ObjectAppearViewTest,
                         ::testing::Values(ViewCase{"Tall", 0.5f, {0, 3, 2}}, ViewCase{"Square", 1.0f, {0, 3, 2}},
                                           ViewCase{"Wide", 2.0f, {-5, 0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The portrait point has x = 0, so staying at x = 4 proves the lock. Y is at 3 before any step has
// run, which proves the jump.
TEST_F(ObjectAppearTest, LocksKeepAnAxisAndJumpsSetItAtOnceAndStayOnTheWayOut) {
    Make(0.5f, {4, -8, 0});
    appear->lockX = true;
    appear->jumpYBeforeX = true;
    go->SetActive(true);
    appear->AnimateAppearNow();
    ExpectNear(go->position(), {4, 3, 0}); // y jumped, x is locked
    Run(0.6f);
    ExpectNear(go->position(), {4, 3, 0});
    appear->AnimateDisappearNow();
    Run(0.6f);
    // The axis that jumped in stays, the locked one never moved.
    ExpectNear(go->position(), {4, 3, 0});
}

TEST_F(ObjectAppearTest, DisappearDuringTheMoveInSlidesBackFromWhereItIs) {
    Make(0.5f);
    go->SetActive(true);
    appear->AnimateAppearNow();
    Run(0.25f);
    const float midY = go->position().y;
    ASSERT_GT(midY, -8);
    ASSERT_LT(midY, 3);
    appear->AnimateDisappearNow();
    // A single step is enough to show the direction: y must already be falling from midY, neither
    // finishing the move in first nor snapping back to the rest position.
    e.Step(kDt);
    EXPECT_LT(go->position().y, midY);
    EXPECT_GT(go->position().y, -8);
    Run(0.6f);
    ExpectNear(go->position(), {0, -8, 2});
    EXPECT_FALSE(done->enabled()) << "the move in never arrived";
}

// With no earlier appearance no target has been worked out, so the object lands on the zero
// vector, and even z changes from 2 to 0. The scripts are enabled all the same.
TEST_F(ObjectAppearTest, StopBeforeAnyAppearancePlacesAtTheZeroTargetAndEnables) {
    Make(0.5f);
    go->SetActive(true);
    appear->StopAnimatingNow();
    ExpectNear(go->position(), {0, 0, 0});
    EXPECT_TRUE(done->enabled());
}

TEST_F(ObjectAppearTest, StopDuringTheMoveInArrivesAtOnce) {
    Make(0.5f);
    go->SetActive(true);
    appear->AnimateAppearNow();
    Run(0.1f);
    appear->StopAnimatingNow();
    ExpectNear(go->position(), {0, 3, 2});
    Run(0.6f);
    ExpectNear(go->position(), {0, 3, 2}); // the killed move does not carry on
}

// With an inner sprite to hop, arriving and enabling are two separate moments: the message goes
// out on arrival, but the scripts wait until the sprite has landed.
TEST_F(ObjectAppearTest, InnerSpriteHopsAfterArrivalAndTheLandingEnablesTheScripts) {
    Make(0.5f);
    GameObject* inner = e.CreateObject("Inner", go);
    inner->SetLocalPosition({0, 1, 0});
    appear->innerSprite = inner;
    appear->easeBackOutInnerSpr = true;
    auto* heard = go->AddComponent<MessageReceiver>();
    int arrivals = 0;
    // The string must match the name the component sends, letter for letter, odd spelling
    // included.
    heard->On("OnAnimationgComplete", [&arrivals] { ++arrivals; });
    go->SetActive(true);

    appear->AnimateAppearNow();
    Run(0.5f);
    EXPECT_EQ(arrivals, 1) << "the arrival is a message to the object";
    float top = 0;
    for (int i = 0; i < 13; ++i) { // a little over the 0.2 s hop
        // Checked before each step, so the last look comes after 12 steps, or 0.1875 s, still
        // within the hop. The landing may then fall in the 13th step, at about 0.203 s.
        EXPECT_FALSE(done->enabled());
        e.Step(kDt);
        top = std::max(top, inner->localPosition().y);
    }
    // The sprite rests at y = 1 and rises 0.2 above that. The wide tolerance allows for frames
    // that do not fall exactly on the highest point.
    EXPECT_NEAR(top, 1.2f, 0.01f);
    ExpectNear(inner->localPosition(), {0, 1, 0});
    EXPECT_TRUE(done->enabled());

    // A second hop in mid-air starts again from the resting place: no drift.
    appear->StopAnimatingNow();
    // Three steps leave the sprite in mid-air, so the next call interrupts a hop. If the new hop
    // took the current height as its base, the sprite would come to rest above 1.
    Run(0.05f);
    appear->StopAnimatingNow();
    Run(0.3f);
    ExpectNear(inner->localPosition(), {0, 1, 0});
}

// ---- scale, fill and colour effects ----------------------------------------------------

TEST_F(AnimFixture, ScaleOpenPopsFromTheOpenScaleWithAnOvershootEveryShowing) {
    auto* open = Build<NodeScaleOpenScript>("Panel");
    GameObject* go = &open->gameObject();
    // The second showing finds the scale at 1 from the first, so it fails if the open scale is not
    // set again each time.
    for (int showing = 0; showing < 2; ++showing) {
        go->SetActive(true);
        // No step has run yet: the scale is set as part of switching on, so the panel is not seen
        // at full size first.
        ExpectNear(go->localScale(), {0.9f, 0.9f, 0.9f});
        float peak = 0;
        for (int i = 0; i < 16; ++i) {
            e.Step(kDt);
            peak = std::max(peak, go->localScale().x);
        }
        // A peak above 1 followed by exactly 1 after 16 steps, 0.25 s, tells an overshoot from a
        // plain growth to full size.
        EXPECT_GT(peak, 1.0f);
        ExpectNear(go->localScale(), {1, 1, 1});
        go->SetActive(false);
    }
}

// The resting scale is 2 rather than 1 to show that the bump is relative: its top is 2 * 1.1 =
// 2.2.
TEST_F(AnimFixture, OneTimeScalerBumpsAndABumpDuringABumpStillEndsAtTheRestingScale) {
    auto* scaler = Build<OneTimeScaler>("Coin");
    GameObject* go = &scaler->gameObject();
    go->SetLocalScale({2, 2, 2});
    go->SetActive(true);

    scaler->ScaleUpNow();
    Run(0.15f);
    EXPECT_NEAR(go->localScale().x, 2.2f, kEps);
    Run(0.15f);
    EXPECT_NEAR(go->localScale().x, 2, kEps);

    scaler->ScaleUpNow();
    Run(0.2f); // on the way down
    const float mid = go->localScale().x;
    ASSERT_GT(mid, 2.0f);
    ASSERT_LT(mid, 2.2f);
    // This bump starts from a scale between 2 and 2.2. If that value were taken as the resting
    // scale, the coin would end up larger after each interrupted bump, so the final check is for 2
    // again.
    scaler->ScaleUpNow();
    e.Step(kDt);
    EXPECT_GT(go->localScale().x, mid) << "a new bump from where it is";
    Run(0.5f);
    EXPECT_NEAR(go->localScale().x, 2, kEps);
}

TEST_F(AnimFixture, AutoCloserClosesAfterFiveSecondsAndEveryShowingRestartsTheFullCount) {
    auto* closer = Build<NodeAutoCloser>("Node");
    GameObject* node = &closer->gameObject();
    GameObject* ringGo = e.CreateObject("Ring", node);
    auto* ring = ringGo->AddComponent<engine::ui::Image>();
    closer->closer = ring;

    node->SetActive(true);
    Run(4);
    // The ring shows the share of time left: 1 - 4 / 5 = 0.2.
    EXPECT_NEAR(ring->fillAmount, 0.2f, kEps);
    node->SetActive(false);
    node->SetActive(true);
    // The ring is full again before any step runs, so a new showing does not flash the old fill.
    EXPECT_EQ(ring->fillAmount, 1);
    // The first showing had used up 4 s. Had its count carried on, the node would have closed
    // about 1 s into this wait. 4.9 s runs as 314 steps, just over 4.9 s, and the 13 steps after
    // it pass the 5 s mark.
    Run(4.9f);
    EXPECT_TRUE(node->activeSelf()) << "the first count does not close it";
    Run(0.2f);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_EQ(ring->fillAmount, 0);
}

TEST_F(AnimFixture, NotifAlertBlinksRedAndWhiteAndAShowingStartsAgainFromWhite) {
    auto* alert = Build<NotifAlert>("Badge");
    GameObject* go = &alert->gameObject();
    auto* img = go->AddComponent<engine::ui::Image>();
    alert->img = img;
    const Color red{1, 0, 0, 1}, white{1, 1, 1, 1};

    go->SetActive(true);
    Run(1);
    EXPECT_EQ(img->color, red);
    Run(1);
    EXPECT_EQ(img->color, white);
    // Stops partway to red, so the object is hidden with a mixed colour and the return to white
    // below is a real change.
    Run(0.5f);
    EXPECT_NE(img->color, white) << "the next cycle is under way";

    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(img->color, white);
    Run(0.5f);
    // Half a second in, red would mean that the interrupted cycle had been resumed instead of
    // started again.
    EXPECT_NE(img->color, red);
    Run(0.5f);
    EXPECT_EQ(img->color, red) << "a full second to red from the new showing";
    Run(1);
    EXPECT_EQ(img->color, white);
}

// ---- frame animation --------------------------------------------------------------------

class ImageAnimTest : public AnimFixture {
protected:
    ImageAnimScript* Make(ImageAnimScript::Type type, bool random, int frames = 4) {
        anim = Build<ImageAnimScript>("Sparkle");
        anim->type = type;
        anim->randomSpr = random;
        anim->animSpeed = 0.125f; // 8 frames of kDt
        anim->animDelay = 0.5f;   // 32 frames of kDt
        for (int i = 0; i < frames; ++i) anim->animSprites.push_back("f" + std::to_string(i));
        // Both kinds of picture are added whatever the type, so that a test can see that the other
        // one is left untouched.
        spr = anim->gameObject().AddComponent<engine::SpriteRenderer>();
        img = anim->gameObject().AddComponent<engine::ui::Image>();
        return anim;
    }
    // The result refers to the sprite name inside the component, so it follows later changes; a
    // caller that needs the old value has to copy it.
    const std::string& Shown() const { return anim->type == ImageAnimScript::Type::Image ? img->sprite : spr->sprite; }
    // The frames shown over `frames` steps, each with the step it appeared on (0 = at once).
    std::vector<std::pair<int, std::string>> Record(int frames) {
        std::vector<std::pair<int, std::string>> seen;
        std::string last;
        // The pass with i = 0 looks before any step, which catches a frame shown by switching on.
        // The bound is inclusive, so `frames` steps run in all.
        for (int i = 0; i <= frames; ++i) {
            if (i > 0) e.Step(kDt);
            // The assignment inside the call stores the new name for the next comparison and
            // passes it to the pair. As `last` starts empty, an empty sprite at the start is not
            // recorded.
            if (Shown() != last) seen.emplace_back(i, last = Shown());
        }
        return seen;
    }
    ImageAnimScript* anim = nullptr;
    engine::SpriteRenderer* spr = nullptr;
    engine::ui::Image* img = nullptr;
};

class ImageAnimTypeTest : public ImageAnimTest, public ::testing::WithParamInterface<ImageAnimScript::Type> {};

// Frames change every 8 steps, and f0 closes the round on step 24. The rest of 0.5 s is 32 steps,
// so f1 comes back on 24 + 32 = 56 and f2 on 64.
TEST_P(ImageAnimTypeTest, StepsThroughTheFramesThenRestsOnTheFirst) {
    Make(GetParam(), false);
    anim->gameObject().SetActive(true);
    const std::vector<std::pair<int, std::string>> want{{0, "f1"},  {8, "f2"},  {16, "f3"},
                                                        {24, "f0"}, {56, "f1"}, {64, "f2"}};
    EXPECT_EQ(Record(64), want);
    EXPECT_TRUE((GetParam() == ImageAnimScript::Type::Image ? spr->sprite : img->sprite).empty())
        << "only the picture of the chosen type is drawn on";
}

INSTANTIATE_TEST_SUITE_P(Types, ImageAnimTypeTest,
                         ::testing::Values(ImageAnimScript::Type::Sprite, ImageAnimScript::Type::Image),
                         [](const auto& info) {
                             return std::string(info.param == ImageAnimScript::Type::Image ? "Image" : "Sprite");
                         });

// Of six frames, f0 and f5 must not be chosen as a start, and thirty fresh objects must between
// them show each of the other four. Equality of the sets checks both sides.
TEST_F(ImageAnimTest, ARandomStartShowsAFrameBetweenTheSecondAndTheOneBeforeLast) {
    std::set<std::string> firsts;
    for (int i = 0; i < 30; ++i) {
        Make(ImageAnimScript::Type::Sprite, true, 6);
        anim->gameObject().SetActive(true);
        firsts.insert(Shown());
    }
    EXPECT_EQ(firsts, (std::set<std::string>{"f1", "f2", "f3", "f4"}));
}

TEST_F(ImageAnimTest, ALaterShowingContinuesAfterTheFrameLastShownAndWrapsAfterTheLast) {
    struct Case {
        int stepsBeforeHiding; // while showing: 0 f1, 8 f2, 16 f3 (the last)
        const char* hiddenOn;
        const char* firstAfter;
    };
    for (const Case c : {Case{0, "f1", "f2"}, Case{8, "f2", "f3"}, Case{16, "f3", "f0"}}) {
        SCOPED_TRACE(c.hiddenOn);
        Make(ImageAnimScript::Type::Sprite, false);
        GameObject* go = &anim->gameObject();
        go->SetActive(true);
        e.Step(kDt); // Start
        // One step has already run above, so the loop starts at 1 and the total is 8 or 16 for the
        // later cases. For 0 the total is that single step, with f1 still showing.
        for (int i = 1; i < c.stepsBeforeHiding; ++i) e.Step(kDt);
        ASSERT_EQ(Shown(), c.hiddenOn);
        go->SetActive(false);
        go->SetActive(true);
        EXPECT_EQ(Shown(), c.firstAfter);
        // The stored index has to stay inside the list even after the wrap from f3 to f0, since it
        // picks a frame from animSprites.
        EXPECT_LT(anim->spriteIndex, static_cast<int>(anim->animSprites.size()));
        e.Destroy(go);
        e.Step(kDt);
    }
}

// ---- rotation and timers ----------------------------------------------------------------

TEST_F(AnimFixture, EndlessTurnIsClockwiseUnlessAskedOtherwise) {
    for (const bool ccw : {false, true}) {
        SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
        auto* rot = Build<RotateInfinit>("Spinner");
        rot->rotateConterClockwize = ccw;
        rot->degreesSecond = 90;
        rot->gameObject().SetActive(true);
        Run(0.5f);
        // 90 degrees a second for 0.5 s is 45. A positive z is counter-clockwise, and the angle is
        // read as -45, not as 315.
        EXPECT_NEAR(rot->gameObject().localEulerAngles().z, ccw ? 45 : -45, kEps);
    }
}

// A period of 0.25 s is 16 frames, and at 100 degrees a second it covers 25 degrees. The 128 steps
// hold 8 periods and so about 7 turns, which is why 6 to 8 are accepted.
TEST_F(AnimFixture, PlainSwingStartsCounterClockwiseAndTurnsRoundEveryPeriod) {
    auto* rot = Build<RotateInfinit>("Pendulum");
    rot->changeDirectionOverTime = true;
    rot->useSinus = false;
    rot->period = 0.25f;
    rot->degreesSecond = 100;
    rot->gameObject().SetActive(true);
    float lo = 1000, hi = -1000, last = 0, lastStep = 0;
    int turns = 0;
    for (int i = 0; i < 128; ++i) { // 2 s
        e.Step(kDt);
        const float z = rot->gameObject().localEulerAngles().z;
        if (i == 0) {
            EXPECT_GT(z, 0) << "the first frame turns counter-clockwise";
        }
        const float step = z - last;
        // Two steps of opposite sign have a negative product, so this counts the frames on which
        // the direction flips. The first frame has no earlier step to compare with.
        if (i > 0 && step * lastStep < 0) ++turns;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
        last = z;
        lastStep = step;
    }
    EXPECT_GE(lo, -kEps) << "never swings past where it started";
    EXPECT_GT(hi, 25 - kEps);
    // The slack is four frames of turning, 4 * 100 / 64 = 6.25 degrees, so the swing must stay
    // under 31.25.
    EXPECT_LT(hi, 25 + 4 * 100 * kDt) << "a period's worth of turning, give or take the frames at the ends";
    EXPECT_GE(turns, 6);
    EXPECT_LE(turns, 8);
}

TEST_F(AnimFixture, SineSwingTurnsByTheSineOfTheClockEachFrame) {
    auto* rot = Build<RotateInfinit>("Leaf");
    rot->changeDirectionOverTime = true;
    rot->degreesSecond = 10;
    rot->gameObject().SetActive(true);
    Run(1);
    const double t = e.time.time;
    const float before = rot->gameObject().localEulerAngles().z;
    e.Step(kDt);
    // The step is 10 times the sine of the clock, with no factor for frame length: at a clock of 1
    // s it is about 8.4 degrees in one frame. The sine uses t + kDt because the clock moves on
    // before the component turns.
    EXPECT_NEAR(rot->gameObject().localEulerAngles().z - before, 10 * std::sin(t + kDt), 1e-3);
}

TEST_F(AnimFixture, DestroyOverTimeDestroysAfterItsTime) {
    auto* d = Build<DestroyOverTime>("Puff");
    d->time = 0.5f;
    // The Ref turns false once the object is destroyed, so it can still be tested afterwards, when
    // a plain pointer would dangle.
    engine::Ref<GameObject> go(&d->gameObject());
    go->SetActive(true);
    // This is 31 steps; the 32nd, which completes 0.5 s, must be the one that destroys the object.
    Run(0.5f - kDt);
    EXPECT_TRUE(go);
    e.Step(kDt);
    EXPECT_FALSE(go) << "0.5 s of frames since the one that ran Start";
}

// The object stays on for the frames that make up its time and goes off in the next: 0.25 s is 16
// frames on and off in the 17th. With a time of 0 it is on when shown and off after one step. The
// second showing must get the same count again.
TEST_F(AnimFixture, DisableOverTimeSwitchesOffAfterItsTimeCountingFromEachShowing) {
    struct Case {
        float disableTime;
        int framesOn; // frames the object stays on
    };
    for (const Case c : {Case{0, 0}, Case{0.25f, 16}}) {
        SCOPED_TRACE(c.disableTime);
        auto* d = Build<DisableOverTime>("Toast");
        d->DisableTime = c.disableTime;
        GameObject* go = &d->gameObject();
        for (int showing = 0; showing < 2; ++showing) {
            go->SetActive(true);
            for (int i = 0; i < c.framesOn; ++i) e.Step(kDt);
            EXPECT_TRUE(go->activeSelf());
            e.Step(kDt);
            EXPECT_FALSE(go->activeSelf());
        }
    }
}

// ---- messages ---------------------------------------------------------------------------

TEST_F(AnimFixture, MessageHelperSendsOnlyNamedMessagesToSetTargets) {
    GameObject* target = e.CreateObject("Target");
    auto* rx = target->AddComponent<MessageReceiver>();
    std::vector<std::string> heard;
    // The lambda copies the pointer m, which stays valid after the loop because it points to a
    // string literal; `heard` is captured by reference and must outlive the receiver's handlers.
    for (const char* m : {"Opened", "Closed", "Bounce"}) rx->On(m, [&heard, m] { heard.push_back(m); });
    auto* helper = e.CreateObject("Clip")->AddComponent<UIMessageHelper>();
    helper->onAnimationStartedMessage = "Opened";
    helper->onAnimationCompleteMessage = "Closed";
    helper->anotherMessages = {"Bounce", ""};

    helper->OnAnimationStarted(); // no targets yet
    helper->OnAnimationComplete();
    helper->AnotherMessage(0);
    EXPECT_TRUE(heard.empty());

    helper->onAnimationStartedTarget = target;
    helper->onAnimationCompleteTarget = target;
    helper->anotherMessageTarget = target;
    helper->OnAnimationStarted();
    helper->OnAnimationComplete();
    for (int index : {0, 1, 2, 5}) helper->AnotherMessage(index); // 1 is empty, 2 and 5 past the end
    EXPECT_EQ(heard, (std::vector<std::string>{"Opened", "Closed", "Bounce"}));
    // Unset targets, empty names and indexes past the end are passed over silently, unlike a named
    // message without a receiver, which is logged below.
    EXPECT_TRUE(log.empty());

    helper->anotherMessages[1] = "Nobody";
    helper->AnotherMessage(1);
    EXPECT_TRUE(Logged("'Nobody' sent to 'Target' has no receiver"));
}

} // namespace
