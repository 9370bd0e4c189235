// Value tweens, timed calls and shakes driven straight through the manager, with fixed steps.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tween/TweenManager.h"

using engine::Color;
using engine::Vec3;
using engine::tween::Ease;
using engine::tween::LoopType;
using engine::tween::TweenManager;

namespace {

// Fixture for the tests that need one manager and one float. The tween callbacks made by Move
// capture the fixture itself, so `value` is both what a tween reads as its start and what it
// writes. GoogleTest builds a new fixture for each test, so no tween or count carries over.
class TweenTest : public ::testing::Test {
protected:
    // A float tween on `value`, linear so that positions are easy to read.
    std::shared_ptr<engine::tween::ValueTween<float>> Move(float end, float duration) {
        // The getter is passed separately from the setter because the start value is read later,
        // when the tween begins; tests rely on this by changing `value` after Move.
        auto t = tweens.To<float>([this] { return value; },
                                  [this](float v) {
                                      value = v;
                                      ++writes;
                                  },
                                  end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
    // A negative `unscaled` means real time follows `dt`. Zero is a usable value for either clock,
    // so a stopped game clock is Run(5, 0.0f, 0.1f).
    void Run(int frames, float dt = 0.1f, float unscaled = -1) {
        for (int i = 0; i < frames; ++i) tweens.Update(dt, unscaled < 0 ? dt : unscaled);
    }
    TweenManager tweens;
    float value = 0;
    // Counts setter calls, which shows that a tween stayed silent even where writing the same
    // number again would leave `value` looking untouched.
    int writes = 0;
};

TEST_F(TweenTest, ValueTweensLandExactlyOnTheirEnd) {
    // Thirds of a second never add up exactly, and start + (end - start) misses some ends.
    float f = 7.3f;
    Vec3 v{100.3f, -7.3f, 0.7f};
    Color c{0.7f, 0.3f, 0.9f, 1};
    const Vec3 vEnd{0.1f, -0.1f, 0.1f};
    const Color cEnd{0.1f, 0.9f, 0.1f, 0};
    tweens.To<float>([&] { return f; }, [&](float x) { f = x; }, -0.1f, 1.0f)->SetEase(Ease::OutBack);
    tweens.To<Vec3>([&] { return v; }, [&](Vec3 x) { v = x; }, vEnd, 1.0f)->SetEase(Ease::InOutSine);
    tweens.To<Color>([&] { return c; }, [&](Color x) { c = x; }, cEnd, 1.0f);
    // Three steps reach 1 s only up to rounding, so the fourth takes the total to about 1.33 s and
    // puts the end behind all three tweens. The comparisons below are exact on purpose: a
    // tolerance would hide an end that is computed rather than assigned.
    Run(4, 1.0f / 3.0f);
    EXPECT_EQ(f, -0.1f);
    EXPECT_EQ(v, vEnd);
    EXPECT_EQ(c, cEnd);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
    int starts = 0;
    // The delay is 0.5 s, so the first three frames (0.3 s) stay inside it and the next three end
    // at 0.6 s.
    Move(10, 1)->SetDelay(0.5f).OnStart([&] { ++starts; });
    Run(3);
    EXPECT_EQ(writes, 0) << "untouched during the delay";
    value = 4; // moved by something else before the tween starts
    Run(3);    // 0.1 s past the delay
    EXPECT_EQ(starts, 1);
    // The start is the 4 set during the delay: 4 + (10 - 4) * 0.1 = 4.6. A start read when the
    // tween was made would be 0 and give 1.0 here.
    EXPECT_NEAR(value, 4.6f, 1e-4f);
    Run(20);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
    value = 3;
    auto t = Move(2, 1);
    t->SetRelative();
    t->SetDelay(0.2f);
    value = 5; // still in its delay, so this is the start
    Run(15);
    // The offset is added to the value at the end of the delay: 5 + 2 = 7. Resolving it when the
    // tween was made, from 3, would give 5.
    EXPECT_EQ(value, 7);
}

// One row of the loop table: how the tween is set up, how long it is played and what must be true
// at that moment.
struct LoopCase {
    const char* name;
    // -1 repeats without end, and 0 is treated as a single play.
    int loops;
    LoopType type;
    float at;          // seconds played
    float expected;    // value of a linear 0 -> 1 tween of 1 s
    int stepCompletes; // by then
    bool complete;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class LoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, LoopsRestartOrTurnRound) {
    const LoopCase& c = GetParam();
    int steps = 0, completes = 0;
    auto t = Move(1, 1);
    t->SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
    // Rounded, not truncated, because dividing by 0.05f can land just under a whole number and
    // lose a frame. For 1.25 s this gives 25 frames.
    const int frames = static_cast<int>(std::lround(c.at / 0.05f));
    Run(frames, 0.05f);
    // Up to 225 small steps are added for the longest case, so positions get a tolerance while the
    // counts below are exact.
    EXPECT_NEAR(value, c.expected, 1e-3f);
    EXPECT_EQ(steps, c.stepCompletes);
    EXPECT_EQ(completes, c.complete ? 1 : 0);
    // A finished tween is inactive even though the test still holds a pointer to it; endless ones
    // remain active.
    EXPECT_EQ(t->IsActive(), !c.complete);
}

// The times stop well away from a loop boundary, so rounding in the summed steps cannot change a
// step count. On a yoyo the odd-numbered loops run forwards and the even ones back: at 1.25 s the
// second loop is a quarter through, giving 1 - 0.25 = 0.75. At 11.25 s eleven loops are done and
// the twelfth is on its way back, again 0.75.
INSTANTIATE_TEST_SUITE_P(Cases, LoopTest,
                         ::testing::Values(LoopCase{"RestartMidSecondLoop", 3, LoopType::Restart, 1.25f, 0.25f, 1,
                                                    false},
                                           LoopCase{"RestartDone", 3, LoopType::Restart, 3.5f, 1.0f, 3, true},
                                           LoopCase{"YoyoOnTheWayBack", 2, LoopType::Yoyo, 1.25f, 0.75f, 1, false},
                                           LoopCase{"YoyoEvenEndsAtStart", 2, LoopType::Yoyo, 2.5f, 0.0f, 2, true},
                                           LoopCase{"YoyoOddEndsAtEnd", 3, LoopType::Yoyo, 3.5f, 1.0f, 3, true},
                                           LoopCase{"EndlessRestart", -1, LoopType::Restart, 10.25f, 0.25f, 10, false},
                                           LoopCase{"EndlessYoyo", -1, LoopType::Yoyo, 11.25f, 0.75f, 11, false},
                                           LoopCase{"ZeroLoopsPlaysOnce", 0, LoopType::Restart, 1.5f, 1.0f, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, CompletionFiresOnceThenTheTweenIsGone) {
    int completes = 0, kills = 0;
    // OnKill also fires when a tween ends by itself, so it serves as the notice that the tween is
    // gone. The 20 frames last 2 s, four times the duration, to catch a second call.
    Move(1, 0.5f)->OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Run(20);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, KillStopsWhereItIsUnlessAskedToComplete) {
    int completes = 0, kills = 0;
    auto plain = Move(1, 1);
    plain->OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Run(4);
    const float at = value;
    const int writesAt = writes;
    // Without an argument the value stays where the last update left it, about 0.4, and OnKill
    // runs but OnComplete does not.
    plain->Kill();
    Run(20);
    EXPECT_EQ(value, at);
    EXPECT_EQ(writes, writesAt);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(plain->IsActive());

    auto completed = Move(5, 1);
    // Three yoyo loops go there, back and there again, so completing early must jump to 5; with
    // two loops the final value would be the start.
    completed->SetLoops(3, LoopType::Yoyo).OnComplete([&] { ++completes; });
    Run(2);
    completed->Kill(true);
    EXPECT_EQ(value, 5) << "the last loop of an odd yoyo ends at the end";
    EXPECT_EQ(completes, 1);
    // Completing a tween that is already dead does nothing, so the count stays at one.
    completed->Kill(true);
    Run(5);
    EXPECT_EQ(completes, 1);
}

// Objects destroyed together kill their tweens inside one batch, which finds a target's tweens
// through an index made as the batch begins. The same tweens must go, in the same order, as
// without one: the target's own tweens, a sequence holding two tweens of it, and a tween made
// for it during the batch; another target's tweens stay.
TEST(TweenKillBatch, KillsTheSameTweensInTheSameOrderAsWithoutABatch) {
    // Both passes run the same scenario against the same expectations, which is what proves that
    // batching changes only how the tweens are found.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        TweenManager tweens;
        std::vector<std::string> killed;
        float sink = 0;
        // Only the addresses matter, as target keys; the three ints are distinct objects although
        // they hold equal values.
        const int target = 0, other = 0, spare = 0;
        auto make = [&](const void* on, const std::string& name) {
            auto t = tweens.To<float>([&] { return sink; }, [&](float v) { sink = v; }, 1, 5);
            // The name is copied into the callback because the parameter is gone by the time the
            // tween is killed.
            t->SetTarget(on).OnKill([&killed, name] { killed.push_back(name); });
            return t;
        };
        make(&other, "other1");
        make(&target, "own1");
        auto seq = tweens.MakeSequence();
        // The sequence matches through its nested tweens. It counts once although two of them have
        // the target, and the nested tweens' own OnKill callbacks are not heard; only the
        // sequence's is.
        seq->Append(make(&target, "nestedA")).Append(make(&spare, "nestedB")).Append(make(&target, "nestedC"));
        seq->OnKill([&killed] { killed.push_back("sequence"); });
        make(&spare, "spare1");
        make(&target, "own2");
        tweens.Update(0.1f, 0.1f);
        if (batched) tweens.BeginKillBatch();
        // Made after BeginKillBatch, so the index built there cannot contain it yet and it has to
        // be found all the same.
        make(&target, "madeInBatch");
        const int first = tweens.KillByTarget(&target);
        const int second = tweens.KillByTarget(&spare);
        if (batched) tweens.EndKillBatch();
        EXPECT_EQ(first, 4);  // own1, the sequence, own2 and the one made in the batch
        EXPECT_EQ(second, 1); // the sequence holding a spare tween is gone already
        EXPECT_EQ(killed, (std::vector<std::string>{"own1", "sequence", "own2", "madeInBatch", "spare1"}));
        EXPECT_EQ(tweens.ActiveCount(), 1); // other1
    }
}

TEST_F(TweenTest, KillByTargetOrIdStopsOnlyTheMatches) {
    int a = 0, b = 0, c = 0;
    float va = 0, vb = 0, vc = 0;
    const int owner = 0, other = 0;
    tweens
        .To<float>([&] { return va; },
                   [&](float v) {
                       va = v;
                       ++a;
                   },
                   1, 1)
        ->SetTarget(&owner)
        .SetId("ui");
    tweens
        .To<float>([&] { return vb; },
                   [&](float v) {
                       vb = v;
                       ++b;
                   },
                   1, 1)
        ->SetTarget(&owner);
    tweens
        .To<float>([&] { return vc; },
                   [&](float v) {
                       vc = v;
                       ++c;
                   },
                   1, 1)
        ->SetTarget(&other)
        .SetId("ui");
    // One frame gives each setter exactly one call, the baseline for the counts at the end.
    Run(1);
    EXPECT_TRUE(tweens.IsTweening(&owner));
    EXPECT_EQ(tweens.KillByTarget(&owner), 2);
    EXPECT_FALSE(tweens.IsTweening(&owner));
    EXPECT_TRUE(tweens.IsTweening(&other));
    // The second argument completes the match before removing it, which is why `vc` is exactly 1
    // afterwards and not the value of the first frame.
    EXPECT_EQ(tweens.KillById("ui", true), 1) << "the first one is already gone";
    EXPECT_EQ(vc, 1);
    EXPECT_EQ(tweens.KillByTarget(nullptr), 0);
    Run(5);
    // Still one write after five more updates: the killed tweens were not touched again.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, TweenIgnoringTheTimeScaleRunsOnRealTime) {
    float scaled = 0, real = 0;
    tweens.To<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1)->SetEase(Ease::Linear);
    // SetUpdate(true) moves the tween to the second argument of Update. The last argument of
    // DelayedCall below does the same for a timed call.
    tweens.To<float>([&] { return real; }, [&](float v) { real = v; }, 1, 1)->SetEase(Ease::Linear).SetUpdate(true);
    int scaledCalls = 0, realCalls = 0;
    tweens.DelayedCall(0.3f, [&] { ++scaledCalls; });
    tweens.DelayedCall(
        0.3f, [&] { ++realCalls; }, true);
    Run(5, 0.0f, 0.1f); // game time stopped
    EXPECT_EQ(scaled, 0);
    EXPECT_NEAR(real, 0.5f, 1e-4f);
    EXPECT_EQ(scaledCalls, 0);
    EXPECT_EQ(realCalls, 1);
    // Game time now runs for 0.4 s, enough for the scaled call at 0.3 s, while the real-time call
    // has fired already and must not repeat.
    Run(4, 0.1f, 0.1f);
    EXPECT_EQ(scaledCalls, 1);
    EXPECT_EQ(realCalls, 1);
}

TEST_F(TweenTest, GotoShowsThatMomentAndHoldsUnlessToldToPlay) {
    int completes = 0;
    auto t = Move(10, 2);
    t->OnComplete([&] { ++completes; });
    // The value is written at once, without an Update: 10 * 0.5 / 2 = 2.5.
    t->Goto(0.5f);
    EXPECT_NEAR(value, 2.5f, 1e-4f);
    Run(5);
    EXPECT_NEAR(value, 2.5f, 1e-4f) << "paused where it was put";
    // With `true` it plays on from the new position: 5 at 1 s, 7.5 after five more frames, then
    // ten frames carry it past its 2 s.
    t->Goto(1.0f, true);
    EXPECT_NEAR(value, 5, 1e-4f);
    Run(5);
    EXPECT_NEAR(value, 7.5f, 1e-3f);
    Run(10);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(completes, 1);
}

// One row of the shake table; the strength is a separate limit for each axis.
struct ShakeCase {
    const char* name;
    Vec3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
};
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << c.name; }

class ShakeTest : public ::testing::TestWithParam<ShakeCase> {};

TEST_P(ShakeTest, StaysWithinStrengthAndReturnsToItsOrigin) {
    const ShakeCase& c = GetParam();
    TweenManager tweens;
    const Vec3 origin{2, -3, 1};
    Vec3 p = origin;
    tweens.Shake([&] { return p; }, [&](Vec3 v) { p = v; }, 1.0f, c.strength, c.vibrato, c.randomness, c.fadeOut);
    float farthest = 0;
    for (int i = 0; i < 60; ++i) {
        tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
        // Limits are checked per axis because a shared one would let "Uneven" move y by up to 1.0
        // when only 0.1 is allowed.
        EXPECT_LE(std::fabs(p.x - origin.x), c.strength.x + 1e-4f);
        EXPECT_LE(std::fabs(p.y - origin.y), c.strength.y + 1e-4f);
        // Strength has no z part in these cases, so z must be untouched, not merely close.
        EXPECT_EQ(p.z, origin.z);
        farthest = std::max(farthest, std::fabs(p.x - origin.x) + std::fabs(p.y - origin.y));
    }
    // Sixty steps of 1/60 may add up to slightly less than 1 s; this extra one makes sure the
    // shake has ended before the exact comparison.
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(p, origin);
    // A shake that did nothing would pass the limits above, so this asks for some movement: more
    // than 0.1 for "Default", a tenth of 0.5 + 0.5.
    EXPECT_GT(farthest, 0.1f * (c.strength.x + c.strength.y)) << "it did shake";
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShakeTest,
                         ::testing::Values(ShakeCase{"Default", {0.5f, 0.5f, 0}, 10, 90, true},
                                           ShakeCase{"Uneven", {1.0f, 0.1f, 0}, 20, 90, true},
                                           ShakeCase{"NoFade", {0.3f, 0.3f, 0}, 10, 180, false},
                                           ShakeCase{"StraightBack", {0.3f, 0.3f, 0}, 4, 0, true},
                                           ShakeCase{"OneJolt", {0.3f, 0.3f, 0}, 1, 90, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- callbacks that change the tweens while they are being updated ---------------------------

TEST_F(TweenTest, TweenMadeInACallbackStartsOnTheNextUpdate) {
    float second = 0;
    Move(1, 0.1f)->OnComplete([&] {
        tweens.To<float>([&] { return second; }, [&](float v) { second = v; }, 1, 0.2f)->SetEase(Ease::Linear);
    });
    // The callback adds a tween in the middle of this update. It must wait its turn, or it would
    // already have advanced by a frame it did not live through.
    Run(1);
    EXPECT_EQ(second, 0);
    Run(1);
    // One 0.1 s step of a 0.2 s tween is half way.
    EXPECT_NEAR(second, 0.5f, 1e-4f);
}

TEST_F(TweenTest, TweenKillingItselfInItsUpdateStops) {
    int completes = 0;
    auto t = Move(1, 1);
    // `t` is captured by reference because a shared pointer copied into the tween's own callback
    // would make the tween own itself. The setter runs before OnUpdate, hence the single write
    // expected below.
    t->OnUpdate([&] { t->Kill(); }).OnComplete([&] { ++completes; });
    Run(10);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillAllFromACallbackStopsEveryoneStraightAway) {
    int later = 0, created = 0;
    tweens.DelayedCall(0.1f, [&] {
        tweens.KillAll();
        tweens.DelayedCall(0.1f, [&] { ++created; }); // made after the purge: it runs
    });
    // The first of these is due at 0.1 s, in the same update as the purge but after it, so it must
    // be dropped in mid-update; the rest are due later.
    for (int i = 0; i < 20; ++i) tweens.DelayedCall(0.1f + 0.05f * static_cast<float>(i), [&] { ++later; });
    Run(20);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, CompletingCallbacksMayKillOtherTweensDuringAKillPass) {
    // Completing the first "pop" kills an unrelated tween, which must not make the pass skip
    // the second "pop".
    int popped = 0;
    float a = 0, b = 0, c = 0;
    // Made first, so it sits ahead of both "pop" tweens and its removal can shift their positions
    // during the pass.
    tweens.To<float>([&] { return c; }, [&](float v) { c = v; }, 1, 1)->SetId("glow");
    tweens.To<float>([&] { return a; }, [&](float v) { a = v; }, 1, 1)->SetId("pop").OnComplete([&] {
        ++popped;
        tweens.KillById("glow");
    });
    tweens.To<float>([&] { return b; }, [&](float v) { b = v; }, 1, 1)->SetId("pop").OnComplete([&] { ++popped; });
    // No Update has run, so the final values come from completing alone. The count covers the
    // matches of this call, not "glow", which was killed from the callback.
    EXPECT_EQ(tweens.KillById("pop", true), 2);
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, KillingAnEarlierOrLaterTweenFromACallbackIsSafe) {
    float first = 0, last = 0;
    auto early = tweens.To<float>([&] { return first; }, [&](float v) { first = v; }, 1, 1);
    engine::tween::TweenPtr late;
    // `late` does not exist yet, so it is captured by reference and tested for null. The callback
    // runs again on later updates and then calls Kill on tweens that are already dead.
    Move(1, 1)->OnUpdate([&] {
        early->Kill();
        if (late) late->Kill();
    });
    late = tweens.To<float>([&] { return last; }, [&](float v) { last = v; }, 1, 1);
    Run(1);
    // `early` had its turn before the callback, so it has moved once; it must stay at that value
    // from here on.
    const float firstAt = first;
    Run(5);
    EXPECT_EQ(first, firstAt);
    EXPECT_EQ(last, 0) << "killed before its turn in the first update";
    // The tween with the callback is only 0.6 s into its 1 s and is the one left.
    EXPECT_EQ(tweens.ActiveCount(), 1);
}

} // namespace
