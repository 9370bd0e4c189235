// Sequences: where Append, Join, Insert and intervals put things on the timeline, callbacks in
// order and once per loop, going to a time, and killing from inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/TweenManager.h"

using engine::tween::Ease;
using engine::tween::SequencePtr;
using engine::tween::TweenManager;
using engine::tween::TweenPtr;

namespace {

using Journal = std::vector<std::string>;

// Plays sequences on a simulated clock and checks the values and callbacks they produce at chosen
// moments. A test builds its parts with Ramp and Note, hands them to a sequence made by the
// manager, and calls PlayTo, which drives everything through the manager's Update. Ramps write
// straight into the test's local floats and callbacks add a word to the journal, so a test reads
// both to see what has run and in which order. PlayTo counts from the start of the test, not from
// the previous call, and knows nothing of jumps made with Goto.
class SequenceTest : public ::testing::Test {
protected:
    // A linear 0 -> 1 tween of `value`.
    TweenPtr Ramp(float& value, float duration) {
        // Getter and setter refer to the caller's variable, so it must outlive every update that
        // plays this tween.
        auto t = tweens.To<float>([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
    std::function<void()> Note(std::string what) {
        // The text is copied into the callback, but the journal is reached through the fixture.
        return [this, what] { journal.push_back(what); };
    }
    // Plays up to `seconds` since the start in steps of 0.05 s.
    void PlayTo(float seconds) {
        // The half-step margin keeps rounding in the running sum from adding or losing a step:
        // PlayTo(0.75f) makes 15 updates, and PlayTo(1.25f) after it makes 10 more.
        while (_played + 0.025f < seconds) {
            tweens.Update(0.05f, 0.05f);
            _played += 0.05f;
        }
    }
    TweenManager tweens;
    Journal journal;

private:
    float _played = 0;
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsLayOutTheTimeline) {
    float a = 0, b = 0, c = 0, d = 0;
    int completes = 0;
    SequencePtr seq = tweens.MakeSequence();
    seq->Append(Ramp(a, 1))                    // 0 .. 1
        .Append(Ramp(b, 1))                    // 1 .. 2
        .Join(Ramp(c, 0.5f))                   // 1 .. 1.5
        .Insert(0.5f, Ramp(d, 1))              // 0.5 .. 1.5
        .AppendInterval(0.5f)                  // nothing until 2.5
        .AppendCallback(Note("end"))           // at 2.5
        .InsertCallback(0.25f, Note("early")); // at 0.25
    seq->OnComplete([&] { ++completes; });
    // The second appended ramp ends at 2 and the interval adds 0.5. The joined and inserted ramps
    // both end at 1.5, so they do not lengthen it.
    EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
    EXPECT_EQ(tweens.ActiveCount(), 1) << "the parts are played by the sequence";

    PlayTo(0.75f);
    EXPECT_NEAR(a, 0.75f, 1e-3f);
    EXPECT_EQ(b, 0);
    EXPECT_NEAR(d, 0.25f, 1e-3f);
    EXPECT_EQ(journal, (Journal{"early"}));

    PlayTo(1.25f);
    EXPECT_EQ(a, 1);
    // At 1.25 the three running parts are at different points: b has done 0.25 of 1 s, c 0.25 of
    // 0.5 s, and d, which began at 0.5, 0.75 of 1 s.
    EXPECT_NEAR(b, 0.25f, 1e-3f);
    EXPECT_NEAR(c, 0.5f, 1e-3f);
    EXPECT_NEAR(d, 0.75f, 1e-3f);

    PlayTo(2.25f);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(journal, (Journal{"early"}));
    // Only the empty interval is left to play, but it still holds back completion.
    EXPECT_EQ(completes, 0);

    // Goes half a second past the end to show that the final callback and completion happen once
    // and are not repeated.
    PlayTo(3);
    EXPECT_EQ(journal, (Journal{"early", "end"}));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, CallbacksAtOneMomentRunInTheOrderTheyWereAdded) {
    float a = 0;
    SequencePtr seq = tweens.MakeSequence();
    // Time decides first and the order of adding second: "inside" is added last but sits at 0.1,
    // ahead of "third" at 0.2.
    seq->AppendCallback(Note("first"))
        .AppendCallback(Note("second"))
        .Append(Ramp(a, 0.2f))
        .AppendCallback(Note("third"))
        .InsertCallback(0.1f, Note("inside"));
    PlayTo(1);
    EXPECT_EQ(journal, (Journal{"first", "second", "inside", "third"}));
}

TEST_F(SequenceTest, LoopingSequenceReplaysItsCallbacksAndValuesEveryLoop) {
    float a = 0;
    int steps = 0, completes = 0, innerCompletes = 0;
    auto ramp = Ramp(a, 0.5f);
    ramp->OnComplete([&] { ++innerCompletes; });
    SequencePtr seq = tweens.MakeSequence();
    seq->AppendCallback(Note("a")).Append(ramp).AppendCallback(Note("b"));
    seq->SetLoops(3).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });

    // One loop lasts 0.5 s, so 0.75 is halfway through the second. The end callback of the first
    // loop runs before the start callback of the next.
    PlayTo(0.75f);
    EXPECT_EQ(journal, (Journal{"a", "b", "a"}));
    EXPECT_NEAR(a, 0.5f, 1e-3f) << "the second loop starts the ramp from its start again";
    EXPECT_EQ(steps, 1);

    PlayTo(2);
    EXPECT_EQ(journal, (Journal{"a", "b", "a", "b", "a", "b"}));
    EXPECT_EQ(a, 1);
    // The step callback also counts the last loop, while the sequence completes just once. The
    // ramp inside completes anew in every loop.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(innerCompletes, 3);
}

TEST_F(SequenceTest, EndlessLoopingSequenceKeepsCalling) {
    SequencePtr seq = tweens.MakeSequence();
    seq->AppendInterval(0.2f).AppendCallback(Note("tick"));
    seq->SetLoops(-1);
    // Stops midway between the ticks at 2.0 and 2.2, so rounding cannot change the count of ten.
    PlayTo(2.1f);
    EXPECT_EQ(journal.size(), 10u);
    EXPECT_TRUE(seq->IsActive());
}

TEST_F(SequenceTest, GotoShowsTheTimelineThereAndReplaysWhatComesAfter) {
    float a = 0, b = 0;
    SequencePtr seq = tweens.MakeSequence();
    seq->Append(Ramp(a, 1)).InsertCallback(0.5f, Note("half")).Append(Ramp(b, 1));
    // Jumps over the callback at 0.5 without running it: the journal checked at the end holds a
    // single "half", from playing on afterwards.
    seq->Goto(1.5f);
    EXPECT_EQ(a, 1);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    // Going back must also rewind the second ramp, which had already reached 0.5. With true
    // passed, the updates that follow move the sequence on from here.
    seq->Goto(0.25f, true);
    EXPECT_NEAR(a, 0.25f, 1e-4f);
    EXPECT_EQ(b, 0) << "back before it started";
    PlayTo(0.5f); // 0.75 on the timeline
    EXPECT_EQ(journal, (Journal{"half"}));
    EXPECT_NEAR(a, 0.75f, 1e-3f);
}

TEST_F(SequenceTest, KillingTheSequenceStopsItsPartsWithoutCompleting) {
    float a = 0, b = 0;
    int completes = 0;
    // Only the address matters, as the key that marks the tween's target.
    const int owner = 0;
    auto first = Ramp(a, 1);
    auto second = Ramp(b, 1);
    second->SetTarget(&owner);
    SequencePtr seq = tweens.MakeSequence();
    seq->Append(first).Join(second).AppendCallback(Note("end"));
    seq->OnComplete([&] { ++completes; });
    PlayTo(0.5f);
    EXPECT_TRUE(tweens.IsTweening(&owner));
    // The count is 1 because the sequence is killed as one unit, although only its second part
    // carries the target.
    EXPECT_EQ(tweens.KillByTarget(&owner), 1) << "a part's target takes the whole sequence";
    // Taken after the kill, so further updates must leave both values exactly here.
    const float aAt = a, bAt = b;
    PlayTo(3);
    EXPECT_EQ(a, aAt);
    EXPECT_EQ(b, bAt);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, KillWithCompleteRunsTheRestAndEnds) {
    float a = 0;
    int completes = 0;
    SequencePtr seq = tweens.MakeSequence();
    seq->AppendCallback(Note("start")).Append(Ramp(a, 1)).AppendCallback(Note("end"));
    seq->SetId("intro").OnComplete([&] { ++completes; });
    PlayTo(0.3f);
    // Passing true finishes the sequence instead of freezing it: the ramp jumps to 1 and "end"
    // runs, but "start", already run, does not run again.
    EXPECT_EQ(tweens.KillById("intro", true), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(journal, (Journal{"start", "end"}));
    EXPECT_EQ(completes, 1);
}

TEST_F(SequenceTest, CallbackThatKillsItsSequenceStopsTheRest) {
    float a = 0;
    SequencePtr seq = tweens.MakeSequence();
    // The callback reaches the sequence through the local variable, so that must still be alive
    // when the callback runs. It fires at time 0, and the kill also has to stop the ramp due at
    // the same moment, so a stays 0.
    seq->AppendCallback([&] {
           journal.push_back("stop");
           seq->Kill();
       })
        .AppendCallback(Note("never"))
        .Append(Ramp(a, 1));
    PlayTo(2);
    EXPECT_EQ(journal, (Journal{"stop"}));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, CallbackThatKillsEverythingIsSafe) {
    float a = 0, other = 0;
    // A tween outside the sequence, so that KillAll has something else to stop.
    Ramp(other, 1);
    SequencePtr seq = tweens.MakeSequence();
    // KillAll runs here from inside the manager's own Update, while the sequence that called it is
    // still being played.
    seq->Append(Ramp(a, 0.2f)).AppendCallback([&] { tweens.KillAll(); }).AppendCallback(Note("never"));
    PlayTo(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a, 1);
    // Stopped at about 0.2 s, far short of the 1 it would have reached by the end of PlayTo(1).
    EXPECT_LT(other, 0.5f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, DelayOfAPartShiftsItOnTheTimeline) {
    float a = 0;
    auto late = Ramp(a, 1);
    late->SetDelay(0.5f);
    SequencePtr seq = tweens.MakeSequence();
    seq->Append(late).AppendCallback(Note("end"));
    // The delay counts towards the length: 0.5 + 1. The callback appended after it moves to 1.5 as
    // well.
    EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);
    PlayTo(0.4f);
    EXPECT_EQ(a, 0);
    PlayTo(1.0f);
    // At 1.0 the ramp has been moving for only 0.5 s, after waiting out its delay.
    EXPECT_NEAR(a, 0.5f, 1e-3f);
    PlayTo(1.6f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(journal, (Journal{"end"}));
}

} // namespace
